/*
 * Answers component dialogs from one queue per dialog kind, filled in order by the answer methods.
 * Each dialog method builds a line of what it was shown and passes it, with its queue, to take.
 * take records the line and pops the next answer, or reports an unexpected call. An empty outer
 * optional from take means nothing was queued; the inner optional, a queued cancel, is merged with
 * it into each interface's cancel value.
 */
#include "support/ScriptedComponentDialogs.h"

#include <gtest/gtest.h>

// The default handler adds a non-fatal gtest failure, so the test goes on and the dialog counts as
// cancelled.
ScriptedComponentDialogs::ScriptedComponentDialogs()
    : m_onUnexpected([](const QString& what) { ADD_FAILURE() << what.toStdString(); })
{
}

ScriptedComponentDialogs& ScriptedComponentDialogs::answerProfile(const QString& name)
{
    // Plain names; an empty one cancels, because chooseProfile hands it back as given.
    m_profiles.push_back(name);
    return *this;
}

ScriptedComponentDialogs& ScriptedComponentDialogs::answerDataLocation(std::optional<QString> location)
{
    m_dataLocations.push_back(std::move(location));
    return *this;
}

ScriptedComponentDialogs& ScriptedComponentDialogs::answerAudioLocations(std::optional<QStringList> locations)
{
    m_audioLocations.push_back(std::move(locations));
    return *this;
}

ScriptedComponentDialogs& ScriptedComponentDialogs::answerFirstAdministrator(std::optional<Credentials> credentials)
{
    m_administrators.push_back(std::move(credentials));
    return *this;
}

ScriptedComponentDialogs& ScriptedComponentDialogs::answerLogon(std::optional<Credentials> credentials)
{
    m_logons.push_back(std::move(credentials));
    return *this;
}

ScriptedComponentDialogs& ScriptedComponentDialogs::answerAudioSettings(std::optional<AudioSettingsChoice> settings)
{
    m_audioSettings.push_back(std::move(settings));
    return *this;
}

ScriptedComponentDialogs&
ScriptedComponentDialogs::answerDirectorySettings(std::optional<DirectorySettingsChoice> settings)
{
    m_directorySettings.push_back(std::move(settings));
    return *this;
}

ScriptedComponentDialogs& ScriptedComponentDialogs::answerPasswordChange(std::optional<PasswordChange> change)
{
    m_passwordChanges.push_back(std::move(change));
    return *this;
}

// The sum over all eight queues; prepareStation uses 0 to confirm that its queued answer was used.
int ScriptedComponentDialogs::pending() const
{
    return int(m_profiles.size() + m_dataLocations.size() + m_audioLocations.size() + m_administrators.size()
               + m_logons.size() + m_audioSettings.size() + m_directorySettings.size() + m_passwordChanges.size());
}

// Calls are stored trimmed, so "editDataLocation: " with an empty location is kept as
// "editDataLocation:"; the unexpected message keeps the untrimmed text. The handler is checked
// because setUnexpectedHandler may install an empty function.
template <typename T>
std::optional<T> ScriptedComponentDialogs::take(std::deque<T>& queue, const QString& call)
{
    m_calls << call.trimmed();
    if (queue.empty()) {
        const QString what = "Unexpected dialog: " + call;
        m_unexpected << what;
        if (m_onUnexpected)
            m_onUnexpected(what);
        return std::nullopt;
    }
    T answer = std::move(queue.front());
    queue.pop_front();
    return answer;
}

QString ScriptedComponentDialogs::chooseProfile(const QStringList& existing, const QString& suggested)
{
    // An unexpected call yields an empty name, the same as a cancel.
    return take(m_profiles, "chooseProfile: " + existing.join(',') + "; suggested " + suggested)
        .value_or(QString());
}

bool ScriptedComponentDialogs::editDataLocation(QString& dataLocation)
{
    const auto answer = take(m_dataLocations, "editDataLocation: " + dataLocation);
    // False both when nothing was queued and when a cancel was queued; dataLocation is then left
    // as it was.
    if (!answer || !*answer)
        return false;
    dataLocation = **answer;
    return true;
}

bool ScriptedComponentDialogs::editAudioLocations(QStringList& locations)
{
    const auto answer = take(m_audioLocations, "editAudioLocations: " + locations.join(','));
    if (!answer || !*answer)
        return false;
    locations = **answer;
    return true;
}

std::optional<Credentials> ScriptedComponentDialogs::askFirstAdministrator(const QString& problem)
{
    m_problems << problem;
    // value_or(std::nullopt) flattens the nested optional, so an unexpected call and a queued
    // cancel both give nullopt.
    return take(m_administrators, "askFirstAdministrator: " + problem).value_or(std::nullopt);
}

std::optional<Credentials> ScriptedComponentDialogs::askLogon(const QString& loginName, const QString& problem)
{
    m_problems << problem;
    return take(m_logons, "askLogon: " + loginName + "; " + problem).value_or(std::nullopt);
}

bool ScriptedComponentDialogs::editAudioSettings(AudioSettingsChoice& settings)
{
    const auto answer = take(m_audioSettings, "editAudioSettings: " + QString::number(settings.numberPlayers) + ',' +
                                                  QString::number(settings.engineDebug));
    if (!answer || !*answer)
        return false;
    settings = **answer;
    return true;
}

bool ScriptedComponentDialogs::editDirectorySettings(DirectorySettingsChoice& settings, const QString& problem)
{
    // The problem is recorded before take, so it is kept even when the call was unexpected.
    m_problems << problem;
    const auto answer = take(m_directorySettings, "editDirectorySettings: " + settings.folder + ';' +
                                                      settings.serverConnect + ';' + settings.databaseName);
    if (!answer || !*answer)
        return false;
    settings = **answer;
    return true;
}

std::optional<PasswordChange> ScriptedComponentDialogs::askPasswordChange(const QString& problem)
{
    m_problems << problem;
    return take(m_passwordChanges, "askPasswordChange: " + problem).value_or(std::nullopt);
}
