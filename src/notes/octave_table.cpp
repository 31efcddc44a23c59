#include "notes/octave_table.h"

namespace octave_table {

std::optional<std::uint8_t> baseOf(int value)
{
    if (value < kLowest || value > kHighest)
        return std::nullopt;
    return static_cast<std::uint8_t>(24 + 12 * value);
}

}  // namespace octave_table
