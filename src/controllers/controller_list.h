#pragma once

#include <array>
#include <optional>
#include <string_view>

// The controllers offered in the list, in order. Each text starts with the
// controller number it sends.
namespace controller_list {

inline constexpr std::array<std::string_view, 19> kEntries = {
    "1 Modulation", "2 Breath control", "3 Free",  "4 Foot controler", "5 Portamento time",
    "6 Data entry", "7 Volume",         "8 Balance", "9 Free",         "10 Pan",
    "11 Expression", "20 Free",         "21 Free", "22 Free",          "23 Free",
    "50 Free",      "51 Free",          "52 Free", "53 Free"};

}  // namespace controller_list
