#pragma once

#include "midi_out/port_backend.h"

#include <chrono>
#include <memory>
#include <string>

class RtMidiOut;

// The writable ports of the ALSA sequencer, through RtMidi. Machines
// without a sequencer list nothing; the sequencer is looked for again now
// and then, never on every call.
class AlsaBackend : public PortBackend {
public:
    AlsaBackend();
    ~AlsaBackend() override;

    std::string family() const override { return "ALSA"; }
    std::vector<std::string> portNames() override;
    void open(const std::string& name) override;
    void close() noexcept override;
    bool isOpen() override;
    void send(const unsigned char* bytes, std::size_t size) override;

private:
    bool available();

    std::unique_ptr<RtMidiOut> m_out;
    std::chrono::steady_clock::time_point m_nextTry{};
    std::string m_lastError;
    bool m_failed = false;  // an error was reported since the last check
};
