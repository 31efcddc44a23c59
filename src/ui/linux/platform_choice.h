#pragma once

#include <functional>
#include <optional>
#include <string>

// Which window system the program runs on. On a Wayland session that also
// offers an X server (XWayland), X11 is chosen: only there can the window
// stay above the others and read the player's keyboard layout. A platform
// the player names (QT_QPA_PLATFORM, -platform) always wins.
namespace platform_choice {

using Environment = std::function<std::optional<std::string>(const char* name)>;

// The platform to ask Qt for, or nothing to leave Qt's own choice.
std::optional<std::string> choose(const Environment& environment, bool platformArgument);

// choose() over this process's environment and arguments, applied by
// setting QT_QPA_PLATFORM before the application object exists.
void apply(int argc, char* argv[]);

}  // namespace platform_choice
