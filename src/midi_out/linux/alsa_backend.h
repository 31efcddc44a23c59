#pragma once

#include "midi_out/port_backend.h"

#include <cstdint>
#include <memory>
#include <string>

class AlsaSequencerWatch;
typedef struct _snd_seq snd_seq_t;
typedef struct snd_midi_event snd_midi_event_t;

// The writable ports of the ALSA sequencer (hardware synthesizers, USB MIDI
// interfaces, software instruments), as the sequencer announces them.
// Machines without a sequencer list nothing. Messages go straight to the
// chosen port from a client of our own, "Tessaline"; a port unplugged (or
// one that left and came back) fails the next send instead of swallowing it.
class AlsaBackend : public PortBackend {
public:
    AlsaBackend();
    ~AlsaBackend() override;

    std::string family() const override { return "ALSA"; }
    std::vector<std::string> portNames() noexcept override;
    std::optional<std::uint64_t> listVersion() override;
    void open(const std::string& name) override;
    void close() noexcept override;
    bool isOpen() override;
    void send(const unsigned char* bytes, std::size_t size) override;

private:
    bool stillThere();

    std::shared_ptr<AlsaSequencerWatch> m_watch;
    snd_seq_t* m_seq = nullptr;
    int m_port = -1;
    snd_midi_event_t* m_encoder = nullptr;

    std::string m_target;  // empty: nothing open
    int m_client = -1;
    int m_targetPort = -1;
    std::uint64_t m_departures = 0;
    std::uint64_t m_verifiedEpoch = 0;
};
