#include "synth/linux/alsa_audio_output.h"

#include "synth/linux/realtime_thread.h"

#include <alsa/asoundlib.h>

namespace {

constexpr int kChannels = 2;
// How long one wait for room in the device may take before its state is
// looked at: a card removed under a plugin (dmix) may never say so by
// itself.
constexpr int kWaitMs = 200;

// ALSA's library reports a missing device on stderr; a machine without one
// is an answer, not news.
void quiet(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

std::unique_ptr<AlsaAudioOutput> AlsaAudioOutput::open(Render render, const std::string& device)
{
    std::unique_ptr<AlsaAudioOutput> output(new AlsaAudioOutput(std::move(render)));
    if (!output->start(device))
        return nullptr;
    return output;
}

AlsaAudioOutput::AlsaAudioOutput(Render render) : m_render(std::move(render)) {}

AlsaAudioOutput::~AlsaAudioOutput()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    if (m_pcm)
        snd_pcm_close(m_pcm);
}

bool AlsaAudioOutput::start(const std::string& device)
{
    snd_lib_error_set_handler(quiet);
    // Without NONBLOCK, opening a device another program holds waits until
    // it lets go: a key press would hang.
    if (snd_pcm_open(&m_pcm, device.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) {
        m_pcm = nullptr;
        return false;
    }
    snd_pcm_hw_params_t* hw = nullptr;
    snd_pcm_hw_params_alloca(&hw);
    snd_pcm_uframes_t period = kPeriodFrames;
    snd_pcm_uframes_t buffer = kPeriodFrames * kPeriods;
    const bool configured =
        snd_pcm_hw_params_any(m_pcm, hw) >= 0 &&
        snd_pcm_hw_params_set_access(m_pcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED) >= 0 &&
        snd_pcm_hw_params_set_format(m_pcm, hw, SND_PCM_FORMAT_FLOAT) >= 0 &&
        snd_pcm_hw_params_set_channels(m_pcm, hw, kChannels) >= 0 &&
        snd_pcm_hw_params_set_rate(m_pcm, hw, kRate, 0) >= 0 &&
        snd_pcm_hw_params_set_period_size_near(m_pcm, hw, &period, nullptr) >= 0 &&
        snd_pcm_hw_params_set_buffer_size_near(m_pcm, hw, &buffer) >= 0 &&
        snd_pcm_hw_params(m_pcm, hw) >= 0 && snd_pcm_nonblock(m_pcm, 1) >= 0;
    if (!configured)
        return false;
    snd_pcm_hw_params_get_period_size(hw, &period, nullptr);
    snd_pcm_hw_params_get_buffer_size(hw, &buffer);
    m_periodFrames = static_cast<int>(period);
    m_bufferFrames = static_cast<int>(buffer);
    m_period.assign(static_cast<std::size_t>(m_periodFrames) * kChannels, 0.0f);
    m_thread = std::thread([this] { run(); });
    return true;
}

void AlsaAudioOutput::run()
{
    raiseToRealtime();
    while (!m_stop) {
        m_render(m_period.data(), m_period.data() + 1, m_periodFrames, kChannels);
        if (!writePeriod()) {
            // Gone: let go of the card now, so that its removal can finish.
            snd_pcm_close(m_pcm);
            m_pcm = nullptr;
            m_gone = true;
            return;
        }
    }
}

// Writes the rendered period, waiting for room as the device plays. False
// when the device has gone.
bool AlsaAudioOutput::writePeriod()
{
    const float* data = m_period.data();
    snd_pcm_sframes_t left = m_periodFrames;
    while (left > 0 && !m_stop) {
        const snd_pcm_sframes_t written = snd_pcm_writei(m_pcm, data, static_cast<snd_pcm_uframes_t>(left));
        if (written >= 0) {
            data += written * kChannels;
            left -= written;
            continue;
        }
        if (written == -EAGAIN) {
            const int waited = snd_pcm_wait(m_pcm, kWaitMs);
            if (waited < 0 && snd_pcm_recover(m_pcm, waited, 1) < 0)
                return false;
            if (snd_pcm_state(m_pcm) == SND_PCM_STATE_DISCONNECTED)
                return false;
            continue;
        }
        // An underrun or a suspend: start again; anything else is the end.
        if (snd_pcm_recover(m_pcm, static_cast<int>(written), 1) < 0)
            return false;
    }
    return true;
}
