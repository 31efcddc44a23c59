#include "ui/windows/windows_stacking.h"

#include <QWidget>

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
