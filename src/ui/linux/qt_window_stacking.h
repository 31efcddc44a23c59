#pragma once

#include "ui/window_stacking.h"

// Through Qt: toggles the stays-on-top state of the native window in place
// (on X11, _NET_WM_STATE_ABOVE) instead of recreating it.
class QtWindowStacking : public WindowStacking {
public:
    void Devant(QWidget* window) override;
    void Pas_Devant(QWidget* window) override;
};
