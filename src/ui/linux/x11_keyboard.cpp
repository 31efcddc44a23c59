/*
 * Switches on detectable auto-repeat over Qt's own X connection, waiting for the server's reply at
 * each step.
 */
#include "ui/linux/x11_keyboard.h"

#include <QGuiApplication>

// xcb's XKB header names a field `explicit`, which C++ reserves.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

#include <cstdlib>
#include <memory>

namespace x11_keyboard {

namespace {

// xcb allocates replies with malloc and leaves them to the caller, hence free as the deleter.
template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

}  // namespace

bool enableDetectableAutoRepeat()
{
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return false;
    // The server refuses other XKB requests on a connection until this one has negotiated the
    // extension.
    const Reply<xcb_xkb_use_extension_reply_t> use(
        xcb_xkb_use_extension_reply(connection, xcb_xkb_use_extension(connection, 1, 0), nullptr),
        &std::free);
    if (!use || !use->supported)
        return false;
    constexpr uint32_t flag = XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT;
    const Reply<xcb_xkb_per_client_flags_reply_t> flags(
        xcb_xkb_per_client_flags_reply(
            connection,
            xcb_xkb_per_client_flags(connection, XCB_XKB_ID_USE_CORE_KBD, flag, flag, 0, 0, 0),
            nullptr),
        &std::free);
    // The reply tells what the server supports and what is now set; both must hold the flag.
    return flags && (flags->supported & flag) && (flags->value & flag);
}

}  // namespace x11_keyboard
