#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

class SettingsStore;

// The instruments the player chose, stored beside the output choice:
// section "Options", key "Instruments", one "channel:program" pair per
// chosen channel in channel order, both numbered from 1 as a musician
// numbers them ("1:41 3:25": a violin on channel 1, a folk guitar on 3).
// Nothing is stored until the player chooses.
namespace instrument_setting {

// The program (1 to 128) chosen on each channel, channel 1 first; none
// where the player never chose one.
using Choices = std::array<std::optional<int>, 16>;

// The stored form; empty when nothing is chosen.
std::string format(const Choices& choices);

// Reads the stored form entry by entry: an entry that is not two plain
// numbers joined by ':', a channel outside 1..16, a program that channel
// does not offer (see instrument_list::offered), and a channel given two
// different programs are left out, as if absent, and the rest is kept.
// So a garbled value chooses nothing and never a program the player did
// not choose.
Choices parse(std::string_view text);

// What is stored; nothing chosen when the key is missing.
Choices read(SettingsStore& store);

void store(SettingsStore& store, const Choices& choices);

}  // namespace instrument_setting
