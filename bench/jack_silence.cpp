// The least a JACK synthesizer can do: a client with two output ports
// connected to the system's playback ports, writing silence each period.
// The floor of what any JACK client costs at rest (bench/key_to_sound.py).
//
//   jack_silence CLIENT

#include <jack/jack.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

jack_port_t* g_ports[2] = {nullptr, nullptr};
volatile std::sig_atomic_t g_stop = 0;

int process(jack_nframes_t frames, void*)
{
    for (jack_port_t* port : g_ports)
        std::memset(jack_port_get_buffer(port, frames), 0, frames * sizeof(float));
    return 0;
}

void onSignal(int) { g_stop = 1; }

}  // namespace

int main(int argc, char** argv)
{
    const char* name = argc > 1 ? argv[1] : "silence";
    std::signal(SIGTERM, onSignal);
    std::signal(SIGINT, onSignal);
    jack_client_t* client = jack_client_open(name, JackNoStartServer, nullptr);
    if (!client) {
        std::fprintf(stderr, "jack_silence: no JACK server\n");
        return 1;
    }
    g_ports[0] = jack_port_register(client, "left", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    g_ports[1] = jack_port_register(client, "right", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    jack_set_process_callback(client, process, nullptr);
    if (!g_ports[0] || !g_ports[1] || jack_activate(client) != 0)
        return 1;
    jack_connect(client, jack_port_name(g_ports[0]), "system:playback_1");
    jack_connect(client, jack_port_name(g_ports[1]), "system:playback_2");
    std::printf("ready\n");
    std::fflush(stdout);
    while (!g_stop)
        pause();
    jack_client_close(client);
    return 0;
}
