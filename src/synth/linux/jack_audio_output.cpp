#include "synth/linux/jack_audio_output.h"

#include <jack/jack.h>

#include <vector>

namespace {

// libjack reports a missing server on stderr: that is an answer here, the
// next output is tried.
void quiet(const char*) {}

// Closing a client whose server died makes libjack tear down shared state
// it no longer owns; it has crashed and hung there. A dead client costs a
// few hundred bytes: keep it.
void setAside(jack_client_t* dead)
{
    static auto* graveyard = new std::vector<jack_client_t*>();
    graveyard->push_back(dead);
}

}  // namespace

std::unique_ptr<JackAudioOutput> JackAudioOutput::open(Render render)
{
    std::unique_ptr<JackAudioOutput> output(new JackAudioOutput(std::move(render)));
    if (!output->start())
        return nullptr;
    return output;
}

JackAudioOutput::JackAudioOutput(Render render) : m_render(std::move(render)) {}

JackAudioOutput::~JackAudioOutput()
{
    if (!m_client)
        return;
    if (m_gone)
        setAside(m_client);
    else
        jack_client_close(m_client);
}

bool JackAudioOutput::start()
{
    jack_set_error_function(quiet);
    jack_set_info_function(quiet);
    m_client = jack_client_open(kClientName, JackNoStartServer, nullptr);
    if (!m_client)
        return false;
    m_ports[0] = jack_port_register(m_client, "left", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    m_ports[1] = jack_port_register(m_client, "right", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    jack_set_process_callback(
        m_client, [](jack_nframes_t frames, void* self) { return onProcess(frames, self); }, this);
    jack_on_info_shutdown(
        m_client,
        [](jack_status_t code, const char* reason, void* self) {
            onShutdown(static_cast<int>(code), reason, self);
        },
        this);
    if (!m_ports[0] || !m_ports[1] || jack_activate(m_client) != 0)
        return false;
    connectToPlayback();
    return true;
}

void JackAudioOutput::connectToPlayback()
{
    const char** playback = jack_get_ports(m_client, nullptr, JACK_DEFAULT_AUDIO_TYPE,
                                           JackPortIsPhysical | JackPortIsInput);
    if (!playback)
        return;
    // A mono device takes both channels.
    for (int i = 0; i < 2 && playback[0]; ++i)
        jack_connect(m_client, jack_port_name(m_ports[i]), playback[i == 1 && playback[1] ? 1 : 0]);
    jack_free(playback);
}

int JackAudioOutput::onProcess(unsigned frames, void* self)
{
    auto* output = static_cast<JackAudioOutput*>(self);
    auto* left = static_cast<float*>(jack_port_get_buffer(output->m_ports[0], frames));
    auto* right = static_cast<float*>(jack_port_get_buffer(output->m_ports[1], frames));
    output->m_cycleFrames.store(static_cast<int>(frames), std::memory_order_relaxed);
    output->m_render(left, right, static_cast<int>(frames), 1);
    return 0;
}

void JackAudioOutput::onShutdown(int, const char*, void* self)
{
    static_cast<JackAudioOutput*>(self)->m_gone = true;
}
