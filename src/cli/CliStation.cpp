/*
 * Picks the profile a command works with, opens that profile's library, Station Database and cart
 * store, and writes CSV values. open must succeed before openCarts, which reuses the same audio
 * playout.
 */
#include "cli/CliStation.h"

#include "components/SettingsProfile.h"

QString chooseCliProfile(const QString& named, QString& problem)
{
    const QStringList profiles = SettingsProfile::available();
    if (named.isEmpty()) {
        // With no name given, a single profile is used without asking. With none or several, the
        // answer is empty and 'problem' says why, listing the profiles when there are several.
        if (profiles.size() == 1)
            return profiles.first();
        problem = profiles.isEmpty() ? QStringLiteral("this workstation has no settings profile yet")
                                     : "name the profile with --profile (one of: " + profiles.join(", ") + ')';
        return {};
    }
    if (!SettingsProfile::isValidName(named) || !profiles.contains(named)) {
        problem = "there is no profile '" + named + "'";
        return {};
    }
    return named;
}

QString CliStation::open(const QString& profile)
{
    // general() becomes usable only after the profile has loaded.
    if (!m_library.loadProfile(profile))
        return "the profile '" + profile + "' could not be read";
    m_general.setHavrelLibrary(&m_library);
    if (m_playout->hasStationDatabase())
        return {};
    const QString why = m_playout->lastError();
    // The playout's own error is appended only when it gave one.
    return "the profile '" + profile + "' has no Station Database that can be opened" +
           (why.isEmpty() ? QString() : ": " + why);
}

QString CliStation::openCarts(const QString& profile)
{
    // The profile needs at least one audio location.
    if (!m_reredurid.loadProfile(profile) || m_reredurid.audioLocationCount() < 1)
        return "the profile '" + profile + "' has no Reredurid location";
    m_carts = std::make_unique<CartStore>(m_reredurid, m_audio);
    // What a killed command left half changed is settled before this one reads the carts.
    m_carts->settleCutOffChanges();
    return {};
}

// For example, a"b,c becomes "a""b,c" with its inner quote doubled, while plain text is returned
// unchanged.
QString csvValue(const QString& value)
{
    if (!value.contains(u',') && !value.contains(u'"') && !value.contains(u'\r') && !value.contains(u'\n'))
        return value;
    QString inner = value;
    inner.replace(u'"', QStringLiteral("\"\""));
    return u'"' + inner + u'"';
}
