#include "notes/keyboard_notes.h"

#include "base/text_number.h"
#include "midi_out/output_sequences.h"
#include "notes/keyboard_view.h"
#include "notes/note_names.h"
#include "notes/octave_table.h"

#include <algorithm>

namespace {

bool isBlank(const std::string& text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return c == ' '; });
}

}  // namespace

KeyboardNotes::KeyboardNotes(OutputSequences& output, KeyboardView& view)
    : m_output(output), m_view(view)
{
}

void KeyboardNotes::Maj_Num_Notes()
{
    for (int n = 0; n < 128; ++n)
        Num_Notes[static_cast<std::size_t>(n)] = noteName(static_cast<std::uint8_t>(n));
}

std::uint8_t KeyboardNotes::Det_Note(std::int16_t Code_touche)
{
    const std::uint8_t key = key_map::keyIndexOf(Code_touche);
    if (key != key_map::kNoKey)
        Note_Courante = static_cast<std::uint8_t>(Note_Base + key);
    return key;
}

int KeyboardNotes::channel() const
{
    return static_cast<int>(text_number::read(m_view.channelText()));
}

void KeyboardNotes::Jouer_note()
{
    m_output.Preparer_Sortie();
    const int velocity = static_cast<int>(text_number::read(m_view.velocityText()));
    m_output.Envoyer_Message(kNoteOn + channel() - 1, Note_Courante, velocity,
                             OutputSequences::kExtraWordNoteOn);
}

void KeyboardNotes::Arrêter_note()
{
    sendNoteOff(Note_Courante, channel());
}

void KeyboardNotes::sendNoteOff(std::uint8_t note, int channel)
{
    m_output.Preparer_Sortie();
    m_output.Envoyer_Message(kNoteOff + channel - 1, note, 0, OutputSequences::kExtraWordNoteOff);
}

void KeyboardNotes::start(SoundingTable& table, int key)
{
    Sounding& sounding = table.at(static_cast<std::size_t>(key));
    sounding = {Note_Courante, channel(), false};
    try {
        Jouer_note();
    } catch (...) {
        redraw(key);
        throw;
    }
    // Drawn only once the Note On is out, and only if it went out.
    sounding.valid = true;
    redraw(key);
}

void KeyboardNotes::stop(SoundingTable& table, int key)
{
    Sounding& sounding = table.at(static_cast<std::size_t>(key));
    if (!sounding.valid) {
        // Released without a press that sounded: the note the key plays now.
        Arrêter_note();
        return;
    }
    const Sounding started = sounding;
    sounding = {};
    Note_Courante = started.note;
    try {
        sendNoteOff(started.note, started.channel);
    } catch (...) {
        redraw(key);
        throw;
    }
    redraw(key);
}

void KeyboardNotes::redraw(int key)
{
    const auto i = static_cast<std::size_t>(key);
    m_view.showKeySounding(key, m_byKey[i].valid || m_byMouse[i].valid);
}

void KeyboardNotes::notesSilenced()
{
    for (int key = 0; key < key_map::kKeyCount; ++key)
        m_view.showKeySounding(key, false);
}

void KeyboardNotes::mousePress(int key)
{
    Note_Courante = static_cast<std::uint8_t>(Note_Base + key);
    // A mouse press strikes again even over a held computer key.
    Touches_Tenues.at(static_cast<std::size_t>(key)) = Num_Notes[Note_Courante];
    start(m_byMouse, key);
}

void KeyboardNotes::mouseRelease(int key)
{
    Note_Courante = static_cast<std::uint8_t>(Note_Base + key);
    Touches_Tenues.at(static_cast<std::size_t>(key)).clear();
    try {
        stop(m_byMouse, key);
    } catch (...) {
        m_view.focusKeyStrip();
        throw;
    }
    m_view.focusKeyStrip();
}

void KeyboardNotes::keyPress(std::int16_t keyCode)
{
    const std::uint8_t key = Det_Note(keyCode);
    if (key == key_map::kNoKey)
        return;
    if (!isBlank(Touches_Tenues[key]))
        return;  // the keyboard's automatic repeat of a key already sounding
    Touches_Tenues[key] = Num_Notes[Note_Courante];
    start(m_byKey, key);
}

void KeyboardNotes::keyRelease(std::int16_t keyCode)
{
    const std::uint8_t key = Det_Note(keyCode);
    if (key == key_map::kNoKey)
        return;
    Touches_Tenues[key].clear();
    stop(m_byKey, key);
}

void KeyboardNotes::octaveChanged(int value)
{
    if (const auto base = octave_table::baseOf(value)) {
        m_view.setOctaveText(noteName(*base));
        Note_Base = *base;
    }
    m_view.focusKeyStrip();
}
