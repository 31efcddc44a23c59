#pragma once

#include <QString>

#include <array>

// The letters shown above the 20 keys: what each playing place types in the
// player's keyboard layout. The platform reads the layout (ui/linux,
// ui/windows); the rule of what to show is here.
namespace key_letters {

using Letters = std::array<QString, 20>;  // by key index 0..19

// The French caps, as the strip shows them where no keymap can be read.
Letters french();

// What key `keyIndex` shows when its place types `plain`, and `shifted`
// with Shift: the upper case where Shift gives it (A for a, Ö for ö, but ù
// stays ù on a French keyboard, whose Shift gives %), nothing where the key
// types nothing printable; where that is the French cap, the French text
// itself.
QString shown(int keyIndex, const QString& plain, const QString& shifted);

// `letter` as the French caps write it, where it is one of them (the blank
// before *).
QString asFrench(int keyIndex, const QString& letter);

}  // namespace key_letters
