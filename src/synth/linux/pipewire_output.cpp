/*
 * Plays the synthesizer through a PipeWire stream, with the work split between threads. start()
 * builds loop, context, core and stream in that order, then waits for the stream to settle. State
 * changes arrive in onStateChanged(), which stores them in m_state and wakes that wait; alive()
 * reads the same value later. The samples are rendered in onProcess(), on PipeWire's data thread.
 */
#include "synth/linux/pipewire_output.h"

#include <pipewire/pipewire.h>
#include <spa/param/audio/format-utils.h>
#include <spa/utils/hook.h>

#include <algorithm>
#include <mutex>

// PipeWire keeps pointers to both members rather than copies, so they must stay in place as long
// as the stream. As a member of the output, this outlives the destructor's body, where the stream
// is destroyed.
struct PipeWireOutput::Listener {
    spa_hook hook{};
    pw_stream_events events{};
};

namespace {

constexpr int kChannels = 2;
// Bytes in one frame, both channels together: 2 × 4 = 8.
constexpr int kStride = kChannels * static_cast<int>(sizeof(float));
constexpr int kStartTimeoutSeconds = 2;

void initialise()
{
    static std::once_flag once;
    std::call_once(once, [] { pw_init(nullptr, nullptr); });
}

}  // namespace

std::unique_ptr<PipeWireOutput> PipeWireOutput::open(Render render)
{
    std::unique_ptr<PipeWireOutput> output(new PipeWireOutput(std::move(render)));
    if (!output->start())
        return nullptr;
    return output;
}

PipeWireOutput::PipeWireOutput(Render render)
    : m_render(std::move(render)), m_listener(std::make_unique<Listener>())
{
}

PipeWireOutput::~PipeWireOutput()
{
    // Stopping joins the loop's thread, so what follows needs no lock; it must be called without
    // the lock held. The rest goes in the reverse order of its making, each object before the one
    // it was made from. The null checks matter because start() can give up at any step.
    if (m_loop)
        pw_thread_loop_stop(m_loop);
    if (m_stream)
        pw_stream_destroy(m_stream);
    if (m_core)
        pw_core_disconnect(m_core);
    if (m_context)
        pw_context_destroy(m_context);
    if (m_loop)
        pw_thread_loop_destroy(m_loop);
}

