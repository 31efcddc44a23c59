#pragma once

#include <string>
#include <vector>

class MidiOutput;

namespace device_list {

// The names of every device the output offers, entry 0 (the system's default
// device) first, as the output dialog lists them: entry i is device i - 1.
// Failures of the output propagate.
std::vector<std::string> names(MidiOutput& output);

}  // namespace device_list
