#pragma once

#include "notes/key_map.h"

#include <array>
#include <cstdint>
#include <string>

class KeyboardView;
class OutputSequences;

// The 20-key keyboard: turns presses and releases of the on-screen keys and
// of the mapped computer keys into Note On and Note Off messages.
//
// A computer key held down repeats its press; the held-key table keeps those
// repeats silent. Channel and velocity are read when a Note On is built; a
// release sends the Note Off for the note and channel its key's Note On
// used, so a key held across an octave or channel change still stops the
// note that sounds. Failures of the output propagate.
class KeyboardNotes {
public:
    static constexpr std::uint8_t kNoteOff = 0x80;
    static constexpr std::uint8_t kNoteOn = 0x90;

    KeyboardNotes(OutputSequences& output, KeyboardView& view);

    void Maj_Num_Notes();

    // The key a key code plays (0..19) or key_map::kNoKey; for a mapped code
    // also makes its note the current one.
    std::uint8_t Det_Note(std::int16_t Code_touche);

    void Jouer_note();
    // The Note Off of the current note, on the channel now shown.
    void Arrêter_note();

    void mousePress(int key);
    void mouseRelease(int key);
    void keyPress(std::int16_t keyCode);
    void keyRelease(std::int16_t keyCode);

    // The octave selector now shows `value`.
    void octaveChanged(int value);

    // Every note was silenced (all notes off): no key is drawn pressed, and
    // the held keys keep their entries.
    void notesSilenced();

    std::array<std::string, 128> Num_Notes;
    std::uint8_t Note_Base = 60;
    std::uint8_t Note_Courante = 0;
    std::array<std::string, key_map::kKeyCount> Touches_Tenues;

private:
    // What a key's Note On sent, kept until that key's release.
    struct Sounding {
        std::uint8_t note = 0;
        int channel = 1;
        bool valid = false;
    };
    using SoundingTable = std::array<Sounding, key_map::kKeyCount>;

    int channel() const;
    void start(SoundingTable& table, int key);
    void stop(SoundingTable& table, int key);
    void sendNoteOff(std::uint8_t note, int channel);
    void redraw(int key);

    OutputSequences& m_output;
    KeyboardView& m_view;
    // Kept apart: a mouse press over a held computer key strikes again, and
    // each release stops what its own press started.
    SoundingTable m_byKey;
    SoundingTable m_byMouse;
};
