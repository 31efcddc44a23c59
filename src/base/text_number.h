#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Numbers that live as text: the channel and velocity labels and the stored
// output choice. The conversions follow the classic BASIC rules the stored
// settings were written with, so old values keep reading the same.
namespace text_number {

// Skips blanks, reads an optional minus sign, digits and an optional
// fraction; stops at the first character that cannot continue the number.
// A text without a number gives 0.
double read(std::string_view text);

// read(), rounded to the nearest whole number with halves going to the even
// neighbour, then clamped into the 16-bit range so that a huge stored number
// stays a huge (and therefore unused) index instead of wrapping around.
std::int16_t readInt16(std::string_view text);

// Decimal text with one leading blank for 0 and above (" 3"), a minus sign
// below ("-1").
std::string withSignBlank(int value);

}  // namespace text_number
