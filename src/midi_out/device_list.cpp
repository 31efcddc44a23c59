/*
 * Steps the output's DeviceIndex from -1 to count - 1, reading DeviceName after each; two devices
 * give three entries.
 */
#include "midi_out/device_list.h"

#include "midi_out/midi_output.h"

namespace device_list {

std::vector<std::string> names(MidiOutput& output)
{
    std::vector<std::string> entries;
    const int count = output.DeviceCount();
    for (int device = -1; device < count; ++device) {
        output.DeviceIndex(device);
        entries.push_back(output.DeviceName());
    }
    return entries;
}

}  // namespace device_list
