#include "base/text_number.h"

#include <cmath>
#include <limits>

namespace text_number {

double read(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    double value = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        value = value * 10 + (text[i] - '0');
        ++i;
    }
    if (i < text.size() && text[i] == '.') {
        ++i;
        double scale = 0.1;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            value += (text[i] - '0') * scale;
            scale /= 10;
            ++i;
        }
    }
    return negative ? -value : value;
}

std::int16_t readInt16(std::string_view text)
{
    // nearbyint under the default rounding mode rounds halves to even.
    const double rounded = std::nearbyint(read(text));
    constexpr double lo = std::numeric_limits<std::int16_t>::min();
    constexpr double hi = std::numeric_limits<std::int16_t>::max();
    if (rounded < lo)
        return std::numeric_limits<std::int16_t>::min();
    if (rounded > hi)
        return std::numeric_limits<std::int16_t>::max();
    return static_cast<std::int16_t>(rounded);
}

std::string withSignBlank(int value)
{
    // Built in place: GCC 12 at -O3 reports a false -Wrestrict on the
    // inlined `" " + std::string`.
    std::string text = std::to_string(value);
    if (value >= 0)
        text.insert(text.begin(), ' ');
    return text;
}

}  // namespace text_number
