#pragma once

#include "midi_out/midi_output_error.h"
#include "midi_out/port_backend.h"

#include <cstdint>
#include <string>
#include <vector>

// A family of ports that exist only in memory. It records what the output
// does to it, and can be told to fail.
class RecordingPort : public PortBackend {
public:
    struct Log {
        std::vector<std::string> events;                 // "open X", "close"
        std::vector<std::vector<std::uint8_t>> sent;     // every message, in order
    };

    RecordingPort(Log& log, std::vector<std::string> names, std::string family = "TEST")
        : names(std::move(names)), m_log(log), m_family(std::move(family))
    {
    }

    std::string family() const override { return m_family; }
    std::vector<std::string> portNames() noexcept override { return names; }
    void open(const std::string& name) override
    {
        m_log.events.push_back("open " + name);
        if (failOpen)
            throw MidiOutputError("open refused");
        m_open = name;
        broken = false;
    }
    void close() noexcept override
    {
        if (!m_open.empty())
            m_log.events.push_back("close " + m_open);
        m_open.clear();
    }
    bool isOpen() override { return !m_open.empty() && !broken; }
    void send(const unsigned char* bytes, std::size_t size) override
    {
        if (broken || m_open.empty())
            throw MidiOutputError("send refused");
        m_log.sent.emplace_back(bytes, bytes + size);
    }

    std::vector<std::string> names;
    bool failOpen = false;
    bool broken = false;  // as after a vanished port or a stopped server

private:
    Log& m_log;
    std::string m_family;
    std::string m_open;
};
