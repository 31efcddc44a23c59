#include "ui/windows/windows_letters.h"

#include "ui/key_codes.h"

namespace windows_letters {

namespace {

// Don't change the keyboard's state (a dead key half typed), Windows 10
// 1607 and later.
constexpr UINT kKeepState = 0x4;

QString typedBy(UINT scanCode, HKL layout, bool shift)
{
    const UINT virtualKey = MapVirtualKeyExW(scanCode, MAPVK_VSC_TO_VK, layout);
    if (virtualKey == 0)
        return {};
    BYTE state[256] = {};
    if (shift)
        state[VK_SHIFT] = 0x80;
    wchar_t text[8] = {};
    const int count = ToUnicodeEx(virtualKey, scanCode, state, text, 8, kKeepState, layout);
    if (count < 0) {
        // A dead key: its own character is written. Where the flag is not
        // understood the key is now pending: a second stroke clears it.
        wchar_t again[8] = {};
        ToUnicodeEx(virtualKey, scanCode, state, again, 8, kKeepState, layout);
        return QString::fromWCharArray(text, 1);
    }
    return QString::fromWCharArray(text, count);
}

}  // namespace

key_letters::Letters forLayout(HKL layout)
{
    key_letters::Letters letters;
    for (int i = 0; i < 20; ++i) {
        const UINT scanCode = key_codes::scanCodeOf(i);
        letters[static_cast<std::size_t>(i)] = key_letters::shown(
            i, typedBy(scanCode, layout, false), typedBy(scanCode, layout, true));
    }
    return letters;
}

}  // namespace windows_letters
