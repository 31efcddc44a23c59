#pragma once

#include "controllers/instrument_setting.h"

class KeyboardView;
class OutputSequences;
class SettingsStore;

// The instrument of each channel. Choosing one sends its Program Change on
// the channel the channel label shows and stores the choice; every device
// connected afresh (start-up, another device, the same one after it was let
// go) hears each chosen channel's Program Change before anything else, so
// the first note already plays the chosen instrument. A channel never
// chosen sends nothing, ever. Failures of the output propagate to the
// caller; the choice stands and reaches the next device connected.
class Instruments {
public:
    static constexpr int kProgramChange = 0xC0;

    // Greets every new connection of `output` while this lives.
    Instruments(OutputSequences& output, KeyboardView& view, SettingsStore& settings);
    ~Instruments();

    Instruments(const Instruments&) = delete;
    Instruments& operator=(const Instruments&) = delete;

    // Takes the stored choices; at start-up, before the output opens.
    void readStored();

    // The channel the channel label shows (1 to 16).
    int channel() const;

    // The program `channel` plays as far as the program knows: the one
    // chosen, else the device's first (instrument_list::kDefaultProgram).
    int programOf(int channel) const;

    const instrument_setting::Choices& choices() const { return m_choices; }

    // The player chose `program` (1 to 128) for the channel shown; a
    // program that channel does not offer changes nothing.
    void choose(int program);

private:
    void sendChosen();
    void sendProgram(int channel, int program);

    OutputSequences& m_output;
    KeyboardView& m_view;
    SettingsStore& m_settings;
    instrument_setting::Choices m_choices;
    bool m_greeted = false;  // the opening just made sent every choice
};
