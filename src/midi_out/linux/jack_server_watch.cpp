#include "midi_out/linux/jack_server_watch.h"

#include <jack/jack.h>
#include <jack/types.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace {

constexpr auto kRetryInterval = std::chrono::milliseconds(500);

// libjack reports every failed connection attempt on stderr; with no server
// running that would be one complaint per retry.
void quiet(const char*) {}

}  // namespace

std::shared_ptr<JackServerWatch> JackServerWatch::instance()
{
    static std::mutex guard;
    static std::weak_ptr<JackServerWatch> shared;
    std::lock_guard lock(guard);
    auto watch = shared.lock();
    if (!watch) {
        watch.reset(new JackServerWatch());
        shared = watch;
    }
    return watch;
}

// Whether a JACK server may be there to connect to. libjack's own database
// complains on stderr at every attempt when no server has ever run, past
// any error function, so a server's socket is looked for first (JACK 2
// keeps it in /dev/shm). PipeWire's libjack has no such socket and no such
// complaint: there, always try.
bool JackServerWatch::serverMayRun()
{
    const char* version = jack_get_version_string();
    if (version && std::strstr(version, "PipeWire"))
        return true;
    const char* named = std::getenv("JACK_DEFAULT_SERVER");
    const std::string server = named && *named ? named : "default";
    const std::string socket =
        "/dev/shm/jack_" + server + "_" + std::to_string(::getuid()) + "_0";
    return ::access(socket.c_str(), F_OK) == 0;
}

JackServerWatch::JackServerWatch()
{
    jack_set_error_function(quiet);
    jack_set_info_function(quiet);
    // The first attempt runs on the thread, while the program goes on
    // starting; the first question waits for it, so that a server already
    // running is in the very first device list (the stored choice is
    // checked against it at start-up).
    m_thread = std::thread([this] { run(); });
}

void JackServerWatch::waitForFirstAttempt()
{
    if (m_firstAttemptDone.load())
        return;
    std::unique_lock lock(m_mutex);
    m_wake.wait(lock, [this] { return m_firstAttemptDone.load(); });
}

JackServerWatch::~JackServerWatch()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
    if (m_client && !m_gone)
        jack_client_close(m_client);
    else if (m_client)
        setAside(m_client);
}

void JackServerWatch::setAside(jack_client_t* dead)
{
    // Closing a client whose server died makes libjack tear down shared
    // state that the program's other dead clients still point into; it has crashed
    // and hung there. A dead client costs a few hundred bytes: keep it.
    static auto* graveyard = new std::vector<jack_client_t*>();
    graveyard->push_back(dead);
}

void JackServerWatch::run()
{
    // Listing a server's ports first touches all of its shared port table;
    // at start-up that work yields to the window's.
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 10);
    std::unique_lock lock(m_mutex);
    connect(lock);
    m_firstAttemptDone = true;
    m_wake.notify_all();
    while (!m_stop) {
        if (m_client && m_gone) {
            setAside(m_client);
            m_client = nullptr;
            m_connected = false;
            continue;
        }
        if (!m_client)
            connect(lock);
        // Connected, it sleeps until the server goes (no wake-up at rest);
        // with no server, it looks again every half second.
        if (m_client)
            m_wake.wait(lock, [this] { return m_stop || m_gone.load(); });
        else
            m_wake.wait_for(lock, kRetryInterval, [this] { return m_stop; });
    }
}

void JackServerWatch::connect(std::unique_lock<std::mutex>& lock)
{
    if (!serverMayRun())
        return;
    lock.unlock();
    jack_status_t status{};
    jack_client_t* client = jack_client_open("Tessaline-watch", JackNoStartServer, &status);
    m_notifying = client;
    if (client) {
        jack_on_info_shutdown(
            client,
            [](jack_status_t code, const char* reason, void* self) {
                onShutdown(static_cast<int>(code), reason, self);
            },
            this);
        jack_set_port_registration_callback(
            client,
            [](jack_port_id_t port, int registered, void* self) {
                onPortRegistration(port, registered, self);
            },
            this);
        jack_set_client_registration_callback(client, onClientRegistration, this);

        if (jack_activate(client) != 0) {
            jack_client_close(client);
            client = nullptr;
        }
    }
    lock.lock();
    if (client) {
        m_client = client;
        m_gone = false;
        m_dirty = true;
        m_connected = true;
        ++m_generation;
        ++m_graphEpoch;
        m_wake.notify_all();
    }
}

void JackServerWatch::onShutdown(int, const char*, void* self)
{
    auto* watch = static_cast<JackServerWatch*>(self);
    watch->m_gone = true;
    ++watch->m_graphEpoch;  // its ports are gone with it
    // Through the mutex: the watch, between its look at m_gone and its
    // sleep, would otherwise miss this and sleep on with no server.
    { std::lock_guard lock(watch->m_mutex); }
    watch->m_wake.notify_all();
}

void JackServerWatch::onPortRegistration(std::uint32_t port, int registered, void* self)
{
    auto* watch = static_cast<JackServerWatch*>(self);
    if (!registered) {
        // The port is still there to be named while its departure is told.
        if (jack_port_t* handle = jack_port_by_id(watch->m_notifying, port)) {
            std::lock_guard lock(watch->m_departureMutex);
            ++watch->m_departures[jack_port_name(handle)];
        }
    }
    watch->m_dirty = true;
    ++watch->m_graphEpoch;
}

void JackServerWatch::onClientRegistration(const char*, int, void* self)
{
    auto* watch = static_cast<JackServerWatch*>(self);
    watch->m_dirty = true;
    ++watch->m_graphEpoch;
}

std::vector<std::string> JackServerWatch::midiInputs()
{
    waitForFirstAttempt();
    std::lock_guard lock(m_mutex);
    refreshLocked();
    return m_ports;
}

bool JackServerWatch::hasMidiInput(const std::string& port)
{
    waitForFirstAttempt();
    std::lock_guard lock(m_mutex);
    refreshLocked();
    return std::find(m_ports.begin(), m_ports.end(), port) != m_ports.end();
}

void JackServerWatch::refreshLocked()
{
    if (!m_client || m_gone) {
        m_ports.clear();
        return;
    }
    if (m_dirty.exchange(false)) {
        m_ports.clear();
        if (const char** names =
                jack_get_ports(m_client, nullptr, JACK_DEFAULT_MIDI_TYPE, JackPortIsInput)) {
            for (const char** name = names; *name; ++name)
                m_ports.emplace_back(*name);
            jack_free(names);
        }
    }
}

std::uint64_t JackServerWatch::departures(const std::string& port)
{
    std::lock_guard lock(m_departureMutex);
    const auto it = m_departures.find(port);
    return it == m_departures.end() ? 0 : it->second;
}
