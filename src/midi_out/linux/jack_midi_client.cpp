#include "midi_out/linux/jack_midi_client.h"

#include "base/midi_message_queue.h"
#include "jack/jack_client.h"
#include "midi_out/midi_output_error.h"

#include <jack/jack.h>
#include <jack/midiport.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>

namespace {

constexpr const char* kClientName = "Tessaline";
constexpr const char* kPortName = "out";
// A server that runs no period for this long has stalled; the caller is
// told rather than kept waiting.
constexpr auto kPeriodBound = std::chrono::seconds(1);

// Polls `done` until it holds, the client dies, or the bound passes. Only
// releases and a full queue wait here, never a key's message on a running
// server.
template <typename Done>
bool waitFor(const JackClient& client, Done done)
{
    const auto deadline = std::chrono::steady_clock::now() + kPeriodBound;
    while (!done()) {
        if (!client.alive() || std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

}  // namespace

struct JackMidiClient::State {
    jack_client_t* client = nullptr;
    jack_port_t* port = nullptr;
    MidiMessageQueue queue;
    std::atomic<std::uint64_t> periods{0};    // process callbacks run so far
    std::atomic<std::uint64_t> heldUntil{0};  // no message leaves before this period
    // The start (in frames) of the last period whose callback is over.
    std::atomic<std::uint32_t> finishedPeriodStart{0};
    // Messages numbered below this are dropped, not sent.
    std::atomic<std::uint64_t> discardBefore{0};
};

std::unique_ptr<JackMidiClient> JackMidiClient::open()
{
    std::unique_ptr<JackMidiClient> midi(new JackMidiClient());
    midi->m_state = std::make_shared<State>();
    State* state = midi->m_state.get();
    midi->m_client = JackClient::open(kClientName, midi->m_state, [state](jack_client_t* client) {
        state->client = client;
        state->port =
            jack_port_register(client, kPortName, JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
        return state->port && jack_set_process_callback(client, onProcess, state) == 0;
    });
    if (!midi->m_client)
        throw MidiOutputError("Le serveur JACK refuse la connexion.");
    return midi;
}

JackMidiClient::~JackMidiClient() = default;

bool JackMidiClient::alive() const
{
    return m_client->alive();
}

void JackMidiClient::connectTo(const std::string& port)
{
    enum Outcome { kConnected, kDead, kNoPort, kRefused };
    State& state = *m_state;
    const Outcome outcome = m_client->use(kDead, [&](jack_client_t* client) {
        if (!jack_port_by_name(client, port.c_str()))
            return kNoPort;
        const int failed = jack_connect(client, jack_port_name(state.port), port.c_str());
        if (failed == EEXIST)
            return kConnected;  // messages already reach it
        if (failed)
            return kRefused;
        // A period that began before the server connected us runs without
        // the connection. Once this period's callback is over, the next
        // begins after now: nothing to hold. Otherwise (it is still to come,
        // or under way, or a period began as we looked) the period under way
        // may be such a one, so its callback sends nothing and the next one
        // does.
        const bool over = state.finishedPeriodStart.load() == jack_last_frame_time(client);
        state.heldUntil.store(state.periods.load() + (over ? 1 : 2));
        return kConnected;
    });
    switch (outcome) {
    case kConnected: return;
    case kDead: throw MidiOutputError("Le serveur JACK s'est arrêté.");
    case kNoPort: throw MidiOutputError("Le port JACK « " + port + " » n'existe plus.");
    case kRefused:
        throw MidiOutputError("Impossible de se connecter au port JACK « " + port + " ».");
    }
}

void JackMidiClient::disconnectFrom(const std::string& port) noexcept
{
    // Handed to the port, a message goes out in that period, before the
    // disconnection takes effect at a period's start.
    State& state = *m_state;
    if (!waitFor(*m_client, [&] { return state.queue.taken() == state.queue.pushed(); }))
        state.discardBefore.store(state.queue.pushed());
    m_client->use(0, [&](jack_client_t* client) {
        return jack_disconnect(client, jack_port_name(state.port), port.c_str());
    });
}

bool JackMidiClient::send(const unsigned char* bytes, std::size_t size)
{
    if (size == 0 || size > MidiMessageQueue::kLongestMessage)
        return false;
    State& state = *m_state;
    return state.queue.push(bytes, size) ||
           waitFor(*m_client, [&] { return state.queue.push(bytes, size); });
}

int JackMidiClient::onProcess(unsigned frames, void* self)
{
    auto* state = static_cast<State*>(self);
    const std::uint64_t period = state->periods.load(std::memory_order_relaxed) + 1;
    state->periods.store(period);
    void* port = jack_port_get_buffer(state->port, frames);
    jack_midi_clear_buffer(port);
    if (period >= state->heldUntil.load()) {
        const std::uint64_t discardBefore = state->discardBefore.load();
        state->queue.drain([&](const MidiMessageQueue::Message& message) {
            if (state->queue.taken() < discardBefore)
                return true;
            jack_midi_data_t* event = jack_midi_event_reserve(port, 0, message.size);
            if (!event)
                return false;  // this period's buffer is full: the rest go in the next
            std::copy_n(message.bytes.begin(), message.size, event);
            return true;
        });
    }
    state->finishedPeriodStart.store(jack_last_frame_time(state->client));
    return 0;
}
