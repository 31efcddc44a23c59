#pragma once

#include <QStringList>

namespace command_line {

// The program's command line as the player typed it, its name first, each
// platform its own way (ui/linux/typed_arguments_linux.cpp,
// ui/windows/typed_arguments_windows.cpp).
QStringList typedArguments(int argc, char* argv[]);

}  // namespace command_line
