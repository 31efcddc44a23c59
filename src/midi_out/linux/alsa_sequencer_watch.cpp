/*
 * Keeps a list of the sequencer's writable ports up to date from a background thread. The thread
 * sleeps in poll() until an announcement arrives, counts the ports that left, rereads the list and
 * then raises the epoch. Callers on other threads get copies of the list; m_mutex guards the list,
 * the departure counts, the own clients and m_dirty, while the epoch and the stop flag are atomic.
 */
#include "midi_out/linux/alsa_sequencer_watch.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <poll.h>
#include <unistd.h>

namespace {

constexpr const char* kSequencerDevice = "/dev/snd/seq";
// Both are required: one allows writing to the port, the other allows subscribing to it.
constexpr unsigned kWritable = SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE;

std::string trimmed(std::string text)
{
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

// libasound reports on stderr unless told otherwise; a failure here is
// already an answer (no sequencer, a port gone).
void quiet(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

// Only a weak reference is kept here, so the watch and its thread end with the last holder, and a
// later call starts a new one whose counts begin at 0. The lock keeps two simultaneous first calls
// from making two watches.
std::shared_ptr<AlsaSequencerWatch> AlsaSequencerWatch::instance()
{
    static std::mutex guard;
    static std::weak_ptr<AlsaSequencerWatch> shared;
    std::lock_guard lock(guard);
    if (auto watch = shared.lock())
        return watch;
    if (::access(kSequencerDevice, R_OK | W_OK) != 0)
        return nullptr;
    snd_lib_error_set_handler(quiet);
    snd_seq_t* seq = nullptr;
    // Non-blocking, so that the reading loop in readAnnouncements() ends when no event is left.
    if (snd_seq_open(&seq, "default", SND_SEQ_OPEN_INPUT, SND_SEQ_NONBLOCK) < 0)
        return nullptr;
    snd_seq_set_client_name(seq, "Tessaline-watch");
    // Writable so that announcements can be delivered to it, and marked NO_EXPORT so that other
    // programs' connection tools leave it alone.
    const int port = snd_seq_create_simple_port(
        seq, "announcements", SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_NO_EXPORT,
        SND_SEQ_PORT_TYPE_APPLICATION);
    if (port < 0 ||
        snd_seq_connect_from(seq, port, SND_SEQ_CLIENT_SYSTEM, SND_SEQ_PORT_SYSTEM_ANNOUNCE) < 0) {
        snd_seq_close(seq);
        return nullptr;
    }
    std::shared_ptr<AlsaSequencerWatch> watch(new AlsaSequencerWatch(seq, port));
    shared = watch;
    return watch;
}

AlsaSequencerWatch::AlsaSequencerWatch(snd_seq_t* seq, int port) : m_seq(seq), m_port(port)
{
    m_ownClients.push_back(snd_seq_client_id(seq));
    if (::pipe(m_wakeFds) != 0)
        m_wakeFds[0] = m_wakeFds[1] = -1;
    // Started last, because run() uses the wake pipe and the members set above.
    m_thread = std::thread([this] { run(); });
}

AlsaSequencerWatch::~AlsaSequencerWatch()
{
    // Set before the byte is written, so that the thread sees it when poll() wakes.
    m_stop = true;
    if (m_wakeFds[1] >= 0) {
        const char byte = 1;
        [[maybe_unused]] auto written = ::write(m_wakeFds[1], &byte, 1);
    }
    // The thread polls the pipe and the sequencer, so both are closed only after it has ended.
    m_thread.join();
    for (int fd : m_wakeFds)
        if (fd >= 0)
            ::close(fd);
    snd_seq_close(m_seq);
}

void AlsaSequencerWatch::addOwnClient(int client)
{
    std::lock_guard lock(m_mutex);
    m_ownClients.push_back(client);
    // The cached list may already hold this client; the next ports() call rereads it without it.
    m_dirty = true;
}

std::vector<AlsaSequencerWatch::Port> AlsaSequencerWatch::ports()
{
    std::lock_guard lock(m_mutex);
    refreshLocked();
    return m_ports;
}

std::uint64_t AlsaSequencerWatch::departures(const std::string& name)
{
    std::lock_guard lock(m_mutex);
    const auto it = m_departures.find(name);
    return it == m_departures.end() ? 0 : it->second;
}

// The caller must hold m_mutex. Does nothing while the cached list is current.
void AlsaSequencerWatch::refreshLocked()
{
    if (!m_dirty)
        return;
    m_dirty = false;
    m_ports.clear();
    snd_seq_client_info_t* client;
    snd_seq_port_info_t* port;
    snd_seq_client_info_alloca(&client);
    snd_seq_port_info_alloca(&port);
    // The queries return the next number above the one given, so -1 starts at the lowest client;
    // the same goes for the ports below.
    snd_seq_client_info_set_client(client, -1);
    while (snd_seq_query_next_client(m_seq, client) >= 0) {
        const int id = snd_seq_client_info_get_client(client);
        if (id == SND_SEQ_CLIENT_SYSTEM ||
            std::find(m_ownClients.begin(), m_ownClients.end(), id) != m_ownClients.end())
            continue;
        const std::string clientName = trimmed(snd_seq_client_info_get_name(client));
        snd_seq_port_info_set_client(port, id);
        snd_seq_port_info_set_port(port, -1);
        while (snd_seq_query_next_port(m_seq, port) >= 0) {
            const unsigned caps = snd_seq_port_info_get_capability(port);
            // Comparing with the whole mask demands both bits; a plain non-zero test would let
            // through a port that has just one.
            if ((caps & kWritable) != kWritable || (caps & SND_SEQ_PORT_CAP_NO_EXPORT))
                continue;
            m_ports.push_back({id, snd_seq_port_info_get_port(port),
                               clientName + ":" + trimmed(snd_seq_port_info_get_name(port))});
        }
    }
}

void AlsaSequencerWatch::run()
{
    const int count = snd_seq_poll_descriptors_count(m_seq, POLLIN);
    std::vector<pollfd> fds(static_cast<std::size_t>(count) + 1);
    snd_seq_poll_descriptors(m_seq, fds.data(), static_cast<unsigned>(count), POLLIN);
    // If the pipe could not be made its descriptor is -1, which poll() ignores; the 500 ms timeout
    // below then lets the loop notice m_stop.
    fds.back() = {m_wakeFds[0], POLLIN, 0};
    while (!m_stop) {
        if (::poll(fds.data(), fds.size(), m_wakeFds[0] >= 0 ? -1 : 500) < 0)
            continue;
        if (m_stop)
            break;
        readAnnouncements();
    }
}

void AlsaSequencerWatch::readAnnouncements()
{
    snd_seq_event_t* event = nullptr;
    bool changed = false;
    while (snd_seq_event_input(m_seq, &event) >= 0 && event) {
        std::lock_guard lock(m_mutex);
        switch (event->type) {
        case SND_SEQ_EVENT_PORT_EXIT:
        // A client's exit counts as a departure for each of its listed ports: if client 128 has
        // ports 0 and 1, both counts rise, while the exit of port 0 alone raises one.
        case SND_SEQ_EVENT_CLIENT_EXIT:
            // Named from the list as it was: the port is gone already.
            for (const Port& port : m_ports)
                if (port.client == event->data.addr.client &&
                    (event->type == SND_SEQ_EVENT_CLIENT_EXIT ||
                     port.port == event->data.addr.port))
                    ++m_departures[port.name];
            [[fallthrough]];
        case SND_SEQ_EVENT_PORT_START:
        case SND_SEQ_EVENT_PORT_CHANGE:
        case SND_SEQ_EVENT_CLIENT_START:
        case SND_SEQ_EVENT_CLIENT_CHANGE:
            m_dirty = true;
            changed = true;
            break;
        default:
            break;
        }
    }
    if (changed) {
        // The list the departures are named from must be the new one next.
        std::lock_guard lock(m_mutex);
        refreshLocked();
        // Raised after the counts and the list are updated, so whoever sees the new epoch also
        // finds the new state. A batch of several announcements raises it once.
        ++m_epoch;
    }
}
