#pragma once

#include <QString>
#include <QStringList>

#include <string>
#include <vector>

// The program's command line, read before any window system is touched so
// that --help, --version and --list-devices answer on a text console too.
// Qt's own options (-platform, -display, -style, ...) are accepted and left
// to QApplication.
namespace command_line {

enum class Action { Play, Help, Version, ListDevices, Error };

struct Request {
    Action action = Action::Play;
    QString error;  // for Action::Error: what was wrong, in French
};

Request parse(const QStringList& arguments);

QString helpText(const QString& programName);
QString versionText(const QString& version);
// "N  name" lines, N being the entry number the output dialog and the
// stored setting use.
QString deviceListText(const std::vector<std::string>& names);

}  // namespace command_line
