#include "midi_out/linux/synth_backend.h"

#include "midi_out/linux/jack_server_watch.h"
#include "midi_out/midi_output_error.h"
#include "synth/linux/audio_outputs.h"
#include "synth/general_midi_synth.h"
#include "synth/synth_error.h"

#include <atomic>
#include <cstdlib>
#include <future>

namespace {

// With no audio output at all, the outputs are tried again at most this
// often, not at every key press.
constexpr auto kRetryAfterFailure = std::chrono::seconds(5);

constexpr unsigned char kAllSoundOff = 120;  // a Control Change

// The player's own choice of output, if any: TESSALINE_AUDIO=pipewire, ...
std::vector<std::string> playerChoice()
{
    const char* chosen = std::getenv("TESSALINE_AUDIO");
    if (chosen && *chosen)
        return {chosen};
    return {};
}

}  // namespace

// What the outputs render. Only the output opened last renders the
// synthesizer: one whose server died may still be called by libjack, and the
// synthesizer takes one rendering thread at a time.
struct SynthBackend::Voice {
    std::unique_ptr<GeneralMidiSynth> synth;
    std::atomic<GeneralMidiSynth*> ready{nullptr};  // once loaded
    std::atomic<std::uint64_t> output{0};           // the output that renders it
};

SynthBackend::SynthBackend(std::vector<std::string> soundFonts,
                           std::vector<std::string> audioOutputs)
    : m_soundFonts(soundFonts.empty() ? GeneralMidiSynth::defaultSoundFonts() : std::move(soundFonts)),
      m_audioOutputs(audioOutputs.empty() ? playerChoice() : std::move(audioOutputs)),
      m_voice(std::make_shared<Voice>())
{
}

SynthBackend::~SynthBackend()
{
    m_output.reset();
    m_voice->ready = nullptr;
}

bool SynthBackend::isOpen()
{
    return m_output && m_output->alive();
}

void SynthBackend::open(const std::string& name)
{
    if (name != kName)
        throw MidiOutputError("Le synthétiseur intégré ne s'appelle pas « " + name + " ».");
    if (isOpen())
        return;
    startSound();
}

void SynthBackend::startSound()
{
    if (m_output) {
        // The server or the card went away under us: a new stream, on
        // whatever answers now. What sounded then would sound on in it,
        // its Note Off lost with the old stream (an organ held as the server
        // went, for ever): silence first, before any render of the new one.
        m_output.reset();
        for (unsigned char channel = 0; channel < 16 && m_synth; ++channel) {
            const unsigned char allSoundOff[] = {static_cast<unsigned char>(0xB0 | channel),
                                                 kAllSoundOff, 0};
            m_synth->play(allSoundOff, sizeof allSoundOff);
        }
    }
    const auto now = std::chrono::steady_clock::now();
    if (now < m_nextTry)
        throw MidiOutputError(kNoAudio);

    // The first time, the SoundFont loads on another thread while the
    // audio opens here: both take tens of milliseconds, mostly waiting.
    std::future<std::unique_ptr<GeneralMidiSynth>> loading;
    if (!m_synth) {
        if (GeneralMidiSynth::readableSoundFont(m_soundFonts).empty())
            throw MidiOutputError(SynthError::kNoSoundFont);
        loading = std::async(std::launch::async, [fonts = m_soundFonts] {
            return std::make_unique<GeneralMidiSynth>(fonts);
        });
    }
    // Silence until the synthesizer is there, and from an output that is
    // no longer the one in use.
    const std::uint64_t outputNumber = ++m_voice->output;
    const AudioOutput::Render render = [voice = m_voice, outputNumber](
                                           float* left, float* right, int frames, int step) {
        GeneralMidiSynth* synth = voice->ready.load(std::memory_order_acquire);
        if (synth && voice->output.load(std::memory_order_relaxed) == outputNumber) {
            synth->render(left, right, frames, step);
            return;
        }
        for (int i = 0; i < frames * step; i += step)
            left[i] = right[i] = 0.0f;
    };
    const std::vector<std::string> order =
        m_audioOutputs.empty() ? audio_outputs::order(JackServerWatch::serverMayRun())
                               : m_audioOutputs;
    for (const std::string& output : order) {
        if ((m_output = audio_outputs::open(output, render)))
            break;
    }
    if (loading.valid()) {
        try {
            m_voice->synth = loading.get();
        } catch (const SynthError& error) {
            m_output.reset();
            throw MidiOutputError(error.what());
        }
        m_synth = m_voice->synth.get();
        m_voice->ready.store(m_synth, std::memory_order_release);
    }
    if (!m_output) {
        m_nextTry = now + kRetryAfterFailure;
        throw MidiOutputError(kNoAudio);
    }
}

std::string SynthBackend::audioDriver() const
{
    return m_output ? m_output->name() : std::string();
}

bool SynthBackend::send(const unsigned char* bytes, std::size_t size)
{
    if (!m_synth || !m_output)
        throw MidiOutputError("Le synthétiseur intégré n'est pas ouvert.");
    if (!m_synth->play(bytes, size))
        throw MidiOutputError("Le synthétiseur intégré ne prend plus les messages.");
    return true;  // one synthesizer for the whole run: it forgets nothing
}
