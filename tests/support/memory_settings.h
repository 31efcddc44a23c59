/*
 * Keeps settings in a map for the object's lifetime, so what setValue stores, value finds again
 * under the same section and key.
 */
#pragma once

#include "midi_out/settings_store.h"

#include <map>
#include <string>

// Settings held in memory; "missing" keys are simply absent.
struct MemorySettings : SettingsStore {
    std::map<std::string, std::string> values;  // "Options/Sortie_Dev" -> text
    std::optional<std::string> value(const std::string& section,
                                     const std::string& key) noexcept override
    {
        auto it = values.find(section + "/" + key);
        if (it == values.end())
            return std::nullopt;
        // A key stored with empty text comes back as an empty string, distinct from the nullopt of
        // an absent one.
        return it->second;
    }
    void setValue(const std::string& section, const std::string& key,
                  const std::string& text) noexcept override
    {
        values[section + "/" + key] = text;
    }
};
