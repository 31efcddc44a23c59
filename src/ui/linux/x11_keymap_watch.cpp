/*
 * Keeps the key letters in step with the X server's layout. create() goes through Qt's connection,
 * the XKB extension and the core keyboard, then does a first read, so letters() is filled before a
 * caller can connect to the signal. From then on the native event filter picks out layout events
 * and starts a timer, whose timeout rereads the keymap and hands the result to setLetters().
 */
#include "ui/linux/x11_keymap_watch.h"

#include "ui/linux/xkb_letters.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <xcb/xcb.h>
// xcb's XKB header names a field `explicit`, which C++ reserves.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit
#include <xkbcommon/xkbcommon-x11.h>

std::unique_ptr<X11KeymapWatch> X11KeymapWatch::create()
{
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return nullptr;
    std::uint8_t firstEvent = 0;
    if (!xkb_x11_setup_xkb_extension(connection, XKB_X11_MIN_MAJOR_XKB_VERSION,
                                     XKB_X11_MIN_MINOR_XKB_VERSION,
                                     XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr,
                                     &firstEvent, nullptr))
        return nullptr;
    const std::int32_t device = xkb_x11_get_core_keyboard_device_id(connection);
    if (device < 0)
        return nullptr;
    // make_unique could not reach the private constructor.
    std::unique_ptr<X11KeymapWatch> watch(new X11KeymapWatch(connection, device, firstEvent));
    watch->reload();
    return watch;
}

X11KeymapWatch::X11KeymapWatch(void* connection, std::int32_t device, std::uint8_t xkbEvent)
    : m_connection(connection),
      m_device(device),
      m_xkbEvent(xkbEvent),
      m_context(xkb_context_new(XKB_CONTEXT_NO_FLAGS))
{
    m_reload.setSingleShot(true);
    // A timer of 0 fires once the events already queued are handled, and restarting it while it
    // runs merges a burst into one read.
    m_reload.setInterval(0);
    connect(&m_reload, &QTimer::timeout, this, &X11KeymapWatch::reload);
    // Qt's connection already asks for the XKB events a layout change sends.
    QCoreApplication::instance()->installNativeEventFilter(this);
}

X11KeymapWatch::~X11KeymapWatch()
{
    // The application object may be gone first, and its filter list with it.
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
    xkb_context_unref(m_context);
}

bool X11KeymapWatch::nativeEventFilter(const QByteArray& type, void* message, qintptr*)
{
    if (type != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit only marks an event sent by another client, so it is masked off. All XKB events
    // share this one number.
    if ((event->response_type & 0x7f) != m_xkbEvent)
        return false;
    // xkbType sits at the same offset in each XKB event, so this struct can read it before the
    // kind is known.
    const std::uint8_t kind =
        reinterpret_cast<const xcb_xkb_new_keyboard_notify_event_t*>(event)->xkbType;
    if (kind == XCB_XKB_NEW_KEYBOARD_NOTIFY || kind == XCB_XKB_MAP_NOTIFY)
        m_reload.start();
    if (kind == XCB_XKB_STATE_NOTIFY) {
        const auto* state = reinterpret_cast<const xcb_xkb_state_notify_event_t*>(event);
        // State events also come for modifiers such as Shift; only a change of the effective group
        // means another layout.
        if (state->changed & XCB_XKB_STATE_PART_GROUP_STATE)
            m_reload.start();
    }
    return false;  // Qt reads them too
}

void X11KeymapWatch::reload()
{
    auto* connection = static_cast<xcb_connection_t*>(m_connection);
    xkb_keymap* keymap = xkb_x11_keymap_new_from_device(m_context, connection, m_device,
                                                        XKB_KEYMAP_COMPILE_NO_FLAGS);
    // A failed read leaves the last letters in place.
    if (!keymap)
        return;
    xkb_state* state = xkb_x11_state_new_from_device(keymap, connection, m_device);
    // Without a state, the keymap's first layout, index 0, is used.
    const xkb_layout_index_t layout =
        state ? xkb_state_serialize_layout(state, XKB_STATE_LAYOUT_EFFECTIVE) : 0;
    const key_letters::Letters letters = xkb_letters::forKeymap(keymap, layout);
    if (state)
        xkb_state_unref(state);
    xkb_keymap_unref(keymap);
    setLetters(letters);
}
