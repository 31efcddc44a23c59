#pragma once

class QWidget;

// Keeps a window above all others, or not, without moving, resizing or
// activating it; a hidden window is shown. Failures change nothing. Each
// platform has its own (ui/linux/qt_window_stacking.h,
// ui/windows/windows_stacking.h).
class WindowStacking {
public:
    virtual ~WindowStacking() = default;
    virtual void Devant(QWidget* window) = 0;
    virtual void Pas_Devant(QWidget* window) = 0;
};
