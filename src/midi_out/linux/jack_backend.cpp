#include "midi_out/linux/jack_backend.h"

#include "midi_out/linux/jack_server_watch.h"
#include "midi_out/midi_output_error.h"

#include <rtmidi/RtMidi.h>


namespace {

constexpr const char* kClientName = "Tessaline";
constexpr const char* kPortName = "out";

}  // namespace

JackBackend::JackBackend() : m_watch(JackServerWatch::instance()) {}

JackBackend::~JackBackend()
{
    close();  // a client of a dead server is set aside, never destroyed
}

std::vector<std::string> JackBackend::portNames()
{
    return m_watch->midiInputs();
}

std::optional<std::uint64_t> JackBackend::listVersion()
{
    return m_watch->graphEpoch();
}

void JackBackend::discardStaleClient()
{
    // Once its server has died, destroying RtMidi's client makes libjack
    // unregister a port through freed shared memory and crash. Such a
    // client does nothing any more, so it is kept, reachable, for the rest
    // of the run: a few hundred bytes each time a server dies.
    static auto* graveyard = new std::vector<std::unique_ptr<RtMidiOut>>();
    if (m_out)
        graveyard->push_back(std::move(m_out));
    m_target.clear();
}

void JackBackend::open(const std::string& name)
{
    if (!m_watch->serverAlive())
        throw MidiOutputError("Le serveur JACK ne fonctionne pas.");
    const std::uint64_t generation = m_watch->generation();
    if (m_out && m_outGeneration != generation)
        discardStaleClient();
    if (!m_out) {
        try {
            m_out = std::make_unique<RtMidiOut>(RtMidi::UNIX_JACK, kClientName);
        } catch (const RtMidiError& error) {
            throw MidiOutputError("Le serveur JACK refuse la connexion : " + error.getMessage());
        }
        m_out->setErrorCallback(
            [](RtMidiError::Type, const std::string& text, void* self) {
                static_cast<JackBackend*>(self)->m_lastError = text;
            },
            this);
        m_outGeneration = generation;
    }
    if (m_out->isPortOpen())
        m_out->closePort();
    m_target.clear();

    const unsigned count = m_out->getPortCount();
    for (unsigned i = 0; i < count; ++i) {
        if (m_out->getPortName(i) != name)
            continue;
        m_lastError.clear();
        m_out->openPort(i, kPortName);
        if (!m_out->isPortOpen())
            throw MidiOutputError("Impossible d'ouvrir le port JACK « " + name + " » : " +
                                  m_lastError);
        m_target = name;
        m_targetDepartures = m_watch->departures(name);
        m_verifiedEpoch = m_watch->graphEpoch();
        return;
    }
    throw MidiOutputError("Le port JACK « " + name + " » n'existe plus.");
}

void JackBackend::close() noexcept
{
    m_target.clear();
    if (!m_out)
        return;
    if (m_outGeneration != m_watch->generation() || !m_watch->serverAlive()) {
        discardStaleClient();
        return;
    }
    if (m_out->isPortOpen())
        m_out->closePort();
}

bool JackBackend::isOpen()
{
    if (!m_out || m_target.empty() || !m_out->isPortOpen())
        return false;
    if (!m_watch->serverAlive() || m_outGeneration != m_watch->generation())
        return false;
    return stillConnected();
}

bool JackBackend::stillConnected()
{
    // A port that went and came back under the same name (a synthesizer
    // restarted) is a new port, not connected to us. Checked again only
    // after ports have come or gone.
    const std::uint64_t epoch = m_watch->graphEpoch();
    if (epoch == m_verifiedEpoch)
        return true;
    const bool connected = m_watch->hasMidiInput(m_target) &&
                           m_watch->departures(m_target) == m_targetDepartures;
    if (connected)
        m_verifiedEpoch = epoch;
    return connected;
}

void JackBackend::send(const unsigned char* bytes, std::size_t size)
{
    // RtMidi waits for room in its buffer without bound; with the server
    // gone that room never comes, so check first.
    if (!m_out || m_target.empty())
        throw MidiOutputError("Aucun port JACK n'est ouvert.");
    if (!m_watch->serverAlive() || m_outGeneration != m_watch->generation())
        throw MidiOutputError("Le serveur JACK s'est arrêté.");
    if (!stillConnected())
        throw MidiOutputError("Le port JACK « " + m_target + " » a disparu.");
    m_out->sendMessage(bytes, size);
}
