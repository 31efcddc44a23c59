#pragma once

#include <QtGlobal>

// The native scan code a key event really carries for the key at the place
// of PC scan code `pcScanCode` (set 1: 0x1E for the key right of Caps Lock),
// as this platform's window system reports it. Written out from the
// platform's own tables (tests/linux, tests/windows), not computed by the
// program's mapping, so that a wrong assumption there fails the suites.
quint32 nativeKeyAt(quint32 pcScanCode);
