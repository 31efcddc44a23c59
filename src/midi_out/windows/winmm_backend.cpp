#include "midi_out/windows/winmm_backend.h"

#include "midi_out/midi_output_error.h"

#include <mmddk.h>

#include <algorithm>
#include <cstdio>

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

// Device interface names are compared without regard to case, as Windows
// does.
std::wstring folded(std::wstring path)
{
    for (wchar_t& c : path)
        if (c >= L'A' && c <= L'Z')
            c = static_cast<wchar_t>(c - L'A' + L'a');
    return path;
}

// A short tag that stays with the device interface: four hex digits of its
// FNV-1a hash.
std::string tagOf(const std::wstring& path)
{
    std::uint32_t hash = 2166136261u;
    for (wchar_t c : folded(path)) {
        hash ^= static_cast<std::uint16_t>(c);
        hash *= 16777619u;
    }
    char tag[8];
    std::snprintf(tag, sizeof tag, "%04x", static_cast<unsigned>((hash ^ (hash >> 16)) & 0xFFFF));
    return tag;
}

std::string marked(const std::string& name, const std::wstring& path)
{
    return name + " [" + tagOf(path) + "]";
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

// The device interface's name, which the system answers itself for
// midiOutMessage; empty where it has none (the size is then 0) or where the
// query is not answered (Wine passes it to its driver, which refuses it).
std::wstring WinMmBackend::interfacePath(UINT id) const
{
    if (!m_calls.message)
        return {};
    ULONG size = 0;  // in bytes, the terminator included
    if (m_calls.message(id, DRV_QUERYDEVICEINTERFACESIZE, reinterpret_cast<DWORD_PTR>(&size), 0) !=
            MMSYSERR_NOERROR ||
        size < 2 * sizeof(wchar_t))
        return {};
    std::wstring path(size / sizeof(wchar_t), L'\0');
    if (m_calls.message(id, DRV_QUERYDEVICEINTERFACE, reinterpret_cast<DWORD_PTR>(path.data()),
                        size) != MMSYSERR_NOERROR)
        return {};
    path.resize(std::wcslen(path.c_str()));
    return path;
}

// The devices by id, each with a name no other has in the list.
std::vector<WinMmBackend::Device> WinMmBackend::devices() const
{
    std::vector<Device> found;
    const UINT count = m_calls.numDevs();
    for (UINT id = 0; id < count; ++id) {
        std::string name = deviceName(id);
        if (name.empty())
            name = "Périphérique MIDI " + std::to_string(id + 1);
        found.push_back({id, std::move(name), {}, {}, false});
    }
    const auto shared = [&](const std::string& name, auto field) {
        return std::count_if(found.begin(), found.end(),
                             [&](const Device& d) { return d.*field == name; }) > 1;
    };
    for (Device& device : found) {
        device.shown = device.name;
        if (shared(device.name, &Device::name)) {
            device.path = interfacePath(device.id);
            if (!device.path.empty())
                device.shown = marked(device.name, device.path);
        }
    }
    // Left alike (no interface, or two of one tag): numbered by place.
    std::vector<std::string> taken;
    for (Device& device : found) {
        if (shared(device.shown, &Device::shown)) {
            device.byPlace = true;
            const std::string base = device.shown;
            for (int n = 2; std::find(taken.begin(), taken.end(), device.shown) != taken.end(); ++n)
                device.shown = base + " (" + std::to_string(n) + ")";
        }
        taken.push_back(device.shown);
    }
    return found;
}

WinMmBackend::~WinMmBackend()
{
    close();
}

std::vector<std::string> WinMmBackend::portNames() noexcept
{
    if (m_kind == Kind::Mapper) {
        const std::string name = deviceName(MIDI_MAPPER);
        return {name.empty() ? kMapperName : name};
    }
    std::vector<std::string> names;
    for (Device& device : devices())
        names.push_back(std::move(device.shown));
    return names;
}

bool WinMmBackend::isNamed(const std::string& listed, const std::string& stored)
{
    if (m_kind == Kind::Mapper)
        return listed == stored;
    for (const Device& device : devices()) {
        if (device.shown != listed)
            continue;
        if (stored == device.shown || (!device.byPlace && stored == device.name))
            return true;
        // Marked when it was chosen beside a device of its name, perhaps
        // alone now: the same interface.
        const std::wstring path = device.path.empty() ? interfacePath(device.id) : device.path;
        return !path.empty() && stored == marked(device.name, path);
    }
    return false;
}

void WinMmBackend::open(const std::string& name)
{
    close();
    if (m_kind == Kind::Mapper) {
        openId(MIDI_MAPPER, name);
        return;
    }
    const std::vector<Device> list = devices();
    const auto found = std::find_if(list.begin(), list.end(),
                                    [&](const Device& d) { return d.shown == name; });
    if (found == list.end())
        throw MidiOutputError("Le périphérique MIDI « " + name + " » n'existe plus.");
    openId(found->id, name);
    m_device = *found;
    if (m_device.path.empty())
        m_device.path = interfacePath(found->id);
}

void WinMmBackend::openId(UINT id, const std::string& shown)
{
    HMIDIOUT handle = nullptr;
    if (const MMRESULT result = m_calls.open(&handle, id); result != MMSYSERR_NOERROR)
        throw MidiOutputError("Impossible d'ouvrir le périphérique MIDI « " + shown + " » : " +
                              errorText(result));
    m_handle = reinterpret_cast<std::uintptr_t>(handle);
    m_device = {id, shown, {}, shown, false};
    m_fresh = false;
}

void WinMmBackend::close() noexcept
{
    if (!m_handle)
        return;
    // Closing does not silence the device; the output has sent the Note
    // Offs of what sounded there before it lets the device go.
    m_calls.close(reinterpret_cast<HMIDIOUT>(m_handle));
    m_handle = 0;
}

// Opens the device of the dead handle again, wherever it is now; false when
// it cannot be told from another (a name shared without interfaces).
bool WinMmBackend::reopen()
{
    const Device was = m_device;
    close();
    if (m_kind == Kind::Mapper) {
        openId(MIDI_MAPPER, was.shown);
        return true;
    }
    if (was.byPlace)
        return false;
    const std::vector<Device> list = devices();
    std::vector<Device> same;
    for (const Device& device : list) {
        if (device.name != was.name)
            continue;
        const std::wstring path = device.path.empty() ? interfacePath(device.id) : device.path;
        if (was.path.empty() ? path.empty() : folded(path) == folded(was.path))
            same.push_back(device);
    }
    if (same.empty())
        throw MidiOutputError("Le périphérique MIDI « " + was.shown + " » n'existe plus.");
    if (same.size() > 1)
        return false;
    openId(same.front().id, was.shown);
    m_device = same.front();
    m_device.shown = was.shown;
    if (m_device.path.empty())
        m_device.path = was.path;
    return true;
}

bool WinMmBackend::send(const unsigned char* bytes, std::size_t size)
{
    if (!m_handle)
        throw MidiOutputError("Aucun périphérique MIDI n'est ouvert.");
    if (size == 0 || size > 3)
        throw MidiOutputError("Message MIDI invalide.");
    DWORD message = 0;
    for (std::size_t i = 0; i < size; ++i)
        message |= static_cast<DWORD>(bytes[i]) << (8 * i);
    const MMRESULT result = m_calls.shortMsg(reinterpret_cast<HMIDIOUT>(m_handle), message);
    if (result == MMSYSERR_NOERROR) {
        m_fresh = false;
        return true;
    }
    // A device unplugged and plugged back leaves our handle dead while the
    // device itself works again: it is opened afresh and the caller told
    // so; it sends again once the receiver has heard what it must. A handle
    // opened afresh that refuses too, or a device that cannot be told from
    // its twin, fails the send.
    const std::string name = m_device.shown;
    if (m_fresh || !reopen()) {
        close();
        throw MidiOutputError("Envoi impossible vers « " + name + " » : " + errorText(result));
    }
    m_fresh = true;
    return false;
}
