#include "midi_out/output_setting.h"

#include "midi_out/settings_store.h"
#include "notes/text_number.h"

namespace output_setting {
namespace {

constexpr const char* kSection = "Options";
constexpr const char* kKey = "Sortie_Dev";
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

void store(SettingsStore& settings, std::int16_t index)
{
    settings.setValue(kSection, kKey, text_number::withSignBlank(index));
}

}  // namespace output_setting
