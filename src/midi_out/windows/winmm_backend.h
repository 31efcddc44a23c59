#pragma once

#include "midi_out/port_backend.h"
#include "midi_out/windows/winmm_calls.h"

#include <cstdint>
#include <string>
#include <vector>

// MIDI out through Windows' multimedia API (winmm): either the MIDI mapper,
// the system's default device, which leads to its own General MIDI
// synthesizer unless the player chose another, or the devices
// midiOutGetNumDevs counts, by the names midiOutGetDevCaps gives them.
//
// Devices of one name are told apart by their device interface (the
// system's name for the device itself, which its place among winmm's ids is
// not: a device plugged in ahead, or one plugged back, changes those): each
// is marked with a short tag drawn from it, "USB MIDI [3fa9]". Where the
// system gives no interface (Wine, an old driver), a second of the name is
// numbered by its place, "USB MIDI (2)", as nothing better is known.
//
// The list is read afresh each time: it is short, and the system tells no
// change. The device stays open between messages; a message the open handle
// refuses is taken as a device unplugged and plugged back: the same device,
// found again by its interface (or by its name, where that name is no
// other device's), is opened afresh and the send reports the new
// connection, so that the receiver is told what it must hear before the
// message. A device of a name shared without interfaces is never reopened
// behind the player's back: which of the two it is cannot be known.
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
    bool send(const unsigned char* bytes, std::size_t size) override;
    bool isNamed(const std::string& listed, const std::string& stored) override;

private:
    struct Device {
        UINT id = 0;
        std::string name;       // as the system gives it
        std::wstring path;      // its device interface; empty where none is given
        std::string shown;      // unique in the list
        bool byPlace = false;   // its name is shared and it has no interface
    };

    std::string errorText(MMRESULT result) const;
    std::string deviceName(UINT_PTR id) const;
    std::wstring interfacePath(UINT id) const;
    std::vector<Device> devices() const;
    void openId(UINT id, const std::string& shown);
    bool reopen();

    Kind m_kind;
    WinMmCalls m_calls;
    std::uintptr_t m_handle = 0;  // HMIDIOUT
    Device m_device;              // the one opened (its id as it was then)
    bool m_fresh = false;         // opened again by send(), nothing sent since
};
