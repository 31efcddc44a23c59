#include "notes/keyboard_notes.h"

#include "base/text_number.h"
#include "midi_out/output_sequences.h"
#include "notes/keyboard_view.h"
#include "notes/note_names.h"
#include "notes/octave_table.h"

#include <algorithm>
#include <exception>
#include <iterator>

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

void KeyboardNotes::Arrêter_note(int channel)
{
    m_output.Preparer_Sortie();
    // Already ended (all notes off, or the device it went to gave way to
    // another): a second Note Off would reach a device that has no such note.
    if (!m_output.MIDIOutput1.sounds(channel, Note_Courante))
        return;
    sendNoteOff(Note_Courante, channel);
}

void KeyboardNotes::sendNoteOff(std::uint8_t note, int channel)
{
    m_output.Envoyer_Message(kNoteOff + channel - 1, note, 0, OutputSequences::kExtraWordNoteOff);
}

bool KeyboardNotes::isHeld(const Held& held) const
{
    const auto same = [&](const Held& other) {
        return other.note == held.note && other.channel == held.channel;
    };
    return std::any_of(m_byKey.begin(), m_byKey.end(),
                       [&](const std::optional<Held>& key) { return key && same(*key); }) ||
           std::any_of(m_byMouse.begin(), m_byMouse.end(),
                       [&](const MouseHeld& mouse) { return same(mouse.held); });
}

bool KeyboardNotes::sounds(const Held& held) const
{
    return m_output.MIDIOutput1.sounds(held.channel, held.note);
}

void KeyboardNotes::letGo(Held held)
{
    if (isHeld(held))
        return;  // another source still holds the pitch: its Note Off waits
    Note_Courante = held.note;
    Arrêter_note(held.channel);
}

void KeyboardNotes::redrawKeys()
{
    for (int key = 0; key < key_map::kKeyCount; ++key) {
        const auto& byKey = m_byKey[static_cast<std::size_t>(key)];
        bool drawn = byKey && sounds(*byKey);
        for (const MouseHeld& mouse : m_byMouse)
            drawn = drawn || (mouse.key == key && sounds(mouse.held));
        m_view.showKeySounding(key, drawn);
    }
}

template <typename Send>
void KeyboardNotes::thenRedraw(const Send& send)
{
    // Drawn only once the message is out, and as what it left sounding.
    try {
        send();
    } catch (...) {
        redrawKeys();
        throw;
    }
    redrawKeys();
}

void KeyboardNotes::mousePress(int key, int button)
{
    Note_Courante = static_cast<std::uint8_t>(Note_Base + key);
    // A mouse press strikes again even over a held computer key; that key
    // keeps its entry, so its repeats stay silent.
    m_byMouse.push_back({key, button, {Note_Courante, channel()}});
    thenRedraw([this] { Jouer_note(); });
}

void KeyboardNotes::mouseRelease(int key, int button)
{
    Note_Courante = static_cast<std::uint8_t>(Note_Base + key);
    const auto found = std::find_if(m_byMouse.rbegin(), m_byMouse.rend(), [&](const MouseHeld& m) {
        return m.key == key && m.button == button;
    });
    if (found != m_byMouse.rend()) {
        const Held held = found->held;
        m_byMouse.erase(std::next(found).base());
        try {
            thenRedraw([&] { letGo(held); });
        } catch (...) {
            m_view.focusKeyStrip();
            throw;
        }
    }
    m_view.focusKeyStrip();
}

void KeyboardNotes::keyPress(std::int16_t keyCode)
{
    const std::uint8_t key = Det_Note(keyCode);
    if (key == key_map::kNoKey)
        return;
    if (!isBlank(Touches_Tenues[key]))
        return;  // the keyboard's automatic repeat of a key already held
    Touches_Tenues[key] = Num_Notes[Note_Courante];
    // Held from here on, even if the Note On fails: the repeats stay silent.
    m_byKey[key] = Held{Note_Courante, channel()};
    thenRedraw([this] { Jouer_note(); });
}

void KeyboardNotes::keyRelease(std::int16_t keyCode)
{
    const std::uint8_t key = Det_Note(keyCode);
    if (key == key_map::kNoKey)
        return;
    Touches_Tenues[key].clear();
    // A key that struck nothing (it went down before the program had the
    // keyboard, or the program let go of it since) has nothing to end.
    if (!m_byKey[key])
        return;
    const Held held = *m_byKey[key];
    m_byKey[key].reset();
    thenRedraw([&] { letGo(held); });
}

void KeyboardNotes::keyboardLost()
{
    std::exception_ptr failure;
    for (std::size_t key = 0; key < m_byKey.size(); ++key) {
        Touches_Tenues[key].clear();
        if (!m_byKey[key])
            continue;
        const Held held = *m_byKey[key];
        m_byKey[key].reset();
        try {
            letGo(held);
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    }
    redrawKeys();
    if (failure)
        std::rethrow_exception(failure);
}

void KeyboardNotes::forgetAll()
{
    m_byKey.fill(std::nullopt);
    m_byMouse.clear();
    for (std::string& entry : Touches_Tenues)
        entry.clear();
}

void KeyboardNotes::octaveChanged(int value)
{
    if (const auto base = octave_table::baseOf(value)) {
        m_view.setOctaveText(noteName(*base));
        Note_Base = *base;
    }
    m_view.focusKeyStrip();
}
