#pragma once

#include "synth/audio_output.h"

#include <memory>
#include <string>
#include <vector>

// The audio outputs the synthesizer can be heard through, and the order in
// which they are tried: a running JACK server (PipeWire's JACK included),
// PipeWire itself, PulseAudio, then ALSA straight to the sound card.
namespace audio_outputs {

// The names in that order; "jack" only where a JACK server may run: the
// player who runs one wants the synthesizer there, and asking libjack for a
// server that never ran makes it complain.
std::vector<std::string> order(bool jackServerMayRun);

// Opens the named output rendering through `render`; null when it does not
// open here, or when no output has that name.
std::unique_ptr<AudioOutput> open(const std::string& name, const AudioOutput::Render& render);

}  // namespace audio_outputs
