/*
 * Delivers MIDI messages to one ALSA sequencer port, chosen by name, from a client of its own. The
 * shared watch supplies the port list, and open() records the port's address together with the
 * watch's departure count and epoch. isOpen() and send() compare these through stillThere(), so a
 * port that has left is noticed before anything is sent to it. If the constructor finds no
 * sequencer, the list stays empty and open() throws.
 */
#include "midi_out/linux/alsa_backend.h"

#include "midi_out/linux/alsa_sequencer_watch.h"
#include "midi_out/midi_output_error.h"

#include <alsa/asoundlib.h>

#include <cstring>

namespace {

constexpr const char* kClientName = "Tessaline";
constexpr const char* kPortName = "out";

}  // namespace

AlsaBackend::AlsaBackend() : m_watch(AlsaSequencerWatch::instance())
{
    if (!m_watch)
        return;
    // Non-blocking: a full output pool is an error to report, not a wait.
    if (snd_seq_open(&m_seq, "default", SND_SEQ_OPEN_OUTPUT, SND_SEQ_NONBLOCK) < 0) {
        m_seq = nullptr;
        return;
    }
    snd_seq_set_client_name(m_seq, kClientName);
    // The two read capabilities let this port be the source of a subscription, which open() needs.
    m_port = snd_seq_create_simple_port(m_seq, kPortName,
                                        SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ,
                                        SND_SEQ_PORT_TYPE_MIDI_GENERIC |
                                            SND_SEQ_PORT_TYPE_APPLICATION);
    snd_midi_event_new(256, &m_encoder);
    m_watch->addOwnClient(snd_seq_client_id(m_seq));
}

AlsaBackend::~AlsaBackend()
{
    // Comes first because disconnecting still needs m_seq. Without a sequencer m_target is empty,
    // so close() returns before using the null handle.
    close();
    if (m_encoder)
        snd_midi_event_free(m_encoder);
    if (m_seq)
        snd_seq_close(m_seq);
}

std::vector<std::string> AlsaBackend::portNames() noexcept
{
    std::vector<std::string> names;
    if (m_watch && m_seq)
        for (const AlsaSequencerWatch::Port& port : m_watch->ports())
            names.push_back(port.name);
    return names;
}

std::optional<std::uint64_t> AlsaBackend::listVersion()
{
    if (m_watch && m_seq)
        return m_watch->epoch();
    return 0;  // nothing to list, ever
}

void AlsaBackend::open(const std::string& name)
{
    if (!m_watch || !m_seq || m_port < 0 || !m_encoder)
        throw MidiOutputError("Le séquenceur ALSA n'est pas disponible.");
    // The old port is released before the new one is looked up, so a failed open() leaves nothing
    // open.
    close();
    for (const AlsaSequencerWatch::Port& port : m_watch->ports()) {
        if (port.name != name)
            continue;
        // A subscription, so that patchbays show the connection.
        if (const int error = snd_seq_connect_to(m_seq, m_port, port.client, port.port); error < 0)
            throw MidiOutputError("Impossible d'ouvrir le port ALSA « " + name + " » : " +
                                  snd_strerror(error));
        // Set only once the subscription exists, since a non-empty m_target is what marks a port
        // as open. Listed names contain a colon, so they are never empty.
        m_target = name;
        m_client = port.client;
        m_targetPort = port.port;
        m_departures = m_watch->departures(name);
        m_verifiedEpoch = m_watch->epoch();
        snd_midi_event_reset_encode(m_encoder);
        return;
    }
    throw MidiOutputError("Le port ALSA « " + name + " » n'existe plus.");
}

void AlsaBackend::close() noexcept
{
    if (m_target.empty())
        return;
    snd_seq_disconnect_to(m_seq, m_port, m_client, m_targetPort);
    m_target.clear();
}

// Call only with m_target set: that implies an earlier open() succeeded, and so that m_watch is
// not null.
bool AlsaBackend::stillThere()
{
    // Checked again only after ports have come or gone.
    const std::uint64_t epoch = m_watch->epoch();
    if (epoch == m_verifiedEpoch)
        return true;
    bool listed = false;
    for (const AlsaSequencerWatch::Port& port : m_watch->ports())
        listed = listed || (port.client == m_client && port.port == m_targetPort &&
                            port.name == m_target);
    // Being listed is not enough. If the count was 0 at open() and the port is unplugged and
    // plugged in again, it may return with the same name and address, but the count is now 1 and
    // the old subscription is gone.
    const bool there = listed && m_watch->departures(m_target) == m_departures;
    // Keeps the epoch read before the list, so a change that arrives during this check triggers
    // another one on the next call.
    if (there)
        m_verifiedEpoch = epoch;
    return there;
}

bool AlsaBackend::isOpen()
{
    return !m_target.empty() && stillThere();
}

void AlsaBackend::send(const unsigned char* bytes, std::size_t size)
{
    if (m_target.empty())
        throw MidiOutputError("Aucun port ALSA n'est ouvert.");
    if (!stillThere())
        throw MidiOutputError("Le port ALSA « " + m_target + " » a disparu.");
    snd_seq_event_t event;
    snd_seq_ev_clear(&event);
    // Drops bytes left over from an incomplete message, which would otherwise be joined to this
    // one.
    snd_midi_event_reset_encode(m_encoder);
    // The bytes must form exactly one event. A three-byte Note On gives 3 and passes; two of them
    // in one call stop at 3 of 6 and are refused; a lone status byte is consumed but leaves the
    // type at NONE.
    if (snd_midi_event_encode(m_encoder, bytes, static_cast<long>(size), &event) !=
            static_cast<long>(size) ||
        event.type == SND_SEQ_EVENT_NONE)
        throw MidiOutputError("Message MIDI invalide.");
    snd_seq_ev_set_source(&event, m_port);
    snd_seq_ev_set_dest(&event, m_client, m_targetPort);
    // Bypasses the sequencer's queues, and the direct output below bypasses the library's buffer,
    // so no drain call is needed.
    snd_seq_ev_set_direct(&event);
    if (const int error = snd_seq_event_output_direct(m_seq, &event); error < 0)
        throw MidiOutputError("Envoi ALSA impossible vers « " + m_target + " » : " +
                              snd_strerror(error));
}
