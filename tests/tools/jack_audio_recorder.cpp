// Listens on two JACK audio inputs, connected to the ports named on the
// command line, and prints "sound <peak>" whenever it hears something (at
// most every 50 ms), after a first line "ready" once connected.
//
//   jack_audio_recorder CLIENT SOURCE_PORT...

#include <jack/jack.h>

#include <atomic>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

jack_port_t* g_inputs[2] = {nullptr, nullptr};
std::atomic<float> g_peak{0};
volatile std::sig_atomic_t g_stop = 0;

int process(jack_nframes_t frames, void*)
{
    float peak = 0;
    for (jack_port_t* port : g_inputs) {
        const auto* samples = static_cast<const float*>(jack_port_get_buffer(port, frames));
        for (jack_nframes_t i = 0; i < frames; ++i)
            peak = std::fmax(peak, std::fabs(samples[i]));
    }
    float seen = g_peak.load();
    while (peak > seen && !g_peak.compare_exchange_weak(seen, peak)) {
    }
    return 0;
}

void onSignal(int) { g_stop = 1; }
void onShutdown(void*) { g_stop = 1; }

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: jack_audio_recorder CLIENT SOURCE_PORT...\n");
        return 2;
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
    for (int i = 2; i < argc; ++i) {
        if (jack_connect(client, argv[i], jack_port_name(g_inputs[(i - 2) % 2])) != 0) {
            std::fprintf(stderr, "jack_audio_recorder: cannot connect %s\n", argv[i]);
            return 1;
        }
    }
    std::printf("ready\n");
    std::fflush(stdout);
    while (!g_stop) {
        usleep(50000);
        const float peak = g_peak.exchange(0);
        if (peak > 1e-4f) {
            std::printf("sound %.4f\n", peak);
            std::fflush(stdout);
        }
    }
    jack_client_close(client);
    return 0;
}
