#include "midi_out/system_output.h"

#include "midi_out/alsa_backend.h"
#include "midi_out/jack_backend.h"
#include "midi_out/synth_backend.h"

std::unique_ptr<MidiOutput> makeSystemMidiOutput()
{
    std::vector<std::unique_ptr<PortBackend>> ports;
    ports.push_back(std::make_unique<AlsaBackend>());
    ports.push_back(std::make_unique<JackBackend>());
    return std::make_unique<MidiOutput>(std::make_unique<SynthBackend>(), std::move(ports));
}
