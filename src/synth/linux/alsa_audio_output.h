#pragma once

#include "synth/audio_output.h"

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

typedef struct _snd_pcm snd_pcm_t;

// The synthesizer heard straight through ALSA, where no sound server runs:
// a thread of our own renders one period at a time and writes it to the
// device. The device is ALSA's default (on Debian the dmix mixer, so other
// programs can still play). A card that goes away (unplugged, its driver
// removed) is let go at once, from the thread itself, so the system can
// finish removing it; the output then says it is no longer alive. A device
// busy with another program fails the opening at once rather than waiting.
class AlsaAudioOutput : public AudioOutput {
public:
    static constexpr const char* kDevice = "default";
    static constexpr int kRate = 48000;
    // Asked for; the device (or dmix, with its own period) may grant more.
    static constexpr int kPeriodFrames = 256;
    static constexpr int kPeriods = 3;

    // Null when the device does not open or refuses the parameters.
    static std::unique_ptr<AlsaAudioOutput> open(Render render,
                                                 const std::string& device = kDevice);
    ~AlsaAudioOutput() override;

    std::string name() const override { return "alsa"; }
    int cycleFrames() const override { return m_periodFrames; }
    bool alive() const override { return !m_gone.load(); }

    // What the device granted, in frames.
    int bufferFrames() const { return m_bufferFrames; }

private:
    explicit AlsaAudioOutput(Render render);
    bool start(const std::string& device);
    void run();
    bool writePeriod();

    Render m_render;
    snd_pcm_t* m_pcm = nullptr;  // the thread's once it runs
    int m_periodFrames = 0;
    int m_bufferFrames = 0;
    std::vector<float> m_period;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_gone{false};
    std::thread m_thread;
};
