#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// One family of MIDI destinations with at most one of them open at a time:
// on Linux the built-in synthesizer, the ALSA sequencer's ports or the JACK
// server's (midi_out/linux/), on Windows winmm's devices
// (midi_out/windows/).
// Implementations are called from the GUI thread only.
class PortBackend {
public:
    virtual ~PortBackend() = default;

    // Short tag shown before the names when several families list ports
    // ("ALSA", "JACK"); empty for the default device's family.
    virtual std::string family() const = 0;

    // The destinations that exist now: a family that is not available on
    // this machine simply lists nothing.
    virtual std::vector<std::string> portNames() noexcept = 0;

    // A number that changes whenever portNames() may have changed, so that
    // callers read the names again only then; nothing when the backend
    // cannot tell (read them every time).
    virtual std::optional<std::uint64_t> listVersion() { return std::nullopt; }

    // Opens the named destination, closing whatever was open. Throws
    // MidiOutputError when it cannot.
    virtual void open(const std::string& name) = 0;

    virtual void close() noexcept = 0;

    // Open, and as far as the backend can tell still able to deliver.
    virtual bool isOpen() = 0;

    // Hands one complete message over. Throws MidiOutputError when it cannot.
    virtual void send(const unsigned char* bytes, std::size_t size) = 0;
};
