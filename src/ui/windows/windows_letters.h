#pragma once

#include "ui/key_letters.h"

#include <windows.h>

// What the playing places type in a Windows keyboard layout.
namespace windows_letters {

key_letters::Letters forLayout(HKL layout);

}  // namespace windows_letters
