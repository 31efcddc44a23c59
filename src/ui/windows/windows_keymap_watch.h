#pragma once

#include "ui/keymap_watch.h"

#include <QAbstractNativeEventFilter>

// Follows the keyboard layout of the program's thread (the one the player
// types with, switched by Alt+Shift or the language bar), and reads what
// the playing places type in it.
class WindowsKeymapWatch : public KeymapWatch, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    WindowsKeymapWatch();
    ~WindowsKeymapWatch() override;

protected:
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr* result) override;

private:
    void reload();
};
