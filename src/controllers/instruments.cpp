#include "controllers/instruments.h"

#include "base/text_number.h"
#include "controllers/instrument_list.h"
#include "midi_out/output_sequences.h"
#include "notes/keyboard_view.h"

Instruments::Instruments(OutputSequences& output, KeyboardView& view, SettingsStore& settings)
    : m_output(output), m_view(view), m_settings(settings)
{
    m_output.setGreeting([this] { sendChosen(); });
}

Instruments::~Instruments()
{
    m_output.setGreeting({});
}

void Instruments::readStored()
{
    m_choices = instrument_setting::read(m_settings);
}

int Instruments::channel() const
{
    return static_cast<int>(text_number::read(m_view.channelText()));
}

int Instruments::programOf(int channel) const
{
    if (channel < 1 || channel > static_cast<int>(m_choices.size()))
        return instrument_list::kDefaultProgram;
    return m_choices[static_cast<std::size_t>(channel - 1)].value_or(
        instrument_list::kDefaultProgram);
}

void Instruments::choose(int program)
{
    const int shown = channel();
    if (!instrument_list::offered(shown, program))
        return;
    m_choices[static_cast<std::size_t>(shown - 1)] = program;
    m_greeted = false;
    try {
        m_output.Preparer_Sortie();
        // A device connected just now has heard it with the others.
        if (!m_greeted)
            sendProgram(shown, program);
    } catch (...) {
        m_output.greetAgain();
        instrument_setting::store(m_settings, m_choices);
        throw;
    }
    // Once the device has it: writing the settings file to disk takes far
    // longer than the message (tens of milliseconds on a slow disk).
    instrument_setting::store(m_settings, m_choices);
}

void Instruments::sendChosen()
{
    for (std::size_t i = 0; i < m_choices.size(); ++i)
        if (m_choices[i])
            sendProgram(static_cast<int>(i) + 1, *m_choices[i]);
    m_greeted = true;
}

void Instruments::sendProgram(int channel, int program)
{
    m_output.Envoyer_Message(kProgramChange + channel - 1, program - 1, 0,
                             OutputSequences::kExtraWordNoteOn);
}
