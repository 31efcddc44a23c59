#pragma once

#include "midi_out/port_backend.h"
#include "midi_out/windows/winmm_calls.h"

#include <cstdint>
#include <string>
#include <vector>

// MIDI out through Windows' multimedia API (winmm): either the MIDI mapper,
// the system's default device, which leads to its own General MIDI
// synthesizer unless the player chose another, or the devices
// midiOutGetNumDevs counts, by the names midiOutGetDevCaps gives them (made
// unique: a second "USB MIDI" is "USB MIDI (2)"). The list is read afresh
// each time: it is short, and the system tells no change. The device stays
// open between messages; a message the open handle refuses is sent once
// more on the device opened again by name, so that one unplugged and
// plugged back plays on.
class WinMmBackend : public PortBackend {
public:
    enum class Kind { Mapper, Devices };

    // The mapper's name where Windows gives none (Wine, with no device).
    static constexpr const char* kMapperName = "Sortie MIDI par défaut de Windows";

    explicit WinMmBackend(Kind kind, WinMmCalls calls = WinMmCalls::system())
        : m_kind(kind), m_calls(std::move(calls))
    {
    }
    ~WinMmBackend() override;

    std::string family() const override { return "Windows"; }
    std::vector<std::string> portNames() noexcept override;
    void open(const std::string& name) override;
    void close() noexcept override;
    bool isOpen() override { return m_handle != 0; }
    void send(const unsigned char* bytes, std::size_t size) override;

private:
    std::string errorText(MMRESULT result) const;
    std::string deviceName(UINT_PTR id) const;
    std::vector<std::string> deviceNames() const;

    Kind m_kind;
    WinMmCalls m_calls;
    std::uintptr_t m_handle = 0;  // HMIDIOUT
    std::string m_name;
};
