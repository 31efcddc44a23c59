#pragma once

#include <cstddef>
#include <memory>
#include <string>

class JackClient;

// Our JACK client "Tessaline" and its MIDI output port "out", registered
// for the client's whole life; opening and releasing a device connect and
// disconnect it. Messages pass through a lock-free queue of whole messages
// to the process callback, which hands them to the port in order, carrying
// over to the next period whatever one period's buffer cannot hold.
//
// A connection takes effect only from a period that begins after the server
// made it, so a message sent right after connecting never goes out in an
// earlier one; and a release disconnects only once every message sent has
// been handed to the port. Either way nothing sent is lost. A release that
// cannot wait for that (a server that stopped running periods) discards
// what is left, so that no stray Note On reaches the next port connected.
class JackMidiClient {
public:
    // Throws MidiOutputError when the server refuses the client.
    static std::unique_ptr<JackMidiClient> open();
    ~JackMidiClient();

    JackMidiClient(const JackMidiClient&) = delete;
    JackMidiClient& operator=(const JackMidiClient&) = delete;

    // False once its server has died (or shut a client of ours out): it is
    // of no further use.
    bool alive() const;

    // Connects the port to `port`, or makes sure it still is (a port that
    // went and came back under the same name is a new port, which no earlier
    // connection reaches). True when it made a new connection, false when
    // the port was connected already. Throws MidiOutputError when the port
    // is gone or the server refuses.
    bool connectTo(const std::string& port);
    // Whether the port is connected to `port` now; false once the server is
    // gone.
    bool isConnectedTo(const std::string& port) const;
    // Waits (bounded) for the messages sent to leave, then disconnects.
    void disconnectFrom(const std::string& port) noexcept;
    // False when the server took none of the queue for a whole second.
    bool send(const unsigned char* bytes, std::size_t size);

private:
    struct State;

    JackMidiClient() = default;
    static int onProcess(unsigned frames, void* state);

    std::shared_ptr<State> m_state;  // what the process callback reads
    std::unique_ptr<JackClient> m_client;
};
