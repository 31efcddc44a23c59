#pragma once

#include <array>
#include <bitset>
#include <cstddef>
#include <string>
#include <vector>

class PortBackend;

// What sounds on each device: the notes a device was told to start and not
// yet told to end, one bit per channel and note, followed from the messages
// themselves. So an ending goes out only for a note that is on, on the
// device that has it, and exactly once.
class SoundingNotes {
public:
    static constexpr int kChannels = 16;
    static constexpr int kNotes = 128;

    // A device as its family lists it.
    struct Device {
        PortBackend* backend = nullptr;
        std::string name;
        friend bool operator==(const Device&, const Device&) = default;
    };

    // `bytes` went out to `device`: a Note On starts its note, a Note Off
    // (or a Note On at velocity 0) ends it, All Sound Off and All Notes Off
    // end the channel's.
    void sent(const Device& device, const unsigned char* bytes, std::size_t size);

    // Channel 0..15, note 0..127.
    bool sounds(const Device& device, int channel, int note) const;

    // The devices that have a note sounding.
    std::vector<Device> devices() const;

    // The Note Offs that end what sounds on `device`, channel by channel and
    // note by note; the device then counts as silent.
    std::vector<std::array<unsigned char, 3>> take(const Device& device);

    // `device` is gone, or was reset: what it sounded sounds no more.
    void forget(const Device& device);

private:
    struct Record {
        Device device;
        std::bitset<kChannels * kNotes> notes;
    };

    Record* find(const Device& device);
    const Record* find(const Device& device) const;

    std::vector<Record> m_records;  // only devices with a note sounding
};
