#pragma once

#include "ui/window_stacking.h"

// Windows' own way: SetWindowPos with HWND_TOPMOST or HWND_NOTOPMOST, and
// neither moving, resizing nor activating the window; Qt's stay-on-top flag
// follows, so that Qt keeps the state when it changes the window's flags.
class WindowsStacking : public WindowStacking {
public:
    void Devant(QWidget* window) override;
    void Pas_Devant(QWidget* window) override;
};
