#include "ui/qt_settings_store.h"

#include "ui/platform.h"

QtSettingsStore::QtSettingsStore() : m_settings(platform::openSettings()) {}

std::optional<std::string> QtSettingsStore::value(const std::string& section,
                                                  const std::string& key) noexcept
{
    const QString path = QString::fromStdString(section + "/" + key);
    if (m_settings->status() != QSettings::NoError || !m_settings->contains(path))
        return std::nullopt;
    return m_settings->value(path).toString().toStdString();
}

void QtSettingsStore::setValue(const std::string& section, const std::string& key,
                               const std::string& text) noexcept
{
    m_settings->setValue(QString::fromStdString(section + "/" + key), QString::fromStdString(text));
    m_settings->sync();
}
