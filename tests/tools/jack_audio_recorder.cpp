// Listens on two JACK audio inputs, connected to the ports named on the
// command line, and prints "sound <peak>" whenever it hears something (at
// most every 50 ms), after a first line "ready" once connected. With
// --raw FILE it also writes everything it hears to FILE, as interleaved
// stereo 32-bit floats, gaps included.
//
//   jack_audio_recorder CLIENT [--raw FILE] SOURCE_PORT...

#include <jack/jack.h>
#include <jack/ringbuffer.h>

#include <atomic>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

// Splits the work between JACK's realtime thread and the main loop. The process callback only
// computes a peak, merges it into an atomic and, when a ring exists, queues stereo frames; the
// main loop does the printing and file writing that could block the callback. The ring and both
// ports must be set up before activation, since the callback uses them from its first period.
jack_port_t* g_inputs[2] = {nullptr, nullptr};
jack_ringbuffer_t* g_ring = nullptr;  // with --raw: frames for the file
std::atomic<float> g_peak{0};
std::atomic<bool> g_overflow{false};
volatile std::sig_atomic_t g_stop = 0;

int process(jack_nframes_t frames, void*)
{
    const auto* left = static_cast<const float*>(jack_port_get_buffer(g_inputs[0], frames));
    const auto* right = static_cast<const float*>(jack_port_get_buffer(g_inputs[1], frames));
    float peak = 0;
    for (jack_nframes_t i = 0; i < frames; ++i)
        peak = std::fmax(peak, std::fmax(std::fabs(left[i]), std::fabs(right[i])));
    if (g_ring) {
        // A period goes in whole or not at all, so the stream stays aligned on 8-byte frames: 1024
        // frames need 8192 free bytes.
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
    // Keeps the larger value. A failed exchange reloads seen: if main resets 0.2 to 0 while 0.5 is
    // being stored, the retry compares with 0 and stores 0.5.
    while (peak > seen && !g_peak.compare_exchange_weak(seen, peak)) {
    }
    return 0;
}

void onSignal(int) { g_stop = 1; }
void onShutdown(void*) { g_stop = 1; }

void drain(std::FILE* file)
{
    char chunk[8192];
    std::size_t got;
    // One pass can take several chunks of up to 1024 frames; an empty ring returns 0 and ends it.
    while ((got = jack_ringbuffer_read(g_ring, chunk, sizeof chunk)) > 0)
        std::fwrite(chunk, 1, got, file);
    std::fflush(file);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: jack_audio_recorder CLIENT [--raw FILE] SOURCE_PORT...\n");
        return 2;
    }
    int first = 2;
    std::FILE* raw = nullptr;
    if (argc > 3 && std::strcmp(argv[2], "--raw") == 0) {
        raw = std::fopen(argv[3], "wb");
        if (!raw) {
            std::fprintf(stderr, "jack_audio_recorder: cannot write %s\n", argv[3]);
            return 1;
        }
        g_ring = jack_ringbuffer_create(1 << 22);  // 2.7 s of stereo at 48 kHz
        first = 4;
    }
    std::signal(SIGTERM, onSignal);
    std::signal(SIGINT, onSignal);
    jack_client_t* client = jack_client_open(argv[1], JackNoStartServer, nullptr);
    if (!client) {
        std::fprintf(stderr, "jack_audio_recorder: no JACK server\n");
        return 1;
    }
    g_inputs[0] = jack_port_register(client, "in_1", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    g_inputs[1] = jack_port_register(client, "in_2", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    jack_on_shutdown(client, onShutdown, nullptr);
    jack_set_process_callback(client, process, nullptr);
    if (!g_inputs[0] || !g_inputs[1] || jack_activate(client) != 0) {
        std::fprintf(stderr, "jack_audio_recorder: cannot register its ports\n");
        return 1;
    }
    for (int i = first; i < argc; ++i) {
        // Sources alternate between the inputs: first, third and so on go to in_1, the others to
        // in_2. JACK mixes sources that share an input.
        if (jack_connect(client, argv[i], jack_port_name(g_inputs[(i - first) % 2])) != 0) {
            std::fprintf(stderr, "jack_audio_recorder: cannot connect %s\n", argv[i]);
            return 1;
        }
    }
    std::printf("ready\n");
    std::fflush(stdout);
    while (!g_stop) {
        usleep(50000);
        // Taking the peak also resets it, so each line covers only the time since the previous
        // look.
        const float peak = g_peak.exchange(0);
        if (peak > 1e-4f) {
            std::printf("sound %.4f\n", peak);
            std::fflush(stdout);
        }
        if (g_overflow.exchange(false)) {
            std::printf("overflow\n");
            std::fflush(stdout);
        }
        if (raw)
            drain(raw);
    }
    // Closing the client stops the callback, so the drain below gets the last queued frames.
    jack_client_close(client);
    if (raw) {
        drain(raw);
        std::fclose(raw);
    }
    return 0;
}
