// The program on Windows: Win32 windows, the registry, the console it was
// started from.
#include "ui/platform.h"

#include "ui/windows/windows_keymap_watch.h"
#include "ui/windows/windows_stacking.h"

#include <QSettings>
#include <QUrl>

#include <windows.h>
#include <shellapi.h>

namespace platform {

namespace {

// A program of the windows subsystem has no console of its own, and none
// is opened for it: it writes into the one it was typed in, if any.
HANDLE outputHandle(std::FILE* stream)
{
    const DWORD which = stream == stderr ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE;
    HANDLE handle = GetStdHandle(which);
    if (handle && handle != INVALID_HANDLE_VALUE)
        return handle;  // a file or a pipe it is redirected to, or a console
    static HANDLE console = [] {
        if (!AttachConsole(ATTACH_PARENT_PROCESS) && GetLastError() != ERROR_ACCESS_DENIED)
            return INVALID_HANDLE_VALUE;
        return CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    }();
    return console;
}

}  // namespace

void prepare(int, char*[])
{
}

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

quint32 scanCodeOf(quint32 nativeScanCode)
{
    // The extended keys (0x100 and up: arrows, the keypad's Enter) play
    // nothing, and so stay apart from the main block's codes.
    return nativeScanCode;
}

quint32 nativeScanCode(quint32 scanCode)
{
    return scanCode;
}

KeyStrip::RepeatStyle repeatStyle()
{
    // Qt turns each repeat into a release and a press, both flagged.
    return KeyStrip::RepeatStyle::FlaggedPairs;
}

std::unique_ptr<KeymapWatch> watchKeymap()
{
    return std::make_unique<WindowsKeymapWatch>();
}

std::unique_ptr<QObject> closeOnRequest(std::function<void()>)
{
    // Qt ends the event loop itself when the session ends.
    return nullptr;
}

std::unique_ptr<QSettings> openSettings()
{
    // HKEY_CURRENT_USER\Software\Tessaline\Options, value Sortie_Dev.
    return std::make_unique<QSettings>(QStringLiteral("HKEY_CURRENT_USER\\Software\\Tessaline"),
                                       QSettings::NativeFormat);
}

std::unique_ptr<WindowStacking> windowStacking()
{
    return std::make_unique<WindowsStacking>();
}

void openUrl(const QUrl& url)
{
    const std::wstring address = url.toString().toStdWString();
    ShellExecuteW(nullptr, L"open", address.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

}  // namespace platform
