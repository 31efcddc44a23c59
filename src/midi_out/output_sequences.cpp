#include "midi_out/output_sequences.h"

#include "midi_out/device_list.h"

#include <algorithm>

void OutputSequences::Liberer_Sortie()
{
    MIDIOutput1.Command(MidiOutput::kReleaseStart);
    if (MIDIOutput1.PortState() > 0)
        MIDIOutput1.Command(MidiOutput::kReleaseEnd);
}

void OutputSequences::Preparer_Sortie()
{
    Liberer_Sortie();
    const int count = MIDIOutput1.DeviceCount();
    followChosenName();
    // Strictly greater: an index equal to the count names the last device.
    if (count < m_module.Index_Sortie)
        m_module.Index_Sortie = 0;
    MIDIOutput1.DeviceIndex(m_module.Index_Sortie - 1);
    MIDIOutput1.Command(MidiOutput::kOpen);
    greetNewConnection();
}

void OutputSequences::followChosenName()
{
    // A device that went (a server stopped, a cable pulled) leaves the
    // notes on the default device; once it is back, or moved in the list,
    // they go to it again, as start-up finds it by its name. Looked at only
    // when the list has changed.
    if (m_module.chosenName.empty() || MIDIOutput1.listChanges() == m_followedList)
        return;
    try {
        const std::vector<std::string> entries = device_list::names(MIDIOutput1);
        m_followedList = MIDIOutput1.listChanges();
        const int index = m_module.Index_Sortie;
        if (index >= 0 && index < static_cast<int>(entries.size()) &&
            entries[static_cast<std::size_t>(index)] == m_module.chosenName)
            return;
        const auto found = std::find(entries.begin(), entries.end(), m_module.chosenName);
        if (found != entries.end())
            m_module.Index_Sortie = static_cast<std::int16_t>(found - entries.begin());
    } catch (...) {
        // A list that cannot be read leaves the choice as it was: the
        // opening below reports what is wrong.
    }
}

void OutputSequences::Envoyer_Message(int status, int data1, int data2, int extraWord)
{
    MIDIOutput1.Status(status);
    MIDIOutput1.Data1(data1);
    MIDIOutput1.Data2(data2);
    MIDIOutput1.ExtraWord(extraWord);
    MIDIOutput1.Command(MidiOutput::kSend);
}

void OutputSequences::openAtStartup()
{
    if (MIDIOutput1.DeviceCount() < m_module.Index_Sortie) {
        MIDIOutput1.DeviceIndex(-1);
        m_module.Index_Sortie = 0;
    } else {
        MIDIOutput1.DeviceIndex(m_module.Index_Sortie - 1);
    }
    MIDIOutput1.Command(MidiOutput::kOpen);
    greetNewConnection();
}

void OutputSequences::selectChosenDevice()
{
    MIDIOutput1.DeviceIndex(m_module.Index_Sortie - 1);
}

void OutputSequences::setGreeting(std::function<void()> greeting)
{
    m_greeting = std::move(greeting);
}

void OutputSequences::greetNewConnection()
{
    const std::uint64_t connection = MIDIOutput1.connectionsMade();
    if (connection == m_greetedConnection)
        return;
    if (m_greeting)
        m_greeting();
    // Only once it all went out: a greeting cut short runs whole next time.
    m_greetedConnection = connection;
}
