#pragma once

#include "synth/audio_output.h"

#include <memory>

class JackClient;

// The synthesizer heard through a running JACK server (PipeWire's JACK
// too): a client "Tessaline-synth" whose ports left and right are
// connected to the system's playback ports, rendering the synthesizer in
// its process callback straight into JACK's port buffers, one period at a
// time. It never starts a server.
class JackAudioOutput : public AudioOutput {
public:
    static constexpr const char* kClientName = "Tessaline-synth";

    // Null when no JACK server takes the client.
    static std::unique_ptr<JackAudioOutput> open(Render render);
    ~JackAudioOutput() override;

    std::string name() const override { return "jack"; }
    int cycleFrames() const override;
    bool alive() const override;

private:
    struct State;

    JackAudioOutput() = default;
    void connectToPlayback();
    static int onProcess(unsigned frames, void* state);

    std::shared_ptr<State> m_state;  // what the process callback reads
    std::unique_ptr<JackClient> m_client;
};
