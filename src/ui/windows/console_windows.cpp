// The command line's answers on Windows: into the console of tessaline.com
// or of whoever started tessaline.exe, or into a redirected file or pipe.
#include "ui/console.h"

#include <windows.h>

namespace console {

namespace {

// Whether this program has a console: its own (tessaline.com), or, for
// tessaline.exe, which is given none, the one it was typed in.
bool inConsole()
{
    static const bool attached =
        AttachConsole(ATTACH_PARENT_PROCESS) || GetLastError() == ERROR_ACCESS_DENIED;
    return attached;
}

HANDLE outputHandle(std::FILE* stream)
{
    const DWORD which = stream == stderr ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE;
    HANDLE handle = GetStdHandle(which);
    if (handle && handle != INVALID_HANDLE_VALUE)
        return handle;  // a file or a pipe it is redirected to, or our console
    // A program of the windows subsystem writes into the console it was typed
    // in, if any. The console keeps its screen buffer open for reading and
    // writing, so the open must share both (a write-only share is refused as
    // a sharing violation); reading is what GetConsoleMode needs.
    static HANDLE console = [] {
        if (!inConsole())
            return INVALID_HANDLE_VALUE;
        return CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    }();
    return console;
}

// Text for a file or a pipe: what reads it at a console (cmd's type and more,
// PowerShell) decodes a program's output with the console's output code
// page; with no console about, UTF-8.
QByteArray encoded(const QString& text)
{
    const UINT page = inConsole() ? GetConsoleOutputCP() : 0;
    if (page == 0 || page == CP_UTF8)
        return text.toUtf8();
    const std::wstring wide = text.toStdWString();
    const int size = static_cast<int>(wide.size());
    QByteArray bytes(WideCharToMultiByte(page, 0, wide.data(), size, nullptr, 0, nullptr, nullptr),
                     '\0');
    WideCharToMultiByte(page, 0, wide.data(), size, bytes.data(), static_cast<int>(bytes.size()),
                        nullptr, nullptr);
    return bytes;
}

}  // namespace

void print(std::FILE* stream, const QString& text)
{
    const HANDLE handle = outputHandle(stream);
    if (handle == INVALID_HANDLE_VALUE)
        return;
    DWORD mode = 0;
    DWORD written = 0;
    if (GetConsoleMode(handle, &mode)) {
        // A console shows UTF-16 whatever its code page.
        const std::wstring wide = text.toStdWString();
        WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
        return;
    }
    const QByteArray bytes = encoded(text);
    WriteFile(handle, bytes.constData(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

}  // namespace console
