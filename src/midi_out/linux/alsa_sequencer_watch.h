#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

typedef struct _snd_seq snd_seq_t;

// The ALSA sequencer's writable ports, kept by the sequencer's own
// announcements (the System client's Announce port: clients and ports
// starting, leaving, changing): the list is read once at start and again
// only after an announcement, never per message. Shared by every ALSA
// output of the program; the program's own clients are never listed.
class AlsaSequencerWatch {
public:
    struct Port {
        int client = 0;
        int port = 0;
        std::string name;  // "client name:port name", as aconnect -l pairs them
    };

    // The one watch; null where the machine has no sequencer.
    static std::shared_ptr<AlsaSequencerWatch> instance();
    ~AlsaSequencerWatch();

    AlsaSequencerWatch(const AlsaSequencerWatch&) = delete;
    AlsaSequencerWatch& operator=(const AlsaSequencerWatch&) = delete;

    std::vector<Port> ports();

    // How many times a port of this name has left: a port that went and
    // came back under the same name is a new port, not the one opened.
    std::uint64_t departures(const std::string& name);

    // Changes whenever ports come or go.
    std::uint64_t epoch() const { return m_epoch.load(); }

    // Clients of this program, never listed.
    void addOwnClient(int client);

private:
    explicit AlsaSequencerWatch(snd_seq_t* seq, int port);
    void run();
    void readAnnouncements();
    void refreshLocked();

    snd_seq_t* m_seq;
    int m_port;
    std::mutex m_mutex;
    std::vector<Port> m_ports;
    std::map<std::string, std::uint64_t> m_departures;
    std::vector<int> m_ownClients;
    bool m_dirty = true;
    std::atomic<std::uint64_t> m_epoch{0};
    std::atomic<bool> m_stop{false};
    int m_wakeFds[2] = {-1, -1};
    std::thread m_thread;
};
