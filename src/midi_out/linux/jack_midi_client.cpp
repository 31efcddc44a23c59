#include "midi_out/linux/jack_midi_client.h"

#include "midi_out/midi_output_error.h"

#include <jack/jack.h>
#include <jack/midiport.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>
#include <vector>

namespace {

constexpr const char* kClientName = "Tessaline";
constexpr const char* kPortName = "out";
// Room for a whole all-notes-off burst (2048 messages of 1 + 3 bytes) twice.
constexpr std::size_t kBufferBytes = 16 * 1024;
constexpr std::size_t kLongestMessage = 3;
// A server that runs no period for this long has stalled; the caller is
// told rather than kept waiting.
constexpr auto kPeriodBound = std::chrono::seconds(1);

// Polls `done` until it holds, the client is shut out, or the bound
// passes. Only releases and a full buffer wait here, never a key's message
// on a running server.
template <typename Done>
bool waitFor(const std::atomic<bool>& gone, Done done)
{
    const auto deadline = std::chrono::steady_clock::now() + kPeriodBound;
    while (!done()) {
        if (gone.load() || std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

// Closing a client whose server died makes libjack tear down shared state
// it no longer owns; it has crashed and hung there. A dead client costs a
// few hundred bytes, and its buffer 16 kB: keep them (its callback may
// still be under way on the buffer as the server goes).
void setAside(jack_client_t* dead, jack_ringbuffer_t* buffer)
{
    static auto* graveyard = new std::vector<std::pair<jack_client_t*, jack_ringbuffer_t*>>();
    graveyard->emplace_back(dead, buffer);
}

}  // namespace

std::unique_ptr<JackMidiClient> JackMidiClient::open()
{
    std::unique_ptr<JackMidiClient> client(new JackMidiClient());
    jack_status_t status{};
    client->m_client = jack_client_open(kClientName, JackNoStartServer, &status);
    if (!client->m_client)
        throw MidiOutputError("Le serveur JACK refuse la connexion.");
    client->m_buffer = jack_ringbuffer_create(kBufferBytes);
    client->m_port = jack_port_register(client->m_client, kPortName, JACK_DEFAULT_MIDI_TYPE,
                                        JackPortIsOutput, 0);
    jack_set_process_callback(
        client->m_client, [](jack_nframes_t frames, void* self) { return onProcess(frames, self); },
        client.get());
    jack_on_info_shutdown(
        client->m_client,
        [](jack_status_t code, const char* reason, void* self) {
            onShutdown(static_cast<int>(code), reason, self);
        },
        client.get());
    if (!client->m_buffer || !client->m_port || jack_activate(client->m_client) != 0)
        throw MidiOutputError("Le serveur JACK refuse le port de sortie de Tessaline.");
    return client;
}

JackMidiClient::~JackMidiClient()
{
    if (m_client && m_gone) {
        setAside(m_client, m_buffer);
        return;
    }
    if (m_client)
        jack_client_close(m_client);
    if (m_buffer)
        jack_ringbuffer_free(m_buffer);
}

void JackMidiClient::connectTo(const std::string& port)
{
    if (!jack_port_by_name(m_client, port.c_str()))
        throw MidiOutputError("Le port JACK « " + port + " » n'existe plus.");
    const int failed = jack_connect(m_client, jack_port_name(m_port), port.c_str());
    if (failed && failed != EEXIST)
        throw MidiOutputError("Impossible de se connecter au port JACK « " + port + " ».");
    // A period that began before the server connected us runs without the
    // connection. Once this period's callback is over, the next begins
    // after now: nothing to hold. Otherwise (it is still to come, or under
    // way, or a period began as we looked) the period under way may be such
    // a one, so its callback sends nothing and the next one does.
    const std::uint32_t finished = m_finishedPeriodStart.load();
    const bool over = finished == jack_last_frame_time(m_client);
    m_heldUntil.store(m_periods.load() + (over ? 1 : 2));
}

void JackMidiClient::disconnectFrom(const std::string& port) noexcept
{
    // Handed to the port, a message goes out in that period, before the
    // disconnection takes effect at a period's start.
    waitFor(m_gone, [this] { return jack_ringbuffer_read_space(m_buffer) == 0; });
    if (!m_gone)
        jack_disconnect(m_client, jack_port_name(m_port), port.c_str());
}

bool JackMidiClient::send(const unsigned char* bytes, std::size_t size)
{
    if (size == 0 || size > kLongestMessage)
        return false;
    unsigned char record[1 + kLongestMessage] = {static_cast<unsigned char>(size)};
    std::copy(bytes, bytes + size, record + 1);
    if (jack_ringbuffer_write_space(m_buffer) < 1 + size &&
        !waitFor(m_gone, [&] { return jack_ringbuffer_write_space(m_buffer) >= 1 + size; }))
        return false;
    // One write: the callback sees the whole record or none of it.
    jack_ringbuffer_write(m_buffer, reinterpret_cast<const char*>(record), 1 + size);
    return true;
}

int JackMidiClient::onProcess(unsigned frames, void* self)
{
    auto* client = static_cast<JackMidiClient*>(self);
    const std::uint64_t period = client->m_periods.load(std::memory_order_relaxed) + 1;
    client->m_periods.store(period);
    void* port = jack_port_get_buffer(client->m_port, frames);
    jack_midi_clear_buffer(port);
    if (period >= client->m_heldUntil.load()) {
        jack_ringbuffer_t* buffer = client->m_buffer;
        unsigned char size = 0;
        while (jack_ringbuffer_peek(buffer, reinterpret_cast<char*>(&size), 1) == 1) {
            jack_midi_data_t* event = jack_midi_event_reserve(port, 0, size);
            if (!event)
                break;  // this period's buffer is full: the rest go in the next
            jack_ringbuffer_read_advance(buffer, 1);
            jack_ringbuffer_read(buffer, reinterpret_cast<char*>(event), size);
        }
    }
    client->m_finishedPeriodStart.store(jack_last_frame_time(client->m_client));
    return 0;
}

void JackMidiClient::onShutdown(int, const char*, void* self)
{
    static_cast<JackMidiClient*>(self)->m_gone = true;
}
