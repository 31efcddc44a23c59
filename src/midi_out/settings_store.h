#pragma once

#include <optional>
#include <string>

// The per-user settings store: text values addressed by section and key.
// A store that cannot be read answers nothing and one that cannot be
// written drops the value.
class SettingsStore {
public:
    virtual ~SettingsStore() = default;
    virtual std::optional<std::string> value(const std::string& section,
                                             const std::string& key) noexcept = 0;
    virtual void setValue(const std::string& section, const std::string& key,
                          const std::string& text) noexcept = 0;
};
