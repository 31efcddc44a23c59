/*
 * Decides whether Qt should be steered to X11 and passes the decision on through the environment.
 * choose() sees variables only through the function it is given; apply() supplies getenv and the
 * scanned arguments.
 */
#include "ui/linux/platform_choice.h"

#include <cstdlib>
#include <cstring>

namespace platform_choice {

namespace {

bool nonEmpty(const std::optional<std::string>& value)
{
    return value && !value->empty();
}

}  // namespace

std::optional<std::string> choose(const Environment& environment, bool platformArgument)
{
    if (platformArgument || nonEmpty(environment("QT_QPA_PLATFORM")))
        return std::nullopt;
    // Either sign is enough: a session type of exactly "wayland", or any non-empty
    // WAYLAND_DISPLAY.
    const bool wayland = environment("XDG_SESSION_TYPE") == std::optional<std::string>("wayland") ||
                         nonEmpty(environment("WAYLAND_DISPLAY"));
    if (wayland && nonEmpty(environment("DISPLAY")))
        return std::string("xcb");
    return std::nullopt;
}

void apply(int argc, char* argv[])
{
    bool platformArgument = false;
    for (int i = 1; i < argc; ++i)
        platformArgument = platformArgument || std::strcmp(argv[i], "-platform") == 0 ||
                           std::strcmp(argv[i], "--platform") == 0;
    const auto chosen = choose(
        [](const char* name) -> std::optional<std::string> {
            const char* value = std::getenv(name);
            return value ? std::optional<std::string>(value) : std::nullopt;
        },
        platformArgument);
    // Qt reads this variable while the application object is constructed, so setting it later
    // would change nothing.
    if (chosen)
        ::setenv("QT_QPA_PLATFORM", chosen->c_str(), 1);
}

}  // namespace platform_choice
