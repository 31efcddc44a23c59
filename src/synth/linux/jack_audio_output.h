#pragma once

#include "synth/audio_output.h"

#include <atomic>
#include <memory>

typedef struct _jack_client jack_client_t;
typedef struct _jack_port jack_port_t;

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
    int cycleFrames() const override { return m_cycleFrames.load(); }
    bool alive() const override { return !m_gone.load(); }

private:
    explicit JackAudioOutput(Render render);
    bool start();
    void connectToPlayback();
    static int onProcess(unsigned frames, void* self);
    static void onShutdown(int code, const char* reason, void* self);

    Render m_render;
    jack_client_t* m_client = nullptr;
    jack_port_t* m_ports[2] = {nullptr, nullptr};
    std::atomic<bool> m_gone{false};
    std::atomic<int> m_cycleFrames{0};
};
