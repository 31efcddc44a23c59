#pragma once

#include <cstdint>

class SettingsStore;

// The stored output choice: section "Options", key "Sortie_Dev", the index
// of the chosen entry of the device list as decimal text.
namespace output_setting {

// The index to use at start-up. A missing key reads as "25", and exactly
// "25" (no blank) is taken as no choice yet: "0" is written back and the
// default device is used. " 25", written by a real choice, reads as 25.
std::int16_t readAtStartup(SettingsStore& store);

// Stores a choice: " 3" for 3, "-1" for -1.
void store(SettingsStore& store, std::int16_t index);

}  // namespace output_setting
