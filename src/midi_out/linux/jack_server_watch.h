#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

typedef struct _jack_client jack_client_t;

// Keeps one quiet JACK client of our own connected to the JACK server, when
// there is one, to learn that the server stopped (before a send waits on a
// buffer no one empties) and that ports came or went (so the list is
// re-read only after a change). A background thread
// reconnects when a server appears; it never starts one.
class JackServerWatch {
public:
    // One watch serves every JACK backend of the process.
    static std::shared_ptr<JackServerWatch> instance();

    ~JackServerWatch();

    // The MIDI input ports of the server, "client:port", in the server's
    // order; empty when no server is reachable.
    std::vector<std::string> midiInputs();

    // Whether `port` is among midiInputs(), without copying the list.
    bool hasMidiInput(const std::string& port);

    // How many times a port of this name has gone away: a port that went
    // and came back under the same name (a synthesizer restarted) is a new
    // port, which no earlier connection reaches.
    std::uint64_t departures(const std::string& port);

    // Changes whenever a port or a client comes or goes, so that a check
    // done at one value need not be done again until it changes.
    std::uint64_t graphEpoch()
    {
        waitForFirstAttempt();
        return m_graphEpoch.load();
    }

    // Changes each time a new connection to a server is made; 0 before any.
    std::uint64_t generation()
    {
        waitForFirstAttempt();
        return m_generation.load();
    }

    // A server is connected and has not stopped.
    bool serverAlive()
    {
        waitForFirstAttempt();
        return m_connected.load() && !m_gone.load();
    }

    // Whether a JACK server may be there to connect to, without asking it:
    // libjack complains on stderr at every attempt when none ever ran.
    static bool serverMayRun();

private:
    JackServerWatch();
    void waitForFirstAttempt();
    void run();
    void connect(std::unique_lock<std::mutex>& lock);  // one attempt; lock held on return
    void refreshLocked();
    static void setAside(jack_client_t* dead);
    static void onShutdown(int code, const char* reason, void* self);
    static void onPortRegistration(std::uint32_t port, int registered, void* self);
    static void onClientRegistration(const char* name, int registered, void* self);

    std::mutex m_mutex;
    std::condition_variable m_wake;
    jack_client_t* m_client = nullptr;  // guarded by m_mutex
    std::vector<std::string> m_ports;   // guarded by m_mutex
    std::atomic<bool> m_connected{false};
    std::atomic<bool> m_gone{false};
    std::atomic<bool> m_dirty{true};
    std::atomic<std::uint64_t> m_graphEpoch{0};
    std::atomic<jack_client_t*> m_notifying{nullptr};  // the client the callbacks belong to
    std::mutex m_departureMutex;
    std::map<std::string, std::uint64_t> m_departures;  // guarded by m_departureMutex
    std::atomic<std::uint64_t> m_generation{0};
    std::atomic<bool> m_firstAttemptDone{false};
    bool m_stop = false;  // guarded by m_mutex
    std::thread m_thread;
};
