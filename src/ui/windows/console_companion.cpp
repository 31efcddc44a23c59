// tessaline.com, the console companion of tessaline.exe. Typed as
// "tessaline" in cmd or PowerShell (both try .com before .exe), it runs in
// the console like any console program: the shell waits for it, its
// answers come before the next prompt, and the shell sees its exit status.
// A program of the windows subsystem gets none of that. It answers the
// command line's options itself and starts the window program for anything
// else, handing on the arguments as they were typed.
#include "ui/command_line_answer.h"
#include "ui/console.h"
#include "ui/typed_arguments.h"

#include <windows.h>

#include <string>

namespace {

// What follows the program's own name on the command line, unchanged (its
// leading blank included): the name ends at the first blank outside quotes.
std::wstring argumentsAsTyped()
{
    const wchar_t* line = GetCommandLineW();
    bool quoted = false;
    for (; *line; ++line) {
        if (*line == L'"')
            quoted = !quoted;
        else if (!quoted && (*line == L' ' || *line == L'\t'))
            break;
    }
    return line;
}

// tessaline.exe, beside this program.
std::wstring windowProgram()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD size =
            GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (size == 0)
            return {};
        if (size < path.size()) {
            path.resize(size);
            break;
        }
        path.resize(path.size() * 2);
    }
    const std::size_t dot = path.find_last_of(L'.');
    return (dot == std::wstring::npos ? path : path.substr(0, dot)) + L".exe";
}

QString systemMessage(DWORD error)
{
    wchar_t* text = nullptr;
    FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                       FORMAT_MESSAGE_IGNORE_INSERTS,
                   nullptr, error, 0, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
    QString message =
        text ? QString::fromWCharArray(text).trimmed() : QString("erreur %1").arg(error);
    LocalFree(text);
    return message;
}

// Starts the window program and lets it run on its own, as the shell does
// when tessaline.exe is typed. It is given no standard handles: Windows
// would hand it copies of this console's, which a program not attached to
// the console cannot write to, and Wine would let it write there, into the
// player's prompt after the shell has moved on.
int startWindow()
{
    const std::wstring program = windowProgram();
    std::wstring line = L"\"" + program + L"\"" + argumentsAsTyped();
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;  // all three left null
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        nullptr, &startup, &started)) {
        console::print(stderr, QString("tessaline : la fenêtre n'a pas pu s'ouvrir (%1) : %2\n")
                                   .arg(QString::fromStdWString(program),
                                        systemMessage(GetLastError())));
        return 1;
    }
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
    return 0;
}

}  // namespace

int main(int argc, char* argv[])
{
    if (const std::optional<int> answered =
            command_line::answer(command_line::typedArguments(argc, argv)))
        return *answered;
    return startWindow();
}
