#include "midi_out/linux/jack_backend.h"

#include "midi_out/linux/jack_midi_client.h"
#include "midi_out/linux/jack_server_watch.h"
#include "midi_out/midi_output_error.h"

JackBackend::JackBackend() : m_watch(JackServerWatch::instance()) {}

JackBackend::~JackBackend()
{
    close();
}

std::vector<std::string> JackBackend::portNames() noexcept
{
    return m_watch->midiInputs();
}

std::optional<std::uint64_t> JackBackend::listVersion()
{
    return m_watch->graphEpoch();
}

bool JackBackend::clientAlive() const
{
    return m_client && m_client->alive();
}

void JackBackend::open(const std::string& name)
{
    if (!m_watch->serverAlive())
        throw MidiOutputError("Le serveur JACK ne fonctionne pas.");
    close();
    if (!clientAlive()) {
        m_client.reset();  // closed, or dropped if its server died
        m_client = JackMidiClient::open();
    }
    m_departures = m_watch->departures();
    m_verifiedEpoch = m_watch->graphEpoch();
    m_client->connectTo(name);
    m_target = name;
}

void JackBackend::close() noexcept
{
    if (!m_target.empty() && clientAlive())
        m_client->disconnectFrom(m_target);
    m_target.clear();
}

bool JackBackend::isOpen()
{
    if (m_target.empty() || !clientAlive())
        return false;
    return stillConnected();
}

bool JackBackend::stillConnected()
{
    // Checked again only after ports have come or gone.
    const std::uint64_t epoch = m_watch->graphEpoch();
    if (epoch == m_verifiedEpoch)
        return true;
    if (!m_watch->hasMidiInput(m_target))
        return false;
    // A port went somewhere since we connected: if it was ours, the port
    // of that name now is a new one, which the old connection does not
    // reach. Connecting again is harmless when it is the same port.
    const std::uint64_t departures = m_watch->departures();
    if (departures != m_departures) {
        try {
            m_client->connectTo(m_target);
        } catch (const MidiOutputError&) {
            return false;
        }
        m_departures = departures;
    }
    m_verifiedEpoch = epoch;
    return true;
}

void JackBackend::send(const unsigned char* bytes, std::size_t size)
{
    if (m_target.empty())
        throw MidiOutputError("Aucun port JACK n'est ouvert.");
    if (!clientAlive())
        throw MidiOutputError("Le serveur JACK s'est arrêté.");
    if (!stillConnected())
        throw MidiOutputError("Le port JACK « " + m_target + " » a disparu.");
    if (!m_client->send(bytes, size))
        throw MidiOutputError("Le serveur JACK ne prend plus les messages.");
}
