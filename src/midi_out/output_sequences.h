#pragma once

#include "midi_out/midi_output.h"
#include "midi_out/module1.h"

#include <cstdint>

// The fixed call sequences through which the main window uses its output.
// None of them catches a failure of the output; callers decide.
class OutputSequences {
public:
    static constexpr int kExtraWordNoteOn = 1536;  // also Control Change
    static constexpr int kExtraWordNoteOff = 0;

    OutputSequences(MidiOutput& output, Module1& module) : MIDIOutput1(output), m_module(module) {}

    // Releases whatever the output holds; harmless when it holds nothing.
    void Liberer_Sortie();

    // Release, find the chosen device by its name where the list changed,
    // fall back to the default device when the chosen one no longer exists,
    // then open the chosen device.
    void Preparer_Sortie();

    void Envoyer_Message(int status, int data1, int data2, int extraWord);

    // The first opening, at start-up: no release first.
    void openAtStartup();

    // After the device dialog: the next send opens the newly chosen device.
    void selectChosenDevice();

    MidiOutput& MIDIOutput1;

private:
    void followChosenName();

    Module1& m_module;
    std::uint64_t m_followedList = 0;  // the output's list when last followed
};
