/*
 * Tracks which notes sound on which device by reading the messages sent there. sent() sets and
 * clears one bit per channel and note in the device's record, sounds() reads a bit, and take()
 * turns the remaining bits into Note Offs and drops the record. A record is kept only while one of
 * its bits is set, so devices() names just the devices with notes to end.
 */
#include "midi_out/sounding_notes.h"

#include <algorithm>

namespace {

constexpr unsigned char kNoteOff = 0x80;
constexpr unsigned char kNoteOn = 0x90;
constexpr unsigned char kControlChange = 0xB0;
constexpr unsigned char kAllSoundOff = 120;
constexpr unsigned char kAllNotesOff = 123;

std::size_t bit(int channel, int note)
{
    return static_cast<std::size_t>(channel * SoundingNotes::kNotes + note);
}

}  // namespace

// The pointer leads into m_records and must not be used once that record is forgotten.
SoundingNotes::Record* SoundingNotes::find(const Device& device)
{
    const auto found = std::find_if(m_records.begin(), m_records.end(),
                                    [&](const Record& r) { return r.device == device; });
    return found == m_records.end() ? nullptr : &*found;
}

const SoundingNotes::Record* SoundingNotes::find(const Device& device) const
{
    return const_cast<SoundingNotes*>(this)->find(device);
}

void SoundingNotes::sent(const Device& device, const unsigned char* bytes, std::size_t size)
{
    // Shorter messages, such as a two-byte Program Change, start or end no note.
    if (size < 3)
        return;
    const unsigned char kind = bytes[0] & 0xF0;
    const int channel = bytes[0] & 0x0F;
    const int data1 = bytes[1] & 0x7F;
    // A Note On with velocity 0 counts as a Note Off: 0x91 60 100 sets the bit of channel 1, note
    // 60, and 0x91 60 0 clears it. Channels count from 0 here.
    const bool starts = kind == kNoteOn && bytes[2] != 0;
    const bool ends = kind == kNoteOff || (kind == kNoteOn && bytes[2] == 0);
    const bool endsChannel =
        kind == kControlChange && (data1 == kAllSoundOff || data1 == kAllNotesOff);
    Record* record = find(device);
    if (starts) {
        if (!record)
            record = &m_records.emplace_back(Record{device, {}});
        // One bit, not a count: a note started twice is ended by a single Note Off.
        record->notes.set(bit(channel, data1));
        return;
    }
    if (!record || !(ends || endsChannel))
        return;
    if (ends) {
        record->notes.reset(bit(channel, data1));
    } else {
        for (int note = 0; note < kNotes; ++note)
            record->notes.reset(bit(channel, note));
    }
    if (record->notes.none())
        forget(device);
}

bool SoundingNotes::sounds(const Device& device, int channel, int note) const
{
    // Without this check a note past the range would land on a bit of the next channel.
    if (channel < 0 || channel >= kChannels || note < 0 || note >= kNotes)
        return false;
    const Record* record = find(device);
    return record && record->notes.test(bit(channel, note));
}

std::vector<SoundingNotes::Device> SoundingNotes::devices() const
{
    std::vector<Device> devices;
    for (const Record& record : m_records)
        devices.push_back(record.device);
    return devices;
}

std::vector<std::array<unsigned char, 3>> SoundingNotes::take(const Device& device)
{
    std::vector<std::array<unsigned char, 3>> noteOffs;
    const Record* record = find(device);
    if (!record)
        return noteOffs;
    for (int channel = 0; channel < kChannels; ++channel) {
        for (int note = 0; note < kNotes; ++note) {
            if (record->notes.test(bit(channel, note)))
                noteOffs.push_back({static_cast<unsigned char>(kNoteOff | channel),
                                    static_cast<unsigned char>(note), 0});
        }
    }
    // Comes after the loop, as record points to what this erases. A second call returns nothing,
    // so the caller has to send what it was given.
    forget(device);
    return noteOffs;
}

void SoundingNotes::forget(const Device& device)
{
    std::erase_if(m_records, [&](const Record& r) { return r.device == device; });
}
