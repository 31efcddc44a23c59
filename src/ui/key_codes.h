#pragma once

#include <QtGlobal>

#include <cstdint>

class QKeyEvent;

// Turns a key event into the virtual-key number the key map expects, by the
// key's physical place: on every layout the same 20 keys play (on a French
// keyboard Q S D ... ù * and Z E T ... $, on a US one A S D ... ' \ and
// W E T ... ]).
namespace key_codes {

// The X11 keycode (evdev + 8, the same on every layout), when the event
// carries one; otherwise the character the key produced. 0 for a key that
// plays nothing.
std::int16_t virtualKey(const QKeyEvent& event);
std::int16_t virtualKey(quint32 nativeScanCode, int qtKey);

// The X11 keycode of the physical key that plays piano key `keyIndex`.
quint32 keycodeOf(int keyIndex);

}  // namespace key_codes
