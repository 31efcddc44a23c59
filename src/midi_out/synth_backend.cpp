#include "midi_out/synth_backend.h"

#include "midi_out/general_midi_synth.h"
#include "midi_out/jack_server_watch.h"
#include "midi_out/midi_output_error.h"

#include <fluidsynth.h>

namespace {

constexpr int kPeriodFrames = 128;  // 2.7 ms at 48 kHz
constexpr int kPeriods = 2;

std::vector<std::string> driverOrder()
{
    std::vector<std::string> order;
    // FluidSynth's JACK driver would start a server of its own; only use a
    // running one.
    if (JackServerWatch::instance()->serverAlive())
        order.push_back("jack");
    for (const char* name : {"pulseaudio", "alsa", "sdl2"})
        order.push_back(name);
    return order;
}

}  // namespace

SynthBackend::SynthBackend(std::vector<std::string> soundFonts,
                           std::vector<std::string> audioDrivers)
    : m_soundFonts(soundFonts.empty() ? GeneralMidiSynth::defaultSoundFonts() : std::move(soundFonts)),
      m_audioDrivers(std::move(audioDrivers))
{
}

SynthBackend::~SynthBackend()
{
    if (m_driver)
        delete_fluid_audio_driver(m_driver);
}

void SynthBackend::open(const std::string& name)
{
    if (name != kName)
        throw MidiOutputError("Le synthétiseur intégré ne s'appelle pas « " + name + " ».");
    if (m_driver)
        return;
    if (!m_synth)
        m_synth = std::make_unique<GeneralMidiSynth>(m_soundFonts);

    fluid_settings_t* settings = m_synth->settings();
    fluid_settings_setint(settings, "audio.period-size", kPeriodFrames);
    fluid_settings_setint(settings, "audio.periods", kPeriods);
    fluid_settings_setint(settings, "audio.realtime-prio", 60);
    fluid_settings_setstr(settings, "audio.jack.id", "Tessaline-synth");
    fluid_settings_setint(settings, "audio.jack.autoconnect", 1);
    fluid_settings_setint(settings, "audio.jack.multi", 0);
    fluid_settings_setstr(settings, "audio.pulseaudio.server", "default");
    fluid_settings_setstr(settings, "audio.pulseaudio.media-role", "music");
    fluid_settings_setint(settings, "audio.pulseaudio.adjust-latency", 1);

    const auto order = m_audioDrivers.empty() ? driverOrder() : m_audioDrivers;
    for (const std::string& driver : order) {
        if (fluid_settings_setstr(settings, "audio.driver", driver.c_str()) != FLUID_OK)
            continue;
        if ((m_driver = new_fluid_audio_driver(settings, m_synth->synth()))) {
            m_driverName = driver;
            return;
        }
    }
    throw MidiOutputError("Aucune sortie audio ne s'ouvre pour le synthétiseur intégré.");
}

void SynthBackend::send(const unsigned char* bytes, std::size_t size)
{
    if (!m_synth || !m_driver)
        throw MidiOutputError("Le synthétiseur intégré n'est pas ouvert.");
    m_synth->play(bytes, size);
}
