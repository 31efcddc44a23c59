#pragma once

#include <functional>
#include <string>

// Where the built-in synthesizer is heard: one audio server's stream,
// pulling samples from the synthesizer in the server's own callback.
class AudioOutput {
public:
    // Fills `frames` frames of the left and the right channel; successive
    // samples of one channel are `step` floats apart (2 when the channels
    // are interleaved in one buffer, 1 for a buffer per channel). Called on
    // the server's real-time thread: no locks the GUI holds long, no
    // allocation.
    using Render = std::function<void(float* left, float* right, int frames, int step)>;

    virtual ~AudioOutput() = default;

    // "jack", "pipewire", "pulseaudio", "alsa".
    virtual std::string name() const = 0;

    // Frames the server asks for at each cycle, once it has asked; 0 where
    // the output cannot tell.
    virtual int cycleFrames() const { return 0; }

    // False once the server has gone (stopped, restarted) or dropped the
    // stream, or the sound card has gone: nothing rendered reaches anyone
    // until the output is opened again. Cheap enough to ask before every
    // message.
    virtual bool alive() const { return true; }
};
