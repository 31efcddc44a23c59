#include "notes/note_names.h"

#include <array>

std::string noteName(std::uint8_t note)
{
    static constexpr std::array<const char*, 12> kPitches = {
        "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    return std::string(kPitches[note % 12]) + std::to_string(note / 12 - 2);
}