bool PipeWireOutput::start()
{
    initialise();
    m_loop = pw_thread_loop_new("tessaline-audio", nullptr);
    if (!m_loop)
        return false;
    // The realtime client configuration raises the data thread that renders
    // the synthesizer to realtime scheduling (RTKit on a desktop, directly
    // where the limits allow): with ordinary scheduling a busy machine makes
    // the thread miss a cycle now and then, and the player hears a gap.
    m_context = pw_context_new(pw_thread_loop_get_loop(m_loop),
                               pw_properties_new(PW_KEY_CONFIG_NAME, "client-rt.conf", nullptr),
                               0);
    if (!m_context || pw_thread_loop_start(m_loop) != 0)
        return false;

    // The loop's thread is running by now, so the core and the stream may be touched only under
    // its lock. Each return below has to unlock first, or the destructor's stop would wait for
    // ever.
    pw_thread_loop_lock(m_loop);
    // Fails at once when no PipeWire server runs here.
    m_core = pw_context_connect(m_context, nullptr, 0);
    if (!m_core) {
        pw_thread_loop_unlock(m_loop);
        return false;
    }
    const std::string latency = std::to_string(kLatencyFrames) + "/" + std::to_string(kRate);
    pw_properties* props = pw_properties_new(
        PW_KEY_MEDIA_TYPE, "Audio", PW_KEY_MEDIA_CATEGORY, "Playback", PW_KEY_MEDIA_ROLE,
        "Music", PW_KEY_APP_NAME, "Tessaline", PW_KEY_NODE_NAME, "tessaline-synth",
        PW_KEY_NODE_DESCRIPTION, "Tessaline (synthétiseur intégré)", PW_KEY_NODE_LATENCY,
        latency.c_str(), nullptr);
    m_stream = pw_stream_new(m_core, "Tessaline", props);
    if (!m_stream) {
        pw_thread_loop_unlock(m_loop);
        return false;
    }
    m_listener->events.version = PW_VERSION_STREAM_EVENTS;
    m_listener->events.process = &PipeWireOutput::onProcess;
    // The header names no PipeWire enum, so onStateChanged() takes ints; this lambda has the exact
    // type PipeWire wants and converts.
    m_listener->events.state_changed = [](void* self, pw_stream_state old, pw_stream_state state,
                                          const char* error) {
        onStateChanged(self, old, state, error);
    };
    // Added before connecting, so that no state change of the connection is missed.
    pw_stream_add_listener(m_stream, &m_listener->hook, &m_listener->events, this);

    // The format is built inside this buffer and params points into it, so it must last until the
    // connect call returns.
    std::uint8_t buffer[1024];
    spa_pod_builder builder = SPA_POD_BUILDER_INIT(buffer, sizeof buffer);
    spa_audio_info_raw info{};
    info.format = SPA_AUDIO_FORMAT_F32;
    info.rate = kRate;
    info.channels = kChannels;
    info.position[0] = SPA_AUDIO_CHANNEL_FL;
    info.position[1] = SPA_AUDIO_CHANNEL_FR;
    const spa_pod* params[1] = {spa_format_audio_raw_build(&builder, SPA_PARAM_EnumFormat, &info)};
    // MAP_BUFFERS makes the sample memory reachable through data.data; RT_PROCESS has onProcess()
    // called straight from the data thread, not through the loop.
    const int connected = pw_stream_connect(
        m_stream, PW_DIRECTION_OUTPUT, PW_ID_ANY,
        static_cast<pw_stream_flags>(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS |
                                     PW_STREAM_FLAG_RT_PROCESS),
        params, 1);
    // Wait, bounded, until the graph runs the stream (or refuses it).
    bool ok = connected == 0;
    // Paused counts as started too. The timed wait releases the lock while it sleeps, which lets
    // the loop's thread deliver the state change that ends it.
    while (ok && m_state != PW_STREAM_STATE_STREAMING && m_state != PW_STREAM_STATE_ERROR &&
           m_state != PW_STREAM_STATE_PAUSED) {
        if (pw_thread_loop_timed_wait(m_loop, kStartTimeoutSeconds) != 0)
            ok = false;
    }
    ok = ok && m_state != PW_STREAM_STATE_ERROR;
    pw_thread_loop_unlock(m_loop);
    return ok;
}

bool PipeWireOutput::alive() const
{
    const int state = m_state.load();
    return state != PW_STREAM_STATE_ERROR && state != PW_STREAM_STATE_UNCONNECTED;
}

void PipeWireOutput::onStateChanged(void* self, int, int state, const char*)
{
    auto* output = static_cast<PipeWireOutput*>(self);
    output->m_state = state;
    // False: the signalling thread does not wait for start() to acknowledge, as there may be
    // nobody waiting.
    pw_thread_loop_signal(output->m_loop, false);
}

void PipeWireOutput::onProcess(void* self)
{
    auto* output = static_cast<PipeWireOutput*>(self);
    // Null when the stream has no free buffer; this cycle then renders nothing.
    pw_buffer* buffer = pw_stream_dequeue_buffer(output->m_stream);
    if (!buffer)
        return;
    spa_data& data = buffer->buffer->datas[0];
    if (data.data) {
        // The buffer's room is the upper limit, and a request of 0 means no preference. With 8192
        // bytes there is room for 1024 frames; a request for 256 gives 256, a request of 0 gives
        // all 1024.
        int frames = static_cast<int>(data.maxsize) / kStride;
        if (buffer->requested)
            frames = std::min(frames, static_cast<int>(buffer->requested));
        output->m_cycleFrames.store(frames, std::memory_order_relaxed);
        auto* samples = static_cast<float*>(data.data);
        output->m_render(samples, samples + 1, frames, kChannels);
        // The chunk tells PipeWire which bytes are valid: 256 frames make 2048 bytes from offset
        // 0.
        data.chunk->offset = 0;
        data.chunk->stride = kStride;
        data.chunk->size = static_cast<std::uint32_t>(frames * kStride);
    }
    // Queued even when nothing was rendered: a buffer kept back would be lost to the stream.
    pw_stream_queue_buffer(output->m_stream, buffer);
}
