#pragma once

#include <cstdint>
#include <string>

// The name of MIDI note n: pitch class with sharps, then the octave number
// (n div 12) - 2, so that 60 is "C3" and 0 is "C-2".
std::string noteName(std::uint8_t note);
