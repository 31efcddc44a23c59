#include "ui/windows/windows_stacking.h"

#include <QWidget>
#include <QWindow>

#include <windows.h>

namespace {

// SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_SHOWWINDOW.
constexpr UINT kFlags = 0x0053;

void setOnTop(QWidget* window, bool onTop)
{
    // Shown through Qt, so that Qt knows the window is on screen; showing it
    // through SetWindowPos alone would leave Qt believing it hidden.
    if (!window->isVisible()) {
        window->setAttribute(Qt::WA_ShowWithoutActivating, true);
        window->show();
        window->setAttribute(Qt::WA_ShowWithoutActivating, false);
    }
    // Qt re-applies its own idea of the stacking whenever it changes the
    // window's flags (HWND_NOTOPMOST unless it knows the window stays on
    // top), so it is told too: on the native window in place, and on the
    // widget without a new native window.
    if (QWindow* native = window->windowHandle())
        native->setFlag(Qt::WindowStaysOnTopHint, onTop);
    window->overrideWindowFlags(onTop ? window->windowFlags() | Qt::WindowStaysOnTopHint
                                      : window->windowFlags() & ~Qt::WindowStaysOnTopHint);
    const auto handle = reinterpret_cast<HWND>(window->winId());
    SetWindowPos(handle, onTop ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0, kFlags);
}

}  // namespace

void WindowsStacking::Devant(QWidget* window)
{
    setOnTop(window, true);
}

void WindowsStacking::Pas_Devant(QWidget* window)
{
    setOnTop(window, false);
}
