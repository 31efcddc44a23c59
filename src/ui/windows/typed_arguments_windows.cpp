#include "ui/typed_arguments.h"

#include <windows.h>
#include <shellapi.h>

namespace command_line {

// argv comes through the ANSI code page, where any letter outside it is
// already a "?": the command line itself is UTF-16.
QStringList typedArguments(int, char*[])
{
    QStringList arguments;
    int count = 0;
    if (LPWSTR* words = CommandLineToArgvW(GetCommandLineW(), &count)) {
        for (int i = 0; i < count; ++i)
            arguments << QString::fromWCharArray(words[i]);
        LocalFree(words);
    }
    return arguments;
}

}  // namespace command_line
