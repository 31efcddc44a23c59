#pragma once

#include "midi_out/settings_store.h"

#include <QSettings>

// The per-user settings of organisation and application "Tessaline" in
// Qt's native form: on Linux ~/.config/Tessaline/Tessaline.conf (or under
// $XDG_CONFIG_HOME). A file that cannot be read reads as empty, and one that
// cannot be written drops the value: the program starts regardless.
class QtSettingsStore : public SettingsStore {
public:
    QtSettingsStore();
    std::optional<std::string> value(const std::string& section, const std::string& key) override;
    void setValue(const std::string& section, const std::string& key,
                  const std::string& text) override;

private:
    QSettings m_settings;
};
