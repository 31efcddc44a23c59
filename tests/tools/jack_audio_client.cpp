// A JACK audio client of the tests and benchmarks, in one of three roles.
//
//   jack_audio_client CLIENT [--raw FILE] SOURCE_PORT...
//       Listens on two inputs connected to the ports named, and prints
//       "sound <peak>" whenever it hears something (at most every 50 ms).
//       With --raw FILE it also writes everything it hears to FILE, as
//       interleaved stereo 32-bit floats, gaps included.
//   jack_audio_client CLIENT --onsets SOURCE_PORT...
//       Listens the same way and stamps each sound's onset on JACK's own
//       clock, to the sample: when it starts (the first sample above -100
//       dBFS after a stretch of quiet) and when it is heard (the first above
//       -60 dBFS): "onset <start us> <heard us>"; "quiet <jack us>" once a
//       sound has died away below -100 dBFS, so that a caller can strike the
//       next key into silence.
//   jack_audio_client CLIENT --silence
//       The least a JACK synthesizer can do: two outputs connected to the
//       system's playback ports, writing silence each period; the floor of
//       what any JACK client costs at rest.
//
// Each prints "ready" once its ports are connected; --onsets follows it with
// the clock line of jack_clock.h.

#include "jack_clock.h"

#include <jack/jack.h>
#include <jack/ringbuffer.h>

#include <atomic>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

constexpr float kStartLevel = 1e-5f;  // -100 dBFS
constexpr float kHeardLevel = 1e-3f;  // -60 dBFS
constexpr double kQuietMs = 150;      // below -100 dBFS this long: the sound is over

enum class Role { Record, Onsets, Silence };

struct Onset {
    char kind;  // 'o' onset, 'q' quiet
    jack_time_t at;
    jack_time_t heardAt;
};

jack_client_t* g_client = nullptr;
jack_port_t* g_ports[2] = {nullptr, nullptr};
jack_ringbuffer_t* g_ring = nullptr;  // recorded frames (--raw) or onsets (--onsets)
std::atomic<float> g_peak{0};
std::atomic<bool> g_overflow{false};
volatile std::sig_atomic_t g_stop = 0;

// --onsets: written by the process callback only.
bool g_sounding = false;
bool g_heard = false;
jack_time_t g_startedAt = 0;
std::uint64_t g_quietFrames = 0;
std::uint64_t g_quietNeeded = 0;

const float* input(int channel, jack_nframes_t frames)
{
    return static_cast<const float*>(jack_port_get_buffer(g_ports[channel], frames));
}

int record(jack_nframes_t frames, void*)
{
    const float* left = input(0, frames);
    const float* right = input(1, frames);
    float peak = 0;
    for (jack_nframes_t i = 0; i < frames; ++i)
        peak = std::fmax(peak, std::fmax(std::fabs(left[i]), std::fabs(right[i])));
    if (g_ring) {
        if (jack_ringbuffer_write_space(g_ring) < frames * 2 * sizeof(float)) {
            g_overflow = true;
        } else {
            for (jack_nframes_t i = 0; i < frames; ++i) {
                const float frame[2] = {left[i], right[i]};
                jack_ringbuffer_write(g_ring, reinterpret_cast<const char*>(frame), sizeof frame);
            }
        }
    }
    float seen = g_peak.load();
    while (peak > seen && !g_peak.compare_exchange_weak(seen, peak)) {
    }
    return 0;
}

void post(char kind, jack_time_t at, jack_time_t heardAt = 0)
{
    const Onset onset{kind, at, heardAt};
    if (jack_ringbuffer_write_space(g_ring) >= sizeof onset)
        jack_ringbuffer_write(g_ring, reinterpret_cast<const char*>(&onset), sizeof onset);
}

int stampOnsets(jack_nframes_t frames, void*)
{
    const float* left = input(0, frames);
    const float* right = input(1, frames);
    const jack_nframes_t cycleStart = jack_last_frame_time(g_client);
    for (jack_nframes_t i = 0; i < frames; ++i) {
        const float level = std::fmax(std::fabs(left[i]), std::fabs(right[i]));
        if (level > kStartLevel) {
            if (!g_sounding && g_quietFrames >= g_quietNeeded) {
                g_startedAt = jack_frames_to_time(g_client, cycleStart + i);
                g_heard = false;
            }
            if (!g_heard && level > kHeardLevel) {
                g_heard = true;
                post('o', g_startedAt, jack_frames_to_time(g_client, cycleStart + i));
            }
            g_sounding = true;
            g_quietFrames = 0;
        } else if (++g_quietFrames == g_quietNeeded && g_sounding) {
            g_sounding = false;
            post('q', jack_frames_to_time(g_client, cycleStart + i));
        }
    }
    return 0;
}

int writeSilence(jack_nframes_t frames, void*)
{
    for (jack_port_t* port : g_ports)
        std::memset(jack_port_get_buffer(port, frames), 0, frames * sizeof(float));
    return 0;
}

