#pragma once

#include "synth/audio_output.h"

#include <atomic>
#include <memory>

struct pa_threaded_mainloop;
struct pa_context;
struct pa_stream;

// The synthesizer heard through a PulseAudio server: a playback stream on
// the default sink whose write callback renders as much as the server asks
// for, straight into the server's own memory, so the time from a Note On to
// its sound can be taken like on PipeWire.
class PulseAudioOutput : public AudioOutput {
public:
    // The buffer the server is asked to keep filled; it grants three
    // quarters of it. On a null sink, notes held 0.8 s: 5 ms gave gaps with
    // the machine running normally; 10 ms none in 46 notes on an idle
    // machine, but 3 runs of 22 had a gap beside a compiler at nice 19,
    // its writer realtime or not (a sanitizer build); 15 ms none in 14 so,
    // nor in 56 idle.
    static constexpr int kTargetMs = 15;
    static constexpr int kRate = 48000;

    // Null when no PulseAudio server answers, or the stream does not start.
    static std::unique_ptr<PulseAudioOutput> open(Render render);
    ~PulseAudioOutput() override;

    std::string name() const override { return "pulseaudio"; }
    int cycleFrames() const override { return m_cycleFrames.load(); }
    bool alive() const override { return m_streamGood.load(); }

private:
    explicit PulseAudioOutput(Render render);
    bool start();
    bool waitUntil(bool (*done)(PulseAudioOutput&));
    static void onContextState(pa_context* context, void* self);
    static void onStreamState(pa_stream* stream, void* self);
    static void onWrite(pa_stream* stream, std::size_t bytes, void* self);

    Render m_render;
    pa_threaded_mainloop* m_loop = nullptr;
    pa_context* m_context = nullptr;
    pa_stream* m_stream = nullptr;
    bool m_raised = false;  // the loop's thread only
    std::atomic<int> m_cycleFrames{0};
    std::atomic<bool> m_streamGood{true};
};
