/*
 * Plays the synthesizer through libpulse's threaded main loop, whose own thread runs the state and
 * write callbacks. open() lets start() bring up loop, context and stream in that order, waiting
 * with the loop locked until the context and then the stream have settled. After that onWrite()
 * pulls interleaved stereo floats from m_render whenever the server asks, while two atomics carry
 * the stream's health and the size of the last request to other threads. A start that stops
 * halfway leaves what it made to the destructor, which checks each handle.
 */
#include "synth/linux/pulseaudio_output.h"

#include "synth/linux/realtime_thread.h"

#include <pulse/pulseaudio.h>

#include <algorithm>

namespace {

constexpr int kChannels = 2;
// Bytes in one frame, a left and a right sample: 2 * 4 = 8.
constexpr std::size_t kStride = kChannels * sizeof(float);
constexpr pa_usec_t kStartTimeout = 2 * PA_USEC_PER_SEC;

const pa_sample_spec kSpec{PA_SAMPLE_FLOAT32LE, PulseAudioOutput::kRate, kChannels};

// Ready or past hope. A context not yet connected is not "good" either and would count as settled,
// so ask only after pa_context_connect(); the same holds for a stream and its connect call.
bool contextSettled(pa_context* context)
{
    const pa_context_state_t state = pa_context_get_state(context);
    return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
}

bool streamSettled(pa_stream* stream)
{
    const pa_stream_state_t state = pa_stream_get_state(stream);
    return state == PA_STREAM_READY || !PA_STREAM_IS_GOOD(state);
}

}  // namespace

std::unique_ptr<PulseAudioOutput> PulseAudioOutput::open(Render render)
{
    std::unique_ptr<PulseAudioOutput> output(new PulseAudioOutput(std::move(render)));
    if (!output->start())
        return nullptr;
    return output;
}

PulseAudioOutput::PulseAudioOutput(Render render) : m_render(std::move(render)) {}

PulseAudioOutput::~PulseAudioOutput()
{
    if (!m_loop)
        return;
    // The loop's thread may still be running callbacks that use `this`, so the stream is
    // disconnected under the lock.
    pa_threaded_mainloop_lock(m_loop);
    if (m_stream)
        pa_stream_disconnect(m_stream);
    pa_threaded_mainloop_unlock(m_loop);
    // Stopping joins the loop's thread, which needs the lock to finish, so it comes after the
    // unlock. From here on no callback can run and the rest needs no lock.
    pa_threaded_mainloop_stop(m_loop);
    if (m_stream)
        pa_stream_unref(m_stream);
    if (m_context) {
        pa_context_disconnect(m_context);
        pa_context_unref(m_context);
    }
    pa_threaded_mainloop_free(m_loop);
}

bool PulseAudioOutput::start()
{
    m_loop = pa_threaded_mainloop_new();
    if (!m_loop)
        return false;
    pa_proplist* app = pa_proplist_new();
    pa_proplist_sets(app, PA_PROP_APPLICATION_NAME, "Tessaline");
    pa_proplist_sets(app, PA_PROP_APPLICATION_ID, "fr.zemarro.Tessaline");
    pa_proplist_sets(app, PA_PROP_APPLICATION_ICON_NAME, "fr.zemarro.Tessaline");
    m_context = pa_context_new_with_proplist(pa_threaded_mainloop_get_api(m_loop), "Tessaline",
                                             app);
    pa_proplist_free(app);
    if (!m_context)
        return false;
    pa_context_set_state_callback(m_context, &PulseAudioOutput::onContextState, this);
    // Fails at once when no server runs; never starts one of its own.
    if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0 ||
        pa_threaded_mainloop_start(m_loop) < 0)
        return false;

    // The loop's thread runs from here on, so context and stream are touched under this lock.
    // Failures below go through `ok`: an early return would skip the unlock that the destructor's
    // stop depends on.
    pa_threaded_mainloop_lock(m_loop);
    bool ok = waitUntil([](PulseAudioOutput& self) { return contextSettled(self.m_context); }) &&
              pa_context_get_state(m_context) == PA_CONTEXT_READY;
    if (ok) {
        pa_proplist* media = pa_proplist_new();
        pa_proplist_sets(media, PA_PROP_MEDIA_ROLE, "music");
        m_stream = pa_stream_new_with_proplist(m_context, "Tessaline (synthétiseur intégré)",
                                               &kSpec, nullptr, media);
        pa_proplist_free(media);
        ok = m_stream != nullptr;
    }
    if (ok) {
        pa_stream_set_state_callback(m_stream, &PulseAudioOutput::onStreamState, this);
        // The first request can arrive while waitUntil() below sleeps, so m_render may be called
        // before open() returns.
        pa_stream_set_write_callback(m_stream, &PulseAudioOutput::onWrite, this);
        // The server keeps this much queued and asks for more as it plays;
        // the rest of the attributes are its own choice.
        pa_buffer_attr attr{};
        attr.maxlength = static_cast<std::uint32_t>(-1);
        // 15 ms is 15000 µs, or 720 frames at 48000 a second: 720 * 8 = 5760 bytes.
        attr.tlength = static_cast<std::uint32_t>(pa_usec_to_bytes(kTargetMs * 1000, &kSpec));
        attr.prebuf = static_cast<std::uint32_t>(-1);
        attr.minreq = static_cast<std::uint32_t>(-1);
        attr.fragsize = static_cast<std::uint32_t>(-1);
        ok = pa_stream_connect_playback(m_stream, nullptr, &attr, PA_STREAM_ADJUST_LATENCY,
                                        nullptr, nullptr) == 0 &&
             waitUntil([](PulseAudioOutput& self) { return streamSettled(self.m_stream); }) &&
             pa_stream_get_state(m_stream) == PA_STREAM_READY;
    }
    pa_threaded_mainloop_unlock(m_loop);
    return ok;
}

