#include "notes/key_map.h"

#include <array>

namespace key_map {
namespace {

// Index i holds the code of piano key i: the home row plays the white keys,
// the row above plays the black keys that fall between them.
constexpr std::array<std::int16_t, kKeyCount> kCodes = {
    81, 90, 83, 69, 68, 70, 84, 71, 89, 72, 85, 74, 75, 79, 76, 80, 77, 192, 186, 220};

}  // namespace

std::uint8_t keyIndexOf(std::int16_t keyCode)
{
    for (int i = 0; i < kKeyCount; ++i)
        if (kCodes[i] == keyCode)
            return static_cast<std::uint8_t>(i);
    return kNoKey;
}

std::int16_t keyCodeOf(int keyIndex)
{
    return kCodes.at(static_cast<std::size_t>(keyIndex));
}

bool isBlack(int keyIndex)
{
    const int pitch = keyIndex % 12;
    return pitch == 1 || pitch == 3 || pitch == 6 || pitch == 8 || pitch == 10;
}

}  // namespace key_map
