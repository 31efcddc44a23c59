#pragma once

#include <cstdint>
#include <optional>

// The octave selector runs from 0 to 6; value v puts key 0 on the C whose
// note number is 24 + 12 v, "C0" to "C6".
namespace octave_table {

inline constexpr int kLowest = 0;
inline constexpr int kHighest = 6;

// The base note of selector value v, or nothing for a value outside 0..6.
std::optional<std::uint8_t> baseOf(int value);

}  // namespace octave_table
