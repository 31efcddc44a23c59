// Listens on two JACK audio inputs and stamps each sound's onset on JACK's
// own clock, to the sample: when it starts (the first sample above -100
// dBFS after a stretch of quiet) and when it is heard (the first above -60
// dBFS). Also says when a sound has died away below -100 dBFS, so that a
// caller can strike the next key into silence.
//
//   jack_onset_listener CLIENT SOURCE_PORT...
//
// Prints "ready", then "clock <jack us> <CLOCK_MONOTONIC_RAW us>
// <CLOCK_MONOTONIC us>" (so a caller can tell which clock JACK uses), then
// "onset <start us> <heard us>" and "quiet <jack us>" lines as they happen.

#include <jack/jack.h>
#include <jack/ringbuffer.h>

#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <unistd.h>

namespace {

constexpr float kStartLevel = 1e-5f;  // -100 dBFS
constexpr float kHeardLevel = 1e-3f;  // -60 dBFS
constexpr double kQuietMs = 150;      // below -100 dBFS this long: the sound is over

struct Event {
    char kind;  // 'o' onset, 'q' quiet
    jack_time_t at;
    jack_time_t heardAt;
};

jack_client_t* g_client = nullptr;
jack_port_t* g_inputs[2] = {nullptr, nullptr};
jack_ringbuffer_t* g_ring = nullptr;
bool g_sounding = false;
bool g_heard = false;
jack_time_t g_startedAt = 0;
std::uint64_t g_quietFrames = 0;
std::uint64_t g_quietNeeded = 0;
volatile std::sig_atomic_t g_stop = 0;

void post(char kind, jack_time_t at, jack_time_t heardAt = 0)
{
    const Event event{kind, at, heardAt};
    if (jack_ringbuffer_write_space(g_ring) >= sizeof event)
        jack_ringbuffer_write(g_ring, reinterpret_cast<const char*>(&event), sizeof event);
}

int process(jack_nframes_t frames, void*)
{
    const auto* left = static_cast<const float*>(jack_port_get_buffer(g_inputs[0], frames));
    const auto* right = static_cast<const float*>(jack_port_get_buffer(g_inputs[1], frames));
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

void onSignal(int) { g_stop = 1; }
void onShutdown(void*) { g_stop = 1; }

unsigned long long microseconds(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<unsigned long long>(t.tv_sec) * 1000000ull + t.tv_nsec / 1000;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: jack_onset_listener CLIENT SOURCE_PORT...\n");
        return 2;
    }
    std::signal(SIGTERM, onSignal);
    std::signal(SIGINT, onSignal);
    g_ring = jack_ringbuffer_create(1 << 16);
    g_client = jack_client_open(argv[1], JackNoStartServer, nullptr);
    if (!g_client) {
        std::fprintf(stderr, "jack_onset_listener: no JACK server\n");
        return 1;
    }
    g_quietNeeded = static_cast<std::uint64_t>(jack_get_sample_rate(g_client) * kQuietMs / 1000);
    g_quietFrames = g_quietNeeded;
    g_inputs[0] = jack_port_register(g_client, "in_1", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    g_inputs[1] = jack_port_register(g_client, "in_2", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    jack_on_shutdown(g_client, onShutdown, nullptr);
    jack_set_process_callback(g_client, process, nullptr);
    if (!g_inputs[0] || !g_inputs[1] || jack_activate(g_client) != 0) {
        std::fprintf(stderr, "jack_onset_listener: cannot register its ports\n");
        return 1;
    }
    for (int i = 2; i < argc; ++i) {
        if (jack_connect(g_client, argv[i], jack_port_name(g_inputs[(i - 2) % 2])) != 0) {
            std::fprintf(stderr, "jack_onset_listener: cannot connect %s\n", argv[i]);
            return 1;
        }
    }
    const unsigned long long jackNow = jack_get_time();
    std::printf("ready\nclock %llu %llu %llu\n", jackNow, microseconds(CLOCK_MONOTONIC_RAW),
                microseconds(CLOCK_MONOTONIC));
    std::fflush(stdout);
    while (!g_stop) {
        Event event;
        bool any = false;
        while (jack_ringbuffer_read(g_ring, reinterpret_cast<char*>(&event), sizeof event) ==
               sizeof event) {
            if (event.kind == 'o')
                std::printf("onset %llu %llu\n", static_cast<unsigned long long>(event.at),
                            static_cast<unsigned long long>(event.heardAt));
            else
                std::printf("quiet %llu\n", static_cast<unsigned long long>(event.at));
            any = true;
        }
        if (any)
            std::fflush(stdout);
        usleep(1000);
    }
    jack_client_close(g_client);
    jack_ringbuffer_free(g_ring);
    return 0;
}
