// The command line's answers on Windows: into the console of tessaline.com
// or of whoever started tessaline.exe, or into a redirected file or pipe.
#include "ui/console.h"

#include <windows.h>

namespace console {

namespace {

HANDLE outputHandle(std::FILE* stream)
{
    const DWORD which = stream == stderr ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE;
    HANDLE handle = GetStdHandle(which);
    if (handle && handle != INVALID_HANDLE_VALUE)
        return handle;  // a file or a pipe it is redirected to, or our console
    // A program of the windows subsystem has no console of its own, and none
    // is opened for it: it writes into the one it was typed in, if any. The
    // console keeps its screen buffer open for reading and writing, so the
    // open must share both (a write-only share is refused as a sharing
    // violation); reading is what GetConsoleMode needs.
    static HANDLE console = [] {
        if (!AttachConsole(ATTACH_PARENT_PROCESS) && GetLastError() != ERROR_ACCESS_DENIED)
            return INVALID_HANDLE_VALUE;
        return CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    }();
    return console;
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
    const QByteArray bytes = text.toUtf8();
    WriteFile(handle, bytes.constData(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

}  // namespace console
