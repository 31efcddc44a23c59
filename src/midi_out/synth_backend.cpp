#include "midi_out/synth_backend.h"

#include "midi_out/general_midi_synth.h"
#include "midi_out/jack_server_watch.h"
#include "midi_out/midi_output_error.h"
#include "midi_out/pipewire_output.h"
#include "midi_out/pulseaudio_output.h"

#include <alsa/asoundlib.h>
#include <fluidsynth.h>

#include <cstdlib>

namespace {

constexpr int kPeriodFrames = 128;  // 2.7 ms at 48 kHz
constexpr int kPeriods = 2;
// With no audio output at all, the drivers are tried again at most this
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

std::vector<std::string> defaultOrder()
{
    std::vector<std::string> order;
    // FluidSynth's JACK driver would start a server of its own; only use a
    // running one (PipeWire's own JACK included).
    if (JackServerWatch::instance()->serverAlive())
        order.push_back("jack");
    for (const char* name : {"pipewire", "pulseaudio", "alsa"})
        order.push_back(name);
    return order;
}

// ALSA's library reports a missing device on stderr; a machine without one
// is an answer, not news.
void quietAlsa(const char*, int, const char*, int, const char*, ...) {}

// One of FluidSynth's own audio drivers (JACK, ALSA).
class FluidDriverOutput : public AudioOutput {
public:
    FluidDriverOutput(fluid_audio_driver_t* driver, std::string name)
        : m_driver(driver), m_name(std::move(name)),
          m_jack(m_name == "jack" ? JackServerWatch::instance() : nullptr),
          m_jackGeneration(m_jack ? m_jack->generation() : 0)
    {
    }
    ~FluidDriverOutput() override { delete_fluid_audio_driver(m_driver); }
    std::string name() const override { return m_name; }

    // FluidSynth says nothing when its JACK server goes; the watch does.
    bool alive() const override
    {
        return !m_jack || (m_jack->serverAlive() && m_jack->generation() == m_jackGeneration);
    }

private:
    fluid_audio_driver_t* m_driver;
    std::string m_name;
    std::shared_ptr<JackServerWatch> m_jack;
    std::uint64_t m_jackGeneration;
};

std::unique_ptr<AudioOutput> openFluidDriver(GeneralMidiSynth& synth, const std::string& driver)
{
    fluid_settings_t* settings = synth.settings();
    fluid_settings_setint(settings, "audio.period-size", kPeriodFrames);
    fluid_settings_setint(settings, "audio.periods", kPeriods);
    fluid_settings_setint(settings, "audio.realtime-prio", 60);
    fluid_settings_setstr(settings, "audio.jack.id", "Tessaline-synth");
    fluid_settings_setint(settings, "audio.jack.autoconnect", 1);
    fluid_settings_setint(settings, "audio.jack.multi", 0);
    if (fluid_settings_setstr(settings, "audio.driver", driver.c_str()) != FLUID_OK)
        return nullptr;
    fluid_audio_driver_t* opened = new_fluid_audio_driver(settings, synth.synth());
    return opened ? std::make_unique<FluidDriverOutput>(opened, driver) : nullptr;
}

}  // namespace

SynthBackend::SynthBackend(std::vector<std::string> soundFonts,
                           std::vector<std::string> audioDrivers)
    : m_soundFonts(soundFonts.empty() ? GeneralMidiSynth::defaultSoundFonts() : std::move(soundFonts)),
      m_audioDrivers(audioDrivers.empty() ? playerChoice() : std::move(audioDrivers))
{
}

SynthBackend::~SynthBackend() = default;

void SynthBackend::open(const std::string& name)
{
    if (name != kName)
        throw MidiOutputError("Le synthétiseur intégré ne s'appelle pas « " + name + " ».");
    if (m_output && m_output->alive())
        return;
    // The server went away under us: a new stream, on whatever answers now.
    m_output.reset();
    const auto now = std::chrono::steady_clock::now();
    if (now < m_nextTry)
        throw MidiOutputError(kNoAudio);
    if (!m_synth)
        m_synth = std::make_unique<GeneralMidiSynth>(m_soundFonts);

    snd_lib_error_set_handler(quietAlsa);
    GeneralMidiSynth* synth = m_synth.get();
    for (const std::string& driver : m_audioDrivers.empty() ? defaultOrder() : m_audioDrivers) {
        const auto render = [synth](float* out, int frames) { synth->render(out, frames); };
        if (driver == "pipewire")
            m_output = PipeWireOutput::open(render);
        else if (driver == "pulseaudio")
            m_output = PulseAudioOutput::open(render);
        else
            m_output = openFluidDriver(*synth, driver);
        if (m_output)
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
