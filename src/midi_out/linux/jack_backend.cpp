#include "midi_out/linux/jack_backend.h"

#include "midi_out/linux/jack_midi_client.h"
#include "midi_out/linux/jack_server_watch.h"
#include "midi_out/midi_output_error.h"

JackBackend::JackBackend() : m_watch(JackServerWatch::instance()) {}

JackBackend::~JackBackend()
{
    close();
    if (m_client && !clientAlive())
        m_client->abandon();
}

std::vector<std::string> JackBackend::portNames()
{
    return m_watch->midiInputs();
}

std::optional<std::uint64_t> JackBackend::listVersion()
{
    return m_watch->graphEpoch();
}

bool JackBackend::clientAlive()
{
    return m_client && !m_client->gone() && m_watch->serverAlive() &&
           m_clientGeneration == m_watch->generation();
}

void JackBackend::open(const std::string& name)
{
    if (!m_watch->serverAlive())
        throw MidiOutputError("Le serveur JACK ne fonctionne pas.");
    close();
    if (!clientAlive()) {
        if (m_client)
            m_client->abandon();
        m_client.reset();
        const std::uint64_t generation = m_watch->generation();
        m_client = JackMidiClient::open();
        m_clientGeneration = generation;
    }
    m_client->connectTo(name);
    m_target = name;
    m_targetDepartures = m_watch->departures(name);
    m_verifiedEpoch = m_watch->graphEpoch();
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
    if (m_target.empty())
        throw MidiOutputError("Aucun port JACK n'est ouvert.");
    if (!clientAlive())
        throw MidiOutputError("Le serveur JACK s'est arrêté.");
    if (!stillConnected())
        throw MidiOutputError("Le port JACK « " + m_target + " » a disparu.");
    if (!m_client->send(bytes, size))
        throw MidiOutputError("Le serveur JACK ne prend plus les messages.");
}
