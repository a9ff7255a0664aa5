#include "cli/CliStation.h"

#include "components/SettingsProfile.h"

#include <QStringList>

QString chosenProfile(const QString& given, QString& why)
{
    const QStringList profiles = SettingsProfile::available();
    if (!given.isEmpty()) {
        if (!SettingsProfile::isValidName(given) || !profiles.contains(given))
            why = "there is no profile '" + given + "'";
        return given;
    }
    if (profiles.size() != 1)
        why = profiles.isEmpty() ? QStringLiteral("this workstation has no settings profile yet")
                                 : "name the profile with --profile (one of: " + profiles.join(", ") + ')';
    return profiles.value(0);
}

QString csvValue(const QString& value)
{
    if (!value.contains(u',') && !value.contains(u'"') && !value.contains(u'\r') && !value.contains(u'\n'))
        return value;
    QString inner = value;
    inner.replace(u'"', QStringLiteral("\"\""));
    return u'"' + inner + u'"';
}
