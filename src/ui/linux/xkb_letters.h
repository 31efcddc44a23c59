#pragma once

#include "ui/key_letters.h"

#include <cstdint>

struct xkb_keymap;

namespace xkb_letters {

// What each playing place types in layout `layout` of `keymap`, as
// key_letters::shown() tells.
key_letters::Letters forKeymap(xkb_keymap* keymap, std::uint32_t layout);

}  // namespace xkb_letters