void onSignal(int) { g_stop = 1; }
void onShutdown(void*) { g_stop = 1; }

void drainFrames(std::FILE* file)
{
    char chunk[8192];
    std::size_t got;
    while ((got = jack_ringbuffer_read(g_ring, chunk, sizeof chunk)) > 0)
        std::fwrite(chunk, 1, got, file);
    std::fflush(file);
}

bool printOnsets()
{
    Onset onset;
    bool any = false;
    while (jack_ringbuffer_read(g_ring, reinterpret_cast<char*>(&onset), sizeof onset) ==
           sizeof onset) {
        if (onset.kind == 'o')
            std::printf("onset %llu %llu\n", static_cast<unsigned long long>(onset.at),
                        static_cast<unsigned long long>(onset.heardAt));
        else
            std::printf("quiet %llu\n", static_cast<unsigned long long>(onset.at));
        any = true;
    }
    return any;
}

void printPeak()
{
    const float peak = g_peak.exchange(0);
    if (peak > 1e-4f)
        std::printf("sound %.4f\n", peak);
    if (g_overflow.exchange(false))
        std::printf("overflow\n");
}

int usage()
{
    std::fprintf(stderr, "usage: jack_audio_client CLIENT [--raw FILE | --onsets] SOURCE_PORT...\n"
                         "       jack_audio_client CLIENT --silence\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return usage();
    Role role = Role::Record;
    int first = 2;
    std::FILE* raw = nullptr;
    if (argc > 2 && std::strcmp(argv[2], "--silence") == 0) {
        role = Role::Silence;
        first = 3;
    } else if (argc > 2 && std::strcmp(argv[2], "--onsets") == 0) {
        role = Role::Onsets;
        first = 3;
        g_ring = jack_ringbuffer_create(1 << 16);
    } else if (argc > 3 && std::strcmp(argv[2], "--raw") == 0) {
        raw = std::fopen(argv[3], "wb");
        if (!raw) {
            std::fprintf(stderr, "jack_audio_client: cannot write %s\n", argv[3]);
            return 1;
        }
        g_ring = jack_ringbuffer_create(1 << 22);  // 2.7 s of stereo at 48 kHz
        first = 4;
    }
    if (role == Role::Silence ? first != argc : first > argc)
        return usage();

    std::signal(SIGTERM, onSignal);
    std::signal(SIGINT, onSignal);
    g_client = jack_client_open(argv[1], JackNoStartServer, nullptr);
    if (!g_client) {
        std::fprintf(stderr, "jack_audio_client: no JACK server\n");
        return 1;
    }
    const bool output = role == Role::Silence;
    const unsigned long flags = output ? JackPortIsOutput : JackPortIsInput;
    g_ports[0] = jack_port_register(g_client, output ? "left" : "in_1", JACK_DEFAULT_AUDIO_TYPE,
                                    flags, 0);
    g_ports[1] = jack_port_register(g_client, output ? "right" : "in_2", JACK_DEFAULT_AUDIO_TYPE,
                                    flags, 0);
    if (role == Role::Onsets) {
        g_quietNeeded =
            static_cast<std::uint64_t>(jack_get_sample_rate(g_client) * kQuietMs / 1000);
        g_quietFrames = g_quietNeeded;
    }
    if (!output)
        jack_on_shutdown(g_client, onShutdown, nullptr);
    jack_set_process_callback(g_client,
                              role == Role::Silence  ? writeSilence
                              : role == Role::Onsets ? stampOnsets
                                                     : record,
                              nullptr);
    if (!g_ports[0] || !g_ports[1] || jack_activate(g_client) != 0) {
        std::fprintf(stderr, "jack_audio_client: cannot register its ports\n");
        return 1;
    }
    if (output) {
        jack_connect(g_client, jack_port_name(g_ports[0]), "system:playback_1");
        jack_connect(g_client, jack_port_name(g_ports[1]), "system:playback_2");
    }
    for (int i = first; i < argc; ++i) {
        if (jack_connect(g_client, argv[i], jack_port_name(g_ports[(i - first) % 2])) != 0) {
            std::fprintf(stderr, "jack_audio_client: cannot connect %s\n", argv[i]);
            return 1;
        }
    }
    std::printf("ready\n");
    if (role == Role::Onsets)
        printClockLine();
    std::fflush(stdout);

    if (role == Role::Silence) {
        // Nothing to do between periods: the floor wakes for them only.
        while (!g_stop)
            pause();
    }
    while (!g_stop) {
        if (role == Role::Onsets) {
            if (printOnsets())
                std::fflush(stdout);
            usleep(1000);
            continue;
        }
        usleep(50000);
        printPeak();
        std::fflush(stdout);
        if (raw)
            drainFrames(raw);
    }
    jack_client_close(g_client);
    if (raw) {
        drainFrames(raw);
        std::fclose(raw);
    }
    if (g_ring)
        jack_ringbuffer_free(g_ring);
    return 0;
}
