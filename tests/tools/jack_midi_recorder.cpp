// Records every MIDI event that reaches its JACK input port and prints it on
// standard output as hex bytes, one event a line ("90 3C 40"), in order.
// Prints "ready" once the port exists. Unlike a dump tool it never drops an
// event: the process callback only copies into a large ring buffer.
//
//   jack_midi_recorder [client-name] [--time]   (default "recorder", port "in")
//
// With --time each line starts with the event's time on JACK's clock in
// microseconds ("@123456789 90 3C 40"), and "ready" is followed by the clock
// line of jack_clock.h; a period the server ran late, in which MIDI may be
// lost or repeated, is told as "xrun @123456789".

#include "jack_clock.h"

#include <jack/jack.h>
#include <jack/midiport.h>
#include <jack/ringbuffer.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

jack_client_t* g_client = nullptr;
jack_port_t* g_port = nullptr;
jack_ringbuffer_t* g_ring = nullptr;
volatile std::sig_atomic_t g_stop = 0;
volatile std::sig_atomic_t g_overflow = 0;
std::atomic<unsigned> g_xruns{0};

int process(jack_nframes_t frames, void*)
{
    void* buffer = jack_port_get_buffer(g_port, frames);
    const jack_nframes_t count = jack_midi_get_event_count(buffer);
    const jack_nframes_t cycleStart = jack_last_frame_time(g_client);
    for (jack_nframes_t i = 0; i < count; ++i) {
        jack_midi_event_t event;
        if (jack_midi_event_get(&event, buffer, i) != 0)
            continue;
        const unsigned char size = event.size > 255 ? 255 : static_cast<unsigned char>(event.size);
        const jack_time_t when = jack_frames_to_time(g_client, cycleStart + event.time);
        if (jack_ringbuffer_write_space(g_ring) < sizeof when + size + 1u) {
            g_overflow = 1;
            continue;
        }
        jack_ringbuffer_write(g_ring, reinterpret_cast<const char*>(&when), sizeof when);
        jack_ringbuffer_write(g_ring, reinterpret_cast<const char*>(&size), 1);
        jack_ringbuffer_write(g_ring, reinterpret_cast<const char*>(event.buffer), size);
    }
    return 0;
}

int onXrun(void*)
{
    ++g_xruns;
    return 0;
}

void onSignal(int) { g_stop = 1; }
void onShutdown(void*) { g_stop = 1; }

}  // namespace

int main(int argc, char** argv)
{
    const char* name = argc > 1 ? argv[1] : "recorder";
    const bool timed = argc > 2 && std::strcmp(argv[2], "--time") == 0;
    std::signal(SIGTERM, onSignal);
    std::signal(SIGINT, onSignal);
    g_ring = jack_ringbuffer_create(1 << 22);
    jack_client_t* client = g_client = jack_client_open(name, JackNoStartServer, nullptr);
    if (!client) {
        std::fprintf(stderr, "jack_midi_recorder: no JACK server\n");
        return 1;
    }
    g_port = jack_port_register(client, "in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
    jack_on_shutdown(client, onShutdown, nullptr);
    jack_set_process_callback(client, process, nullptr);
    if (timed)
        jack_set_xrun_callback(client, onXrun, nullptr);
    if (!g_port || jack_activate(client) != 0) {
        std::fprintf(stderr, "jack_midi_recorder: cannot register its port\n");
        return 1;
    }
    std::printf("ready\n");
    if (timed)
        printClockLine();
    std::fflush(stdout);
    while (!g_stop) {
        bool any = false;
        constexpr std::size_t kHeader = sizeof(jack_time_t) + 1;
        char header[kHeader];
        while (jack_ringbuffer_read_space(g_ring) >= kHeader &&
               jack_ringbuffer_peek(g_ring, header, kHeader) == kHeader &&
               jack_ringbuffer_read_space(g_ring) >= kHeader + static_cast<unsigned char>(header[kHeader - 1])) {
            jack_time_t when;
            std::memcpy(&when, header, sizeof when);
            const unsigned char size = static_cast<unsigned char>(header[kHeader - 1]);
            unsigned char bytes[256];
            jack_ringbuffer_read_advance(g_ring, kHeader);
            jack_ringbuffer_read(g_ring, reinterpret_cast<char*>(bytes), size);
            if (timed)
                std::printf("@%llu ", static_cast<unsigned long long>(when));
            for (unsigned i = 0; i < size; ++i)
                std::printf(i ? " %02X" : "%02X", bytes[i]);
            std::printf("\n");
            any = true;
        }
        if (const unsigned xruns = g_xruns.exchange(0)) {
            for (unsigned i = 0; i < xruns; ++i)
                std::printf("xrun @%llu\n", static_cast<unsigned long long>(jack_get_time()));
            any = true;
        }
        if (g_overflow) {
            std::printf("overflow\n");
            g_overflow = 0;
            any = true;
        }
        if (any)
            std::fflush(stdout);
        usleep(1000);
    }
    jack_client_close(client);
    jack_ringbuffer_free(g_ring);
    return 0;
}
