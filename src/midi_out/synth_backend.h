#pragma once

#include "midi_out/port_backend.h"

#include <memory>
#include <string>
#include <vector>

class GeneralMidiSynth;
typedef struct _fluid_audio_driver_t fluid_audio_driver_t;

// The default device: a General MIDI synthesizer inside the program, heard
// through the first audio output that opens: a running JACK server (its
// ports connected to the system's playback ports), PulseAudio (which
// PipeWire desktops serve too), ALSA, then SDL2. Small buffers: the
// player hears a key within a few milliseconds.
//
// Opening it the first time loads the SoundFont and starts the audio; it
// then stays loaded for the whole run, since it holds nothing that another
// program could want. Releasing it leaves sounding notes to ring.
class SynthBackend : public PortBackend {
public:
    static constexpr const char* kName = "Synthétiseur intégré (General MIDI)";

    // Empty `audioDrivers` means the default order above.
    explicit SynthBackend(std::vector<std::string> soundFonts = {},
                          std::vector<std::string> audioDrivers = {});
    ~SynthBackend() override;

    std::string family() const override { return {}; }
    std::vector<std::string> portNames() override { return {kName}; }
    void open(const std::string& name) override;
    void close() noexcept override {}
    bool isOpen() override { return m_driver != nullptr; }
    void send(const unsigned char* bytes, std::size_t size) override;

    // The audio output in use ("jack", "pulseaudio", ...), empty before open.
    std::string audioDriver() const { return m_driverName; }

private:
    std::vector<std::string> m_soundFonts;
    std::vector<std::string> m_audioDrivers;
    std::unique_ptr<GeneralMidiSynth> m_synth;
    fluid_audio_driver_t* m_driver = nullptr;
    std::string m_driverName;
};
