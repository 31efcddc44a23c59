// The program on Linux: X11 (or Wayland through XWayland), POSIX signals,
// the XDG settings folder.
#include "ui/platform.h"

#include "ui/linux/platform_choice.h"
#include "ui/linux/quit_on_signal.h"
#include "ui/linux/x11_keyboard.h"
#include "ui/linux/x11_keymap_watch.h"
#include "ui/linux/qt_window_stacking.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QSettings>
#include <QUrl>

namespace platform {

namespace {

// An X11 keycode is evdev's number, 8 more; evdev numbers the main block
// as the PC scan codes do.
constexpr quint32 kKeycodeOffset = 8;

}  // namespace

void prepare(int argc, char* argv[])
{
    platform_choice::apply(argc, argv);
}

quint32 scanCodeOf(quint32 nativeScanCode)
{
    return nativeScanCode >= kKeycodeOffset ? nativeScanCode - kKeycodeOffset : 0;
}

quint32 nativeScanCode(quint32 scanCode)
{
    return scanCode + kKeycodeOffset;
}

KeyStrip::RepeatStyle repeatStyle()
{
    using Style = KeyStrip::RepeatStyle;
    if (QGuiApplication::platformName() != "xcb")
        return Style::FlaggedPairs;
    if (x11_keyboard::enableDetectableAutoRepeat())
        return Style::PressesOnly;
    return Style::UnflaggedPairs;
}

std::unique_ptr<KeymapWatch> watchKeymap()
{
    return X11KeymapWatch::create();
}

std::unique_ptr<QObject> closeOnRequest(std::function<void()> close)
{
    return std::make_unique<QuitOnSignal>(std::move(close));
}

std::unique_ptr<QSettings> openSettings()
{
    // ~/.config/Tessaline/Tessaline.conf, or under $XDG_CONFIG_HOME.
    return std::make_unique<QSettings>("Tessaline", "Tessaline");
}

bool highContrast()
{
    // A desktop's high-contrast theme reaches Qt as its palette, which the
    // window's colours follow already.
    return false;
}

std::unique_ptr<WindowStacking> windowStacking()
{
    return std::make_unique<QtWindowStacking>();
}

void openUrl(QWidget*, const QUrl& url)
{
    QDesktopServices::openUrl(url);
}

}  // namespace platform
