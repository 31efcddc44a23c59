#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace command_line {

// Answers --help, --version, --list-devices and a wrong command line on the
// console, with no window and no display. Returns the exit status, or
// nullopt when the program should open its window.
std::optional<int> answer(const QStringList& arguments);

}  // namespace command_line
