#include "midi_out/output_sequences.h"

void OutputSequences::Liberer_Sortie()
{
    MIDIOutput1.Command(MidiOutput::kReleaseStart);
    if (MIDIOutput1.PortState() > 0)
        MIDIOutput1.Command(MidiOutput::kReleaseEnd);
}

void OutputSequences::Preparer_Sortie()
{
    Liberer_Sortie();
    // Strictly greater: an index equal to the count names the last device.
    if (MIDIOutput1.DeviceCount() < m_module.Index_Sortie)
        m_module.Index_Sortie = 0;
    MIDIOutput1.DeviceIndex(m_module.Index_Sortie - 1);
    MIDIOutput1.Command(MidiOutput::kOpen);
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
}

void OutputSequences::selectChosenDevice()
{
    MIDIOutput1.DeviceIndex(m_module.Index_Sortie - 1);
}
