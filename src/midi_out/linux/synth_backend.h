#pragma once

#include "midi_out/port_backend.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

class AudioOutput;
class GeneralMidiSynth;

// The default device: the built-in General MIDI synthesizer, heard through
// the first audio output that opens (TESSALINE_AUDIO names one instead).
//
// Opening it the first time loads the SoundFont and starts the audio; it
// then stays loaded for the whole run, since it holds nothing that another
// program could want. Releasing it leaves sounding notes to ring. With no
// audio output at all, opening fails at once for a few seconds before the
// outputs are tried again: a key press never waits on every driver. When
// the audio server or the sound card goes away under it, the next message
// opens a new stream on whatever answers then.
class SynthBackend : public PortBackend {
public:
    static constexpr const char* kName = "Synthétiseur intégré (General MIDI)";

    static constexpr const char* kNoAudio =
        "Aucune sortie audio ne s'ouvre pour le synthétiseur intégré.";

    // Empty `audioOutputs` means the player's choice, else the usual order.
    explicit SynthBackend(std::vector<std::string> soundFonts = {},
                          std::vector<std::string> audioOutputs = {});
    ~SynthBackend() override;

    std::string family() const override { return {}; }
    std::vector<std::string> portNames() noexcept override { return {kName}; }
    void open(const std::string& name) override;
    void close() noexcept override {}
    bool isOpen() override;
    void send(const unsigned char* bytes, std::size_t size) override;

    // The audio output in use ("jack", "pipewire", ...), empty before open.
    std::string audioDriver() const;

    // For measuring: the output and the synthesizer, null before open.
    const AudioOutput* audioOutput() const { return m_output.get(); }
    const GeneralMidiSynth* synthesizer() const { return m_synth; }

private:
    // The synthesizer (the first time) and a stream on the first output
    // that opens.
    void startSound();

    struct Voice;

    std::vector<std::string> m_soundFonts;
    std::vector<std::string> m_audioOutputs;
    // The synthesizer, shared with what each output renders: an output
    // whose server died may be kept by libjack past the backend.
    std::shared_ptr<Voice> m_voice;
    GeneralMidiSynth* m_synth = nullptr;  // m_voice's, once loaded
    std::unique_ptr<AudioOutput> m_output;  // stopped before the synthesizer goes
    std::chrono::steady_clock::time_point m_nextTry{};
};
