#pragma once

// What the program asks of the X server's keyboard, when it runs on one.
namespace x11_keyboard {

// Asks the X server to report a held key as repeated presses only, without
// the release before each repeat (XKB detectable auto-repeat, a setting of
// this program's connection alone). True when the server agreed; false on
// another platform or a server without it.
bool enableDetectableAutoRepeat();

}  // namespace x11_keyboard
