#include "controllers/instrument_setting.h"

#include "controllers/instrument_list.h"
#include "midi_out/settings_store.h"

namespace instrument_setting {
namespace {

constexpr const char* kSection = "Options";
constexpr const char* kKey = "Instruments";

// A number of one to three plain digits; anything else (a sign, a blank, a
// fraction, more digits than any channel or program has) reads as none.
std::optional<int> plainNumber(std::string_view text)
{
    if (text.empty() || text.size() > 3)
        return std::nullopt;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

}  // namespace

std::string format(const Choices& choices)
{
    std::string text;
    for (std::size_t i = 0; i < choices.size(); ++i) {
        if (!choices[i])
            continue;
        if (!text.empty())
            text += ' ';
        text += std::to_string(i + 1) + ':' + std::to_string(*choices[i]);
    }
    return text;
}

Choices parse(std::string_view text)
{
    Choices choices;
    std::array<bool, 16> contradicted{};
    std::size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && isBlank(text[at]))
            ++at;
        std::size_t end = at;
        while (end < text.size() && !isBlank(text[end]))
            ++end;
        const std::string_view entry = text.substr(at, end - at);
        at = end;
        const std::size_t colon = entry.find(':');
        if (colon == std::string_view::npos)
            continue;
        const std::optional<int> channel = plainNumber(entry.substr(0, colon));
        const std::optional<int> program = plainNumber(entry.substr(colon + 1));
        if (!channel || !program || !instrument_list::offered(*channel, *program))
            continue;
        const auto index = static_cast<std::size_t>(*channel - 1);
        if (choices[index] && *choices[index] != *program)
            contradicted[index] = true;
        choices[index] = program;
    }
    for (std::size_t i = 0; i < choices.size(); ++i)
        if (contradicted[i])
            choices[i].reset();
    return choices;
}

Choices read(SettingsStore& settings)
{
    const std::optional<std::string> text = settings.value(kSection, kKey);
    return text ? parse(*text) : Choices{};
}

void store(SettingsStore& settings, const Choices& choices)
{
    settings.setValue(kSection, kKey, format(choices));
}

}  // namespace instrument_setting
