#pragma once

#include "synth/audio_output.h"

#include <atomic>
#include <memory>

struct pw_thread_loop;
struct pw_context;
struct pw_core;
struct pw_stream;

// The synthesizer heard through PipeWire itself (not its PulseAudio or JACK
// emulation): a playback stream connected to the default sink, asking the
// graph for a small latency, whose process callback renders straight into
// the buffer PipeWire hands over. A patchbay shows it as "Tessaline".
class PipeWireOutput : public AudioOutput {
public:
    // At 48 kHz, 5.3 ms. Measured on a null sink with a held note: 128
    // frames dropped a quantum in 2 of 3 runs, 256 in none of 6.
    static constexpr int kLatencyFrames = 256;
    static constexpr int kRate = 48000;

    // Null when no PipeWire server answers, or the stream does not start.
    static std::unique_ptr<PipeWireOutput> open(Render render);
    ~PipeWireOutput() override;

    std::string name() const override { return "pipewire"; }
    int cycleFrames() const override { return m_cycleFrames.load(); }
    bool alive() const override;

private:
    explicit PipeWireOutput(Render render);
    bool start();
    static void onProcess(void* self);
    static void onStateChanged(void* self, int old, int state, const char* error);

    Render m_render;
    pw_thread_loop* m_loop = nullptr;
    pw_context* m_context = nullptr;
    pw_core* m_core = nullptr;
    pw_stream* m_stream = nullptr;
    struct Listener;
    std::unique_ptr<Listener> m_listener;
    std::atomic<int> m_state{0};
    std::atomic<int> m_cycleFrames{0};
};
