#pragma once

#include <QLoggingCategory>

// Quiet unless asked for (QT_LOGGING_RULES="tessaline.window.info=true"):
// which window system the program runs on, and when the computer keyboard
// starts to play, for whoever drives the program from outside.
Q_DECLARE_LOGGING_CATEGORY(lcWindow)

// Quiet unless asked for ("tessaline.keys.info=true"): how many messages
// each key the strip takes sent ("messages 1"), then the key itself
// ("touche enfoncée 38", by the platform's code of its place), for whoever
// traces where a key went on its way to a MIDI port.
Q_DECLARE_LOGGING_CATEGORY(lcKeys)
