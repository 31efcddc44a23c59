/*
 * Sends MIDI messages to a named ALSA port through an RtMidiOut that is created on demand. Listing
 * and opening go through available(), which makes the client at most once and spaces out failed
 * attempts; send() needs a port opened before. RtMidi reports errors to a callback, which stores
 * them in m_lastError and m_failed, and open() and send() turn them into MidiOutputError.
 */
#include "midi_out/alsa_backend.h"

#include "midi_out/midi_output_error.h"

#include <rtmidi/RtMidi.h>

#include <unistd.h>

namespace {

constexpr const char* kClientName = "Tessaline";
constexpr const char* kPortName = "out";
constexpr const char* kSequencerDevice = "/dev/snd/seq";
constexpr auto kRetryInterval = std::chrono::seconds(2);

}  // namespace

AlsaBackend::AlsaBackend() = default;
AlsaBackend::~AlsaBackend() = default;

bool AlsaBackend::available()
{
    if (m_out)
        return true;
    const auto now = std::chrono::steady_clock::now();
    if (now < m_nextTry)
        return false;
    // Set before the attempt, so that each failure below also waits: after one at 10 s, calls
    // return false until 12 s without touching the device.
    m_nextTry = now + kRetryInterval;
    // Without the sequencer's device RtMidi would complain on stderr before
    // failing; a machine without one is normal.
    if (::access(kSequencerDevice, R_OK | W_OK) != 0)
        return false;
    try {
        m_out = std::make_unique<RtMidiOut>(RtMidi::LINUX_ALSA, kClientName);
    } catch (const RtMidiError&) {
        return false;  // no sequencer on this machine
    }
    // With a callback set, RtMidi calls it instead of throwing, so a failure shows only in
    // m_failed. The callback keeps a raw pointer to this object, which owns m_out and so outlives
    // it.
    m_out->setErrorCallback(
        [](RtMidiError::Type, const std::string& text, void* self) {
            auto* backend = static_cast<AlsaBackend*>(self);
            backend->m_lastError = text;
            backend->m_failed = true;
        },
        this);
    return true;
}

std::vector<std::string> AlsaBackend::portNames()
{
    std::vector<std::string> names;
    if (!available())
        return names;
    const unsigned count = m_out->getPortCount();
    for (unsigned i = 0; i < count; ++i)
        names.push_back(m_out->getPortName(i));
    return names;
}

void AlsaBackend::open(const std::string& name)
{
    if (!available())
        throw MidiOutputError("Le séquenceur ALSA n'est pas disponible.");
    if (m_out->isPortOpen())
        m_out->closePort();
    const unsigned count = m_out->getPortCount();
    for (unsigned i = 0; i < count; ++i) {
        // Ports are matched by name because their indexes shift as ports come and go; of two with
        // the same name, the first is opened.
        if (m_out->getPortName(i) != name)
            continue;
        m_failed = false;
        m_out->openPort(i, kPortName);
        if (m_failed || !m_out->isPortOpen())
            throw MidiOutputError("Impossible d'ouvrir le port ALSA « " + name + " » : " +
                                  m_lastError);
        return;
    }
    throw MidiOutputError("Le port ALSA « " + name + " » n'existe plus.");
}

void AlsaBackend::close() noexcept
{
    if (m_out && m_out->isPortOpen())
        m_out->closePort();
}

bool AlsaBackend::isOpen()
{
    return m_out && m_out->isPortOpen();
}

void AlsaBackend::send(const unsigned char* bytes, std::size_t size)
{
    if (!isOpen())
        throw MidiOutputError("Aucun port ALSA n'est ouvert.");
    // Cleared first, so that an error left by an earlier call is not taken for this one's.
    m_failed = false;
    m_out->sendMessage(bytes, size);
    if (m_failed)
        throw MidiOutputError("Envoi ALSA impossible : " + m_lastError);
}
