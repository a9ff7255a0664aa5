/*
 * Keeps each profile as an INI file named after the profile, inside the folder ConfigRoot gives,
 * through one QSettings object per loaded profile. Values are addressed as group/key. Without a
 * loaded profile, reads return the default and writes and removals do nothing. Changes stay in the
 * QSettings object until save syncs them.
 */
#include "components/SettingsProfile.h"

#include "core/ConfigRoot.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

SettingsProfile::SettingsProfile() = default;
SettingsProfile::~SettingsProfile() = default;

QStringList SettingsProfile::available()
{
    QStringList names;
    const QFileInfoList files = QDir(ConfigRoot::profilesFolder()).entryInfoList({"*.ini"}, QDir::Files, QDir::Name);
    for (const QFileInfo& file : files)
        names << file.completeBaseName();
    return names;
}

QString SettingsProfile::fileOf(const QString& name)
{
    return ConfigRoot::profilesFolder() + '/' + name + ".ini";
}

bool SettingsProfile::isValidName(const QString& name)
{
    const QString trimmed = name.trimmed();
    // A name with leading or trailing spaces is refused rather than trimmed.
    return !trimmed.isEmpty() && trimmed == name && !name.contains('/') && !name.contains('\\')
        && !name.startsWith('.');
}

bool SettingsProfile::load(const QString& name)
{
    if (!isValidName(name))
        return false;
    m_name = name;
    m_settings = std::make_unique<QSettings>(fileOf(name), QSettings::IniFormat);
    // A file that does not exist yet is not an error for QSettings, so a new profile loads.
    return m_settings->status() == QSettings::NoError;
}

bool SettingsProfile::exists() const { return isLoaded() && QFileInfo::exists(fileOf(m_name)); }

QVariant SettingsProfile::value(const QString& group, const QString& key, const QVariant& defaultValue) const
{
    return m_settings ? m_settings->value(group + '/' + key, defaultValue) : defaultValue;
}

QString SettingsProfile::text(const QString& group, const QString& key, const QString& defaultValue) const
{
    return value(group, key, defaultValue).toString();
}

double SettingsProfile::number(const QString& group, const QString& key, double defaultValue) const
{
    bool ok = false;
    // The value is read as text and parsed, so " 3 " gives 3, while "three" or a missing key gives
    // the default.
    const double n = value(group, key).toString().trimmed().toDouble(&ok);
    return ok ? n : defaultValue;
}

void SettingsProfile::setValue(const QString& group, const QString& key, const QVariant& value)
{
    if (m_settings)
        m_settings->setValue(group + '/' + key, value);
}

void SettingsProfile::remove(const QString& group, const QString& key)
{
    if (m_settings)
        m_settings->remove(group + '/' + key);
}

bool SettingsProfile::save()
{
    if (!m_settings)
        return false;
    // The folder is created first, so saving works on a workstation that has no profiles folder
    // yet.
    QDir().mkpath(ConfigRoot::profilesFolder());
    m_settings->sync();
    return m_settings->status() == QSettings::NoError;
}
