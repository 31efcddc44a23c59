#include "midi_out/system_output.h"

#include "midi_out/windows/winmm_backend.h"

// On Windows the default device is the MIDI mapper, which reaches the
// system's own General MIDI synthesizer: no synthesizer of ours is needed.
std::unique_ptr<MidiOutput> makeSystemMidiOutput()
{
    std::vector<std::unique_ptr<PortBackend>> ports;
    ports.push_back(std::make_unique<WinMmBackend>(WinMmBackend::Kind::Devices));
    return std::make_unique<MidiOutput>(
        std::make_unique<WinMmBackend>(WinMmBackend::Kind::Mapper), std::move(ports));
}
