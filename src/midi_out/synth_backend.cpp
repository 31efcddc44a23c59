#include "midi_out/synth_backend.h"

#include "midi_out/jack_server_watch.h"
#include "midi_out/midi_output_error.h"
#include "synth/audio_outputs.h"
#include "synth/general_midi_synth.h"
#include "synth/synth_error.h"

#include <cstdlib>

namespace {

// With no audio output at all, the outputs are tried again at most this
// often, not at every key press.
constexpr auto kRetryAfterFailure = std::chrono::seconds(5);

// The player's own choice of output, if any: TESSALINE_AUDIO=pipewire, ...
std::vector<std::string> playerChoice()
{
    const char* chosen = std::getenv("TESSALINE_AUDIO");
    if (chosen && *chosen)
        return {chosen};
    return {};
}

}  // namespace

SynthBackend::SynthBackend(std::vector<std::string> soundFonts,
                           std::vector<std::string> audioOutputs)
    : m_soundFonts(soundFonts.empty() ? GeneralMidiSynth::defaultSoundFonts() : std::move(soundFonts)),
      m_audioOutputs(audioOutputs.empty() ? playerChoice() : std::move(audioOutputs))
{
}

SynthBackend::~SynthBackend() = default;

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
    // The server or the card went away under us: a new stream, on
    // whatever answers now.
    m_output.reset();
    const auto now = std::chrono::steady_clock::now();
    if (now < m_nextTry)
        throw MidiOutputError(kNoAudio);
    if (!m_synth) {
        try {
            m_synth = std::make_unique<GeneralMidiSynth>(m_soundFonts);
        } catch (const SynthError& error) {
            throw MidiOutputError(error.what());
        }
    }

    GeneralMidiSynth* synth = m_synth.get();
    const AudioOutput::Render render = [synth](float* left, float* right, int frames, int step) {
        synth->render(left, right, frames, step);
    };
    const std::vector<std::string> order =
        m_audioOutputs.empty() ? audio_outputs::order(JackServerWatch::serverMayRun())
                               : m_audioOutputs;
    for (const std::string& output : order) {
        if ((m_output = audio_outputs::open(output, render)))
            return;
    }
    m_nextTry = now + kRetryAfterFailure;
    throw MidiOutputError(kNoAudio);
}

std::string SynthBackend::audioDriver() const
{
    return m_output ? m_output->name() : std::string();
}

void SynthBackend::send(const unsigned char* bytes, std::size_t size)
{
    if (!m_synth || !m_output)
        throw MidiOutputError("Le synthétiseur intégré n'est pas ouvert.");
    m_synth->play(bytes, size);
}
