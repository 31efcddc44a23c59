#pragma once

#include <QLoggingCategory>

// Quiet unless asked for (QT_LOGGING_RULES="tessaline.window.info=true"):
// which window system the program runs on, and when the computer keyboard
// starts to play, for whoever drives the program from outside.
Q_DECLARE_LOGGING_CATEGORY(lcWindow)
