#pragma once

#include "ui/key_strip.h"

#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>

class KeymapWatch;
class QObject;
class QSettings;
class QUrl;
class QWidget;
class WindowStacking;

// What the program does its platform's own way. Each platform has its own
// file, which CMake chooses: ui/linux/platform_linux.cpp (X11 or Wayland,
// POSIX) and ui/windows/platform_windows.cpp (Win32).
namespace platform {

// Runs before the application object exists.
void prepare(int argc, char* argv[]);

// The PC scan code of the key whose event carries `nativeScanCode`, and
// back.
quint32 scanCodeOf(quint32 nativeScanCode);
quint32 nativeScanCode(quint32 scanCode);

// How a held computer key reaches the key strip (once the application
// exists).
KeyStrip::RepeatStyle repeatStyle();

// Follows the player's keyboard layout, where the platform tells it; null
// elsewhere (the French caps stay).
std::unique_ptr<KeymapWatch> watchKeymap();

// Closes the program through `close` when the system asks it to end (a
// signal, the session ending); null where Qt already does.
std::unique_ptr<QObject> closeOnRequest(std::function<void()> close);

// The per-user store the program's setting lives in.
std::unique_ptr<QSettings> openSettings();

// Whether the player asked the system for high contrast, where programs
// are to draw in the system's colours only (false where there is no such
// setting).
bool highContrast();

// Keeps the main window above the others, or not.
std::unique_ptr<WindowStacking> windowStacking();

// Opens a web address in the player's browser; whatever the system shows
// meanwhile (an error, a choice of program) belongs to `owner`.
void openUrl(QWidget* owner, const QUrl& url);

}  // namespace platform
