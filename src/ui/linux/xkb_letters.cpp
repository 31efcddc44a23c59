/*
 * Reads the letters of the 20 playing places out of an xkb keymap. Each place's scan code becomes
 * an X keycode, its symbols at levels 0 and 1 are compared, and the chosen one is turned into
 * text.
 */
#include "ui/linux/xkb_letters.h"

#include "ui/key_codes.h"
#include "ui/platform.h"

#include <xkbcommon/xkbcommon.h>

namespace xkb_letters {

namespace {

xkb_keysym_t symAt(xkb_keymap* keymap, xkb_keycode_t keycode, xkb_layout_index_t layout,
                   xkb_level_index_t level)
{
    const xkb_keysym_t* syms = nullptr;
    const int count = xkb_keymap_key_get_syms_by_level(keymap, keycode, layout, level, &syms);
    // A key can give no symbol or several at one level; neither makes a single cap, so both count
    // as none.
    return count == 1 ? syms[0] : XKB_KEY_NoSymbol;
}

QString printable(xkb_keysym_t sym)
{
    char text[16] = {};
    // The conversion returns 0 for a symbol without text and -1 when the buffer is too small.
    if (sym == XKB_KEY_NoSymbol || xkb_keysym_to_utf8(sym, text, sizeof text) <= 0)
        return {};
    const QString letter = QString::fromUtf8(text);
    for (const QChar c : letter)
        if (!c.isPrint() || c.isSpace())
            return {};
    return letter;
}

}  // namespace

key_letters::Letters forKeymap(xkb_keymap* keymap, std::uint32_t layout)
{
    key_letters::Letters letters;
    for (int i = 0; i < 20; ++i) {
        // Key 0 has scan code 0x1E, which is 30; adding 8 gives keycode 38.
        const auto keycode =
            static_cast<xkb_keycode_t>(platform::nativeScanCode(key_codes::scanCodeOf(i)));
        const xkb_keysym_t base = symAt(keymap, keycode, layout, 0);
        const xkb_keysym_t shifted = symAt(keymap, keycode, layout, 1);
        // By keysym rather than by text: XKB knows each symbol's capital.
        const bool hasCapital = shifted != base && xkb_keysym_to_upper(base) == shifted;
        letters[static_cast<std::size_t>(i)] =
            key_letters::asFrench(i, printable(hasCapital ? shifted : base));
    }
    return letters;
}

}  // namespace xkb_letters
