#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

class QSettings;

// One settings profile of a workstation: an INI file in the profiles folder. Each
// component reads and writes its own group of the same file; saving merges only the
// values that component changed, so components never overwrite each other's settings.
class SettingsProfile {
public:
    SettingsProfile();
    ~SettingsProfile();

    // Every profile on this workstation, sorted by name.
    static QStringList available();
    static QString fileOf(const QString& name);
    // A usable profile name: not empty, no path separators, no leading dot.
    static bool isValidName(const QString& name);

    // Opens the named profile (created on save when it does not exist yet).
    bool load(const QString& name);
    bool isLoaded() const { return m_settings != nullptr; }
    QString name() const { return m_name; }
    bool exists() const;

    QVariant value(const QString& group, const QString& key, const QVariant& defaultValue = {}) const;
    QString text(const QString& group, const QString& key, const QString& defaultValue = {}) const;
    double number(const QString& group, const QString& key, double defaultValue = 0) const;
    void setValue(const QString& group, const QString& key, const QVariant& value);
    void remove(const QString& group, const QString& key);

    // Writes the changes to the profile's file; false when it cannot be written.
    bool save();

private:
    QString m_name;
    std::unique_ptr<QSettings> m_settings;
};
