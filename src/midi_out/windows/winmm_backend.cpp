#include "midi_out/windows/winmm_backend.h"

#include "midi_out/midi_output_error.h"

#include <algorithm>

namespace {

std::string utf8(const wchar_t* text)
{
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1)
        return {};
    std::string result(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, result.data(), size, nullptr, nullptr);
    result.pop_back();  // the terminator
    return result;
}

}  // namespace

// What Windows says of `result`, in the system's language.
std::string WinMmBackend::errorText(MMRESULT result) const
{
    wchar_t text[MAXERRORLENGTH] = {};
    if (m_calls.getErrorText(result, text, MAXERRORLENGTH) != MMSYSERR_NOERROR || !text[0])
        return "erreur " + std::to_string(result);
    return utf8(text);
}

std::string WinMmBackend::deviceName(UINT_PTR id) const
{
    MIDIOUTCAPSW caps{};
    if (m_calls.getDevCaps(id, &caps, sizeof caps) != MMSYSERR_NOERROR)
        return {};
    return utf8(caps.szPname);
}

// The devices by id: names as Windows gives them, a second of the same name
// numbered, so that a name stored with the choice finds one device.
std::vector<std::string> WinMmBackend::deviceNames() const
{
    std::vector<std::string> names;
    const UINT count = m_calls.numDevs();
    for (UINT id = 0; id < count; ++id) {
        std::string name = deviceName(id);
        if (name.empty())
            name = "Périphérique MIDI " + std::to_string(id + 1);
        const std::string base = name;
        for (int n = 2; std::find(names.begin(), names.end(), name) != names.end(); ++n)
            name = base + " (" + std::to_string(n) + ")";
        names.push_back(std::move(name));
    }
    return names;
}

WinMmBackend::~WinMmBackend()
{
    close();
}

std::vector<std::string> WinMmBackend::portNames() noexcept
{
    if (m_kind == Kind::Devices)
        return deviceNames();
    const std::string name = deviceName(MIDI_MAPPER);
    return {name.empty() ? kMapperName : name};
}

void WinMmBackend::open(const std::string& name)
{
    close();
    UINT id = MIDI_MAPPER;
    if (m_kind == Kind::Devices) {
        const std::vector<std::string> names = deviceNames();
        const auto found = std::find(names.begin(), names.end(), name);
        if (found == names.end())
            throw MidiOutputError("Le périphérique MIDI « " + name + " » n'existe plus.");
        id = static_cast<UINT>(found - names.begin());
    }
    HMIDIOUT handle = nullptr;
    if (const MMRESULT result = m_calls.open(&handle, id);
        result != MMSYSERR_NOERROR)
        throw MidiOutputError("Impossible d'ouvrir le périphérique MIDI « " + name + " » : " +
                              errorText(result));
    m_handle = reinterpret_cast<std::uintptr_t>(handle);
    m_name = name;
}

void WinMmBackend::close() noexcept
{
    if (!m_handle)
        return;
    // Notes still sounding ring on: the next message opens the device again.
    m_calls.close(reinterpret_cast<HMIDIOUT>(m_handle));
    m_handle = 0;
}

void WinMmBackend::send(const unsigned char* bytes, std::size_t size)
{
    if (!m_handle)
        throw MidiOutputError("Aucun périphérique MIDI n'est ouvert.");
    if (size == 0 || size > 3)
        throw MidiOutputError("Message MIDI invalide.");
    DWORD message = 0;
    for (std::size_t i = 0; i < size; ++i)
        message |= static_cast<DWORD>(bytes[i]) << (8 * i);
    MMRESULT result = m_calls.shortMsg(reinterpret_cast<HMIDIOUT>(m_handle), message);
    if (result == MMSYSERR_NOERROR)
        return;
    // A device unplugged and plugged back leaves our handle dead while the
    // device itself works again: open it afresh by its name (whatever its
    // number is now) and send once more. A device still gone fails to open,
    // and says so.
    const std::string name = m_name;
    open(name);
    result = m_calls.shortMsg(reinterpret_cast<HMIDIOUT>(m_handle), message);
    if (result != MMSYSERR_NOERROR) {
        close();
        throw MidiOutputError("Envoi impossible vers « " + name + " » : " + errorText(result));
    }
}
