// The program on Windows: Win32 windows, the registry.
#include "ui/platform.h"

#include "ui/windows/running_mark.h"
#include "ui/windows/windows_keymap_watch.h"
#include "ui/windows/windows_stacking.h"

#include <QSettings>
#include <QWidget>
#include <QUrl>

#include <windows.h>
#include <shellapi.h>

namespace platform {

void prepare(int, char*[])
{
    // Held until the program ends.
    static const RunningMark mark;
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
    // When the session ends, Qt answers WM_ENDSESSION with aboutToQuit, which
    // the main window takes as the program's end, and Windows then ends the
    // process without closing a window.
    return nullptr;
}

std::unique_ptr<QSettings> openSettings()
{
    // HKEY_CURRENT_USER\Software\Tessaline\Options, value Sortie_Dev.
    return std::make_unique<QSettings>(QStringLiteral("HKEY_CURRENT_USER\\Software\\Tessaline"),
                                       QSettings::NativeFormat);
}

bool highContrast()
{
    HIGHCONTRASTW setting{};
    setting.cbSize = sizeof setting;
    return SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof setting, &setting, 0) &&
           (setting.dwFlags & HCF_HIGHCONTRASTON);
}

std::unique_ptr<WindowStacking> windowStacking()
{
    return std::make_unique<WindowsStacking>();
}

void openUrl(QWidget* owner, const QUrl& url)
{
    const std::wstring address = url.toString().toStdWString();
    // The shell's own boxes (no browser, "open with") take the main window as
    // their owner, and so show above it even while it stays on top.
    const auto window = owner ? reinterpret_cast<HWND>(owner->window()->winId()) : nullptr;
    ShellExecuteW(window, L"open", address.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

}  // namespace platform
