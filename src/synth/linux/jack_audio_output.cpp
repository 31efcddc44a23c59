/*
 * Renders the synthesizer inside JACK's process callback, into two output ports of a client opened
 * here. open() fills a shared State, registers the ports and the callback through JackClient, then
 * links the ports to the sound card. From then on the callback reads that State and leaves the
 * cycle's length in it for cycleFrames().
 */
#include "synth/linux/jack_audio_output.h"

#include "jack/jack_client.h"

#include <jack/jack.h>

#include <atomic>

struct JackAudioOutput::State {
    AudioOutput::Render render;
    jack_port_t* ports[2] = {nullptr, nullptr};
    std::atomic<int> cycleFrames{0};
};

std::unique_ptr<JackAudioOutput> JackAudioOutput::open(Render render)
{
    std::unique_ptr<JackAudioOutput> output(new JackAudioOutput());
    output->m_state = std::make_shared<State>();
    // JACK carries only a bare pointer to the callback; the State itself is owned through m_state,
    // which JackClient::open() is handed too.
    State* state = output->m_state.get();
    state->render = std::move(render);
    output->m_client =
        JackClient::open(kClientName, output->m_state, [state](jack_client_t* client) {
            for (int i = 0; i < 2; ++i) {
                state->ports[i] = jack_port_register(client, i == 0 ? "left" : "right",
                                                     JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
            }
            return state->ports[0] && state->ports[1] &&
                   jack_set_process_callback(client, onProcess, state) == 0;
        });
    if (!output->m_client)
        return nullptr;
    output->connectToPlayback();
    return output;
}

JackAudioOutput::~JackAudioOutput() = default;

int JackAudioOutput::cycleFrames() const
{
    return m_state->cycleFrames.load();
}

bool JackAudioOutput::alive() const
{
    return m_client->alive();
}

void JackAudioOutput::connectToPlayback()
{
    State& state = *m_state;
    m_client->use(0, [&](jack_client_t* client) {
        // Seen from JACK, the card's playback ports are inputs. The array ends with a null, so
        // with one port playback[1] is null and both channels go to playback[0].
        const char** playback = jack_get_ports(client, nullptr, JACK_DEFAULT_AUDIO_TYPE,
                                               JackPortIsPhysical | JackPortIsInput);
        if (!playback)
            return 0;
        // A mono device takes both channels.
        for (int i = 0; i < 2 && playback[0]; ++i)
            jack_connect(client, jack_port_name(state.ports[i]),
                         playback[i == 1 && playback[1] ? 1 : 0]);
        jack_free(playback);
        return 0;
    });
}

int JackAudioOutput::onProcess(unsigned frames, void* self)
{
    auto* state = static_cast<State*>(self);
    // Asked for again at each cycle, since JACK may change a port's buffer between cycles.
    auto* left = static_cast<float*>(jack_port_get_buffer(state->ports[0], frames));
    auto* right = static_cast<float*>(jack_port_get_buffer(state->ports[1], frames));
    state->cycleFrames.store(static_cast<int>(frames), std::memory_order_relaxed);
    state->render(left, right, static_cast<int>(frames), 1);
    return 0;
}
