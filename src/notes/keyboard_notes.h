#pragma once

#include "notes/key_map.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class KeyboardView;
class OutputSequences;

// The 20-key keyboard: turns presses and releases of the on-screen keys and
// of the mapped computer keys into Note On and Note Off messages.
//
// Each source that strikes a note holds it: a computer key, or a mouse
// button on a key. A holder keeps the note and channel its Note On used, so
// a key held across an octave or channel change still stops the note that
// sounds. A pitch sounds while any source holds it: a second source strikes
// it again, and its Note Off goes out when the last holder lets go, and only
// if it still sounds on the device now open (the output ends a device's
// notes there when another device takes its place, and all notes off ends
// them too). A computer key held down repeats its press; its held-key entry
// keeps those repeats silent. Failures of the output propagate.
class KeyboardNotes {
public:
    static constexpr std::uint8_t kNoteOff = 0x80;
    static constexpr std::uint8_t kNoteOn = 0x90;
    // A stroke with no button (a screen reader's press action).
    static constexpr int kNoButton = 0;
    static constexpr int kLeftButton = 1;

    KeyboardNotes(OutputSequences& output, KeyboardView& view);

    void Maj_Num_Notes();

    // The key a key code plays (0..19) or key_map::kNoKey; for a mapped code
    // also makes its note the current one.
    std::uint8_t Det_Note(std::int16_t Code_touche);

    // The Note On of the current note, on the channel and at the velocity
    // now shown.
    void Jouer_note();
    // The Note Off of the current note on `channel` (the one its Note On
    // went out on), sent only if that note sounds on the device now open.
    void Arrêter_note(int channel);

    // `button` tells apart two buttons held on one key.
    void mousePress(int key, int button = kLeftButton);
    void mouseRelease(int key, int button = kLeftButton);
    void keyPress(std::int16_t keyCode);
    void keyRelease(std::int16_t keyCode);

    // The program no longer has the keyboard (another program's window, a
    // locked screen): the computer keys let go of their notes now and their
    // entries empty, so the next press strikes afresh and a release seen
    // later sends nothing.
    void keyboardLost();

    // The program ends: nothing is held any more and nothing is sent; the
    // output ends what still sounds.
    void forgetAll();

    // The octave selector now shows `value`.
    void octaveChanged(int value);

    // Every key is drawn as what sounds now (after all notes off, say).
    void redrawKeys();

    std::array<std::string, 128> Num_Notes;
    std::uint8_t Note_Base = 60;
    std::uint8_t Note_Courante = 0;
    // The computer keys' held entries: the name of the note each one
    // started, empty while it is up.
    std::array<std::string, key_map::kKeyCount> Touches_Tenues;

private:
    // What a source's Note On sent, kept until it lets go.
    struct Held {
        std::uint8_t note = 0;
        int channel = 1;
    };
    struct MouseHeld {
        int key;
        int button;
        Held held;
    };

    int channel() const;
    Held strike();
    // `held` was let go: its note ends unless another source holds it.
    void letGo(Held held);
    bool isHeld(const Held& held) const;
    bool sounds(const Held& held) const;
    void sendNoteOff(std::uint8_t note, int channel);
    template <typename Send>
    void thenRedraw(const Send& send);

    OutputSequences& m_output;
    KeyboardView& m_view;
    std::array<std::optional<Held>, key_map::kKeyCount> m_byKey;
    std::vector<MouseHeld> m_byMouse;
};