// With the loop locked: waits for `done`, at most kStartTimeout, so that a
// server that accepts the connection and then never answers cannot hang
// the key press that opened the output.
bool PulseAudioOutput::waitUntil(bool (*done)(PulseAudioOutput&))
{
    struct Deadline {
        pa_threaded_mainloop* loop;
        bool passed = false;
    } deadline{m_loop};
    pa_mainloop_api* api = pa_threaded_mainloop_get_api(m_loop);
    timeval at{};
    pa_timeval_add(pa_gettimeofday(&at), kStartTimeout);
    pa_time_event* timer = api->time_new(
        api, &at,
        [](pa_mainloop_api*, pa_time_event*, const timeval*, void* data) {
            auto* deadline = static_cast<Deadline*>(data);
            deadline->passed = true;
            pa_threaded_mainloop_signal(deadline->loop, 0);
        },
        &deadline);
    // The wait gives up the lock while it sleeps, which lets the callbacks run and signal. One
    // signal serves state changes and the timer alike, so both conditions are tested again after
    // each wake.
    while (!done(*this) && !deadline.passed)
        pa_threaded_mainloop_wait(m_loop);
    // The timer points at `deadline` on this stack frame, so it must be gone before the return.
    api->time_free(timer);
    // Asked anew instead of reading the deadline: a state that settled just as time ran out still
    // counts.
    return done(*this);
}

void PulseAudioOutput::onContextState(pa_context*, void* self)
{
    pa_threaded_mainloop_signal(static_cast<PulseAudioOutput*>(self)->m_loop, 0);
}

void PulseAudioOutput::onStreamState(pa_stream* stream, void* self)
{
    auto* output = static_cast<PulseAudioOutput*>(self);
    // A server that stops fails the stream too.
    output->m_streamGood.store(PA_STREAM_IS_GOOD(pa_stream_get_state(stream)));
    pa_threaded_mainloop_signal(output->m_loop, 0);
}

void PulseAudioOutput::onWrite(pa_stream* stream, std::size_t bytes, void* self)
{
    auto* output = static_cast<PulseAudioOutput*>(self);
    // The loop's thread is libpulse's; from here on it renders, so it asks
    // for the scheduling our ALSA output's thread has. (Alone, that did not
    // end the gaps a busy machine left with 10 ms of buffer; 15 ms did.)
    if (!output->m_raised) {
        raiseToRealtime();
        output->m_raised = true;
    }
    int frames = 0;
    // The server may lend less memory than was wanted, so this goes on piece by piece until less
    // than a frame is left.
    while (bytes >= kStride) {
        void* data = nullptr;
        std::size_t size = bytes;
        if (pa_stream_begin_write(stream, &data, &size) < 0 || !data)
            break;
        // Whole frames only: a piece of 1004 bytes is cut to 1000, which is 125 frames.
        size -= size % kStride;
        if (size == 0) {
            pa_stream_cancel_write(stream);
            break;
        }
        auto* samples = static_cast<float*>(data);
        // Both channels share one block: the right one starts a float later, and each steps by
        // kChannels.
        output->m_render(samples, samples + 1, static_cast<int>(size / kStride), kChannels);
        if (pa_stream_write(stream, data, size, nullptr, 0, PA_SEEK_RELATIVE) < 0)
            break;
        frames += static_cast<int>(size / kStride);
        // A piece can be larger than what was left; the minimum keeps the unsigned count from
        // wrapping.
        bytes -= std::min(size, bytes);
    }
    output->m_cycleFrames.store(frames, std::memory_order_relaxed);
}
