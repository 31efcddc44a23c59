#pragma once

#include "ui/keymap_watch.h"

#include <QAbstractNativeEventFilter>
#include <QTimer>

#include <cstdint>
#include <memory>

struct xkb_context;
struct xkb_keymap;

// Follows the X server's keyboard layout (setxkbmap, a layout switch).
// Exists only when the program runs on X11 with XKB; elsewhere the French
// caps stay.
class X11KeymapWatch : public KeymapWatch, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    // Null when there is no X server's keymap to read.
    static std::unique_ptr<X11KeymapWatch> create();
    ~X11KeymapWatch() override;

protected:
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr* result) override;

private:
    X11KeymapWatch(void* connection, std::int32_t device, std::uint8_t xkbEvent);
    void reload();

    void* m_connection;  // xcb_connection_t, Qt's own
    std::int32_t m_device;
    std::uint8_t m_xkbEvent;
    xkb_context* m_context = nullptr;
    QTimer m_reload;  // a layout change comes as several events: read once
};
