/*
 * Keeps registry-style keys and values in INI files, one file per hive, with a fresh QSettings
 * opened on each call. Each call walks the backslash path into nested groups, matching every part
 * and the value name against what is stored without regard to case, then reads or writes under the
 * spelling already in the file.
 */
#include "core/Registry.h"

#include "core/ConfigRoot.h"

#include <QSettings>
#include <QStringList>

namespace Registry {

namespace {

// Finds the stored spelling of a child (group or key) matching 'name' without regard
// to case; a child not stored yet keeps the spelling asked for.
QString storedSpelling(const QStringList& children, const QString& name)
{
    // The first stored child that matches wins: asking for "SOFTWARE" when "Software" is stored
    // enters "Software".
    for (const QString& child : children)
        if (child.compare(name, Qt::CaseInsensitive) == 0)
            return child;
    return name;
}

// Enters the groups of a backslash key path, resolving each part's case.
void enterKey(QSettings& settings, const QString& key)
{
    // Forward slashes count as backslashes and empty parts are dropped, so a doubled or trailing
    // separator names the same groups.
    const QStringList parts = QString(key).replace('/', '\\').split('\\', Qt::SkipEmptyParts);
    for (const QString& part : parts)
        settings.beginGroup(storedSpelling(settings.childGroups(), part));
}

QString resolvedValueName(QSettings& settings, const QString& value)
{
    return storedSpelling(settings.childKeys(), value);
}

}  // namespace

QString hiveFile(Hive hive)
{
    return ConfigRoot::path() + (hive == Hive::LocalMachine ? "/machine.ini" : "/user.ini");
}

bool exists(Hive hive, const QString& key, const QString& value)
{
    QSettings settings(hiveFile(hive), QSettings::IniFormat);
    enterKey(settings, key);
    return settings.contains(resolvedValueName(settings, value));
}

QString readText(Hive hive, const QString& key, const QString& value, const QString& defaultValue)
{
    QSettings settings(hiveFile(hive), QSettings::IniFormat);
    enterKey(settings, key);
    const QVariant v = settings.value(resolvedValueName(settings, value));
    // A stored empty string is valid and comes back empty, not as the default.
    return v.isValid() ? v.toString() : defaultValue;
}

qint64 readNumber(Hive hive, const QString& key, const QString& value, qint64 defaultValue)
{
    QSettings settings(hiveFile(hive), QSettings::IniFormat);
    enterKey(settings, key);
    const QVariant v = settings.value(resolvedValueName(settings, value));
    if (!v.isValid())
        return defaultValue;
    bool ok = false;
    // A stored text that is not a whole number after trimming, such as "12kB", gives the default.
    const qint64 n = v.toString().trimmed().toLongLong(&ok);
    return ok ? n : defaultValue;
}

namespace {
bool write(Hive hive, const QString& key, const QString& value, const QVariant& data)
{
    QSettings settings(hiveFile(hive), QSettings::IniFormat);
    enterKey(settings, key);
    // A new value keeps the spelling passed in; an existing one is overwritten under its stored
    // spelling, so a change of case never makes a second entry.
    settings.setValue(resolvedValueName(settings, value), data);
    settings.sync();
    // sync writes to disk now, so a failed write shows in the status returned.
    return settings.status() == QSettings::NoError;
}
}  // namespace

bool writeText(Hive hive, const QString& key, const QString& value, const QString& data)
{
    return write(hive, key, value, data);
}

bool writeNumber(Hive hive, const QString& key, const QString& value, qint64 data)
{
    return write(hive, key, value, data);
}

}  // namespace Registry
