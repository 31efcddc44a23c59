#include "ui/windows/windows_keymap_watch.h"

#include "ui/windows/windows_letters.h"

#include <QCoreApplication>

#include <windows.h>

WindowsKeymapWatch::WindowsKeymapWatch()
{
    reload();
    QCoreApplication::instance()->installNativeEventFilter(this);
}

WindowsKeymapWatch::~WindowsKeymapWatch()
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool WindowsKeymapWatch::nativeEventFilter(const QByteArray& type, void* message, qintptr*)
{
    if (type == "windows_generic_MSG" &&
        static_cast<const MSG*>(message)->message == WM_INPUTLANGCHANGE)
        reload();
    return false;  // Qt reads it too
}

void WindowsKeymapWatch::reload()
{
    setLetters(windows_letters::forLayout(GetKeyboardLayout(0)));
}
