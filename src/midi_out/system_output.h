#pragma once

#include "midi_out/midi_output.h"

#include <memory>

// The output component over this machine's real devices: the built-in
// synthesizer as the default device, then the ALSA sequencer's ports, then
// the JACK server's.
std::unique_ptr<MidiOutput> makeSystemMidiOutput();
