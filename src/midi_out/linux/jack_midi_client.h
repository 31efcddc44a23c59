#pragma once

#include <jack/ringbuffer.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

typedef struct _jack_client jack_client_t;
typedef struct _jack_port jack_port_t;

// Our JACK client "Tessaline" and its MIDI output port "out", registered
// for the client's whole life; opening and releasing a device connect and
// disconnect it. Messages pass through a lock-free buffer to the process
// callback, which hands them to the port in order, carrying over to the
// next period whatever one period's buffer cannot hold.
//
// A connection takes effect only from a period that begins after the server
// made it, so a message sent right after connecting never goes out in an
// earlier one; and a release disconnects only once every message sent has
// been handed to the port. Either way nothing sent is lost.
class JackMidiClient {
public:
    // Throws MidiOutputError when the server refuses the client.
    static std::unique_ptr<JackMidiClient> open();
    ~JackMidiClient();

    JackMidiClient(const JackMidiClient&) = delete;
    JackMidiClient& operator=(const JackMidiClient&) = delete;

    // Throws MidiOutputError when the port is gone or the server refuses
    // the connection.
    void connectTo(const std::string& port);
    // Waits (bounded) for the messages sent to leave, then disconnects.
    void disconnectFrom(const std::string& port) noexcept;
    // False when the server took none of the buffer for a whole second.
    bool send(const unsigned char* bytes, std::size_t size);

    // Set once the server has shut the client out; such a client is never
    // closed (see the destructor).
    bool gone() const { return m_gone.load(); }
    // For a client whose server is known dead before it told us so.
    void abandon() { m_gone = true; }

private:
    JackMidiClient() = default;
    static int onProcess(unsigned frames, void* self);
    static void onShutdown(int code, const char* reason, void* self);

    jack_client_t* m_client = nullptr;
    jack_port_t* m_port = nullptr;
    jack_ringbuffer_t* m_buffer = nullptr;
    std::atomic<bool> m_gone{false};
    std::atomic<std::uint64_t> m_periods{0};    // process callbacks run so far
    std::atomic<std::uint64_t> m_heldUntil{0};  // no message leaves before this period
    // The start (in frames) of the last period whose callback is over.
    std::atomic<std::uint32_t> m_finishedPeriodStart{0};
};
