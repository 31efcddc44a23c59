#pragma once

#include <QString>

#include <array>
#include <cstdint>

struct xkb_keymap;

// The letters shown above the 20 keys: what each playing place types in a
// keyboard layout.
namespace key_letters {

using Letters = std::array<QString, 20>;  // by key index 0..19

// The French caps, as the strip shows them where no keymap can be read.
Letters french();

// What each place types in layout `layout` of `keymap`: the upper case
// where the key gives it with Shift (A for a, Ö for ö, but ù stays ù on a
// French keyboard, whose Shift gives %), nothing where the key types
// nothing printable. Where that is the French cap, the French text itself.
Letters forKeymap(xkb_keymap* keymap, std::uint32_t layout);

}  // namespace key_letters
