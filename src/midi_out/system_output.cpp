#include "midi_out/system_output.h"

#include "midi_out/alsa_backend.h"
#include "midi_out/jack_backend.h"
#include "midi_out/midi_output_error.h"

namespace {

// Stands for the built-in synthesizer until it exists.
class UnavailableSynth : public PortBackend {
public:
    std::string family() const override { return {}; }
    std::vector<std::string> portNames() override { return {"Synthétiseur intégré"}; }
    void open(const std::string&) override
    {
        throw MidiOutputError("Le synthétiseur intégré n'est pas disponible.");
    }
    void close() noexcept override {}
    bool isOpen() override { return false; }
    void send(const unsigned char*, std::size_t) override
    {
        throw MidiOutputError("Le synthétiseur intégré n'est pas disponible.");
    }
};

}  // namespace

std::unique_ptr<MidiOutput> makeSystemMidiOutput()
{
    std::vector<std::unique_ptr<PortBackend>> ports;
    ports.push_back(std::make_unique<AlsaBackend>());
    ports.push_back(std::make_unique<JackBackend>());
    return std::make_unique<MidiOutput>(std::make_unique<UnavailableSynth>(), std::move(ports));
}
