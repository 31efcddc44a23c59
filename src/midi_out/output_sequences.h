#pragma once

#include "midi_out/midi_output.h"
#include "midi_out/module1.h"

#include <cstdint>
#include <functional>

// The fixed call sequences through which the main window uses its output.
// None of them catches a failure of the output; callers decide.
class OutputSequences {
public:
    static constexpr int kExtraWordNoteOn = 1536;  // also Control Change, Program Change
    static constexpr int kExtraWordNoteOff = 0;

    // Greets the output's connections made afresh inside a send too, while
    // this lives.
    OutputSequences(MidiOutput& output, Module1& module);
    ~OutputSequences();

    OutputSequences(const OutputSequences&) = delete;
    OutputSequences& operator=(const OutputSequences&) = delete;

    // Releases whatever the output holds; harmless when it holds nothing.
    void Liberer_Sortie();

    // Release, find the chosen device by its name where the list changed,
    // fall back to the default device when the chosen one no longer exists,
    // then open the chosen device (and greet it, below).
    void Preparer_Sortie();

    void Envoyer_Message(int status, int data1, int data2, int extraWord);

    // The first opening, at start-up: no release first.
    void openAtStartup();

    // After the device dialog: the next send opens the newly chosen device.
    void selectChosenDevice();

    // What a device must hear before anything else (the instruments the
    // player chose), sent with Envoyer_Message: it runs after each opening
    // that connected afresh (MidiOutput::connectionsMade), before the
    // message the opening is for; inside a send that found the device
    // connected afresh (a JACK receiver restarted, a device plugged back),
    // before that message; and again after the next opening when it failed
    // or greetAgain() was called. None by default.
    void setGreeting(std::function<void()> greeting);

    // The device in use missed part of its greeting (a send failed).
    void greetAgain() { m_greetedConnection = 0; }

    MidiOutput& MIDIOutput1;

private:
    void followChosenName();
    void greetNewConnection();

    Module1& m_module;
    std::uint64_t m_followedList = 0;  // the output's list when last followed
    std::function<void()> m_greeting;
    std::uint64_t m_greetedConnection = 0;  // connectionsMade() when last greeted
};
