#pragma once

#include <QString>

#include <cstdio>

// Where the command line's answers go, each platform its own way
// (ui/linux/console_linux.cpp, ui/windows/console_windows.cpp).
namespace console {

// Writes an answer of the command line where it was asked for: the
// terminal or console it was typed in, or the file or pipe it goes to.
void print(std::FILE* stream, const QString& text);

}  // namespace console
