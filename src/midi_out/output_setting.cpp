#include "midi_out/output_setting.h"

#include "base/text_number.h"
#include "midi_out/device_list.h"
#include "midi_out/settings_store.h"

#include <algorithm>

namespace output_setting {
namespace {

constexpr const char* kSection = "Options";
constexpr const char* kKey = "Sortie_Dev";
constexpr const char* kNameKey = "Sortie_Nom";
constexpr const char* kNoChoice = "25";

}  // namespace

std::int16_t readAtStartup(SettingsStore& settings)
{
    const std::string text = settings.value(kSection, kKey).value_or(kNoChoice);
    if (text == kNoChoice) {
        settings.setValue(kSection, kKey, "0");
        return 0;
    }
    return text_number::readInt16(text);
}

void store(SettingsStore& settings, std::int16_t index, const std::string& name)
{
    settings.setValue(kSection, kKey, text_number::withSignBlank(index));
    settings.setValue(kSection, kNameKey, name);
}

std::optional<std::string> storedName(SettingsStore& settings)
{
    std::optional<std::string> name = settings.value(kSection, kNameKey);
    if (name && name->empty())
        return std::nullopt;
    return name;
}

std::int16_t follow(SettingsStore& settings, std::int16_t index,
                    const std::vector<std::string>& entries)
{
    const std::optional<std::string> name = storedName(settings);
    if (!name)
        return index;
    if (index >= 0 && index < static_cast<int>(entries.size()) &&
        entries[static_cast<std::size_t>(index)] == *name)
        return index;
    const auto found = std::find(entries.begin(), entries.end(), *name);
    if (found == entries.end())
        return index;
    const auto moved = static_cast<std::int16_t>(found - entries.begin());
    settings.setValue(kSection, kKey, text_number::withSignBlank(moved));
    return moved;
}

std::int16_t followChosenDevice(SettingsStore& settings, std::int16_t index,
                                MidiOutput& output) noexcept
{
    if (!storedName(settings))
        return index;
    try {
        return follow(settings, index, device_list::names(output));
    } catch (...) {
        return index;
    }
}

}  // namespace output_setting
