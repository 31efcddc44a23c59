#pragma once

class QWidget;

// Keeps a window above all others, or not, without moving, resizing or
// activating it; a hidden window is shown. Failures change nothing.
class WindowStacking {
public:
    virtual ~WindowStacking() = default;
    virtual void Devant(QWidget* window) = 0;
    virtual void Pas_Devant(QWidget* window) = 0;
};

// On the window system: toggles the stays-on-top state of the native window
// in place (on X11, _NET_WM_STATE_ABOVE) instead of recreating it.
class QtWindowStacking : public WindowStacking {
public:
    void Devant(QWidget* window) override;
    void Pas_Devant(QWidget* window) override;
};
