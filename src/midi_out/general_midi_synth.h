#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

typedef struct _fluid_hashtable_t fluid_settings_t;
typedef struct _fluid_synth_t fluid_synth_t;

// A General MIDI software synthesizer (FluidSynth) with one SoundFont,
// taking raw MIDI messages. It makes no sound by itself: an audio output
// pulls samples from it, or a test renders them.
class GeneralMidiSynth {
public:
    // The SoundFonts looked for, in order: the system's default General
    // MIDI SoundFont, then the small TimGM6mb.
    static std::vector<std::string> defaultSoundFonts();

    // Throws MidiOutputError when no SoundFont of `soundFonts` loads.
    // Samples are loaded when a preset first needs them, so a large
    // SoundFont starts quickly and costs only what is played.
    explicit GeneralMidiSynth(const std::vector<std::string>& soundFonts = defaultSoundFonts(),
                              double sampleRate = 48000);
    ~GeneralMidiSynth();

    GeneralMidiSynth(const GeneralMidiSynth&) = delete;
    GeneralMidiSynth& operator=(const GeneralMidiSynth&) = delete;

    // Plays one short message (Note On/Off, Control Change, Program
    // Change, ...). Unknown or incomplete messages are ignored.
    void play(const unsigned char* bytes, std::size_t size);

    // Renders `frames` stereo frames, interleaved, into `out`.
    void render(float* out, int frames);

    // For measuring: when the latest Note On was handed over and when the
    // first non-silent samples after it left render(), in steady-clock
    // nanoseconds (0: not yet). An output that renders through render()
    // hands the samples to its server right after.
    std::int64_t lastNoteOnAt() const { return m_noteOnAt.load(); }
    std::int64_t firstSoundAt() const { return m_soundAt.load(); }

    std::string soundFont() const { return m_soundFont; }
    fluid_settings_t* settings() const { return m_settings; }
    fluid_synth_t* synth() const { return m_synth; }

private:
    fluid_settings_t* m_settings = nullptr;
    fluid_synth_t* m_synth = nullptr;
    std::string m_soundFont;
    std::atomic<std::int64_t> m_noteOnAt{0};
    std::atomic<std::int64_t> m_soundAt{0};

    void noteSound(const float* samples, std::size_t count);
};
