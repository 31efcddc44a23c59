#pragma once

#include "midi_out/port_backend.h"

#include <cstdint>
#include <memory>
#include <string>

class JackMidiClient;
class JackServerWatch;

// The MIDI input ports of the other JACK clients, reached through our own
// client (JackMidiClient). It never starts a JACK server; with none running
// the list is empty and a server that appears later is picked up.
class JackBackend : public PortBackend {
public:
    JackBackend();
    ~JackBackend() override;

    std::string family() const override { return "JACK"; }
    std::vector<std::string> portNames() noexcept override;
    std::optional<std::uint64_t> listVersion() override;
    void open(const std::string& name) override;
    void close() noexcept override;
    bool isOpen() override;
    void send(const unsigned char* bytes, std::size_t size) override;

private:
    bool clientAlive() const;
    bool stillConnected();

    std::shared_ptr<JackServerWatch> m_watch;
    std::unique_ptr<JackMidiClient> m_client;
    std::string m_target;
    std::uint64_t m_departures = 0;     // the watch's count when we last connected
    std::uint64_t m_verifiedEpoch = 0;  // the graph as we last found the target in it
};
