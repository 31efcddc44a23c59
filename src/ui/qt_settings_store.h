#pragma once

#include "midi_out/settings_store.h"

#include <QSettings>

#include <memory>

// The per-user settings in the platform's own store (platform::openSettings):
// on Linux ~/.config/Tessaline/Tessaline.conf (or under $XDG_CONFIG_HOME), on
// Windows the registry under HKEY_CURRENT_USER\Software\Tessaline. A store
// that cannot be read reads as empty, and one that cannot be written drops
// the value: the program starts regardless.
class QtSettingsStore : public SettingsStore {
public:
    QtSettingsStore();
    std::optional<std::string> value(const std::string& section,
                                     const std::string& key) noexcept override;
    void setValue(const std::string& section, const std::string& key,
                  const std::string& text) noexcept override;

private:
    std::unique_ptr<QSettings> m_settings;
};
