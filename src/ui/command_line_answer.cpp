/*
 * Carries out what parse() found by printing the answer and choosing the exit status: 0 when the
 * request was answered, 1 when the MIDI outputs could not be read, 2 for a wrong command line.
 */
#include "ui/command_line_answer.h"

#include "midi_out/device_list.h"
#include "midi_out/system_output.h"
#include "ui/command_line.h"
#include "ui/console.h"

#include <exception>

namespace command_line {

std::optional<int> answer(const QStringList& arguments)
{
    const QString program = arguments.isEmpty() ? QString("tessaline") : arguments.first();
    const Request request = parse(arguments);
    switch (request.action) {
    case Action::Play:
        return std::nullopt;
    case Action::Help:
        console::print(stdout, helpText(program));
        return 0;
    case Action::Version:
        console::print(stdout, versionText(QString::fromLatin1(TESSALINE_VERSION)));
        return 0;
    case Action::ListDevices:
        try {
            // The output made here lives just until the end of this statement, long enough to read
            // its names.
            console::print(stdout, deviceListText(device_list::names(*makeSystemMidiOutput())));
            return 0;
        } catch (const std::exception& error) {
            console::print(stderr,
                           QString("tessaline : les sorties MIDI n'ont pas pu être lues : %1\n")
                               .arg(QString::fromStdString(error.what())));
            return 1;
        }
    case Action::Error:
        // Both texts go in with one arg() call, so a "%2" typed in the refused argument is not
        // itself replaced.
        console::print(stderr, QString("tessaline : %1\nEssayez « %2 --help ».\n")
                                   .arg(request.error, program));
        return 2;
    }
    return 2;
}

}  // namespace command_line
