#pragma once

#include "components/ComponentDialogs.h"

#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <optional>

// Component dialogs that answer from queues, one per kind of dialog, and record every
// call. A dialog with no queued answer is reported through the unexpected-call handler
// and cancelled, so a test never hangs on a question it did not foresee. The handler
// fails the running test until another one is set.
class ScriptedComponentDialogs final : public ComponentDialogs {
public:
    ScriptedComponentDialogs();

    // Queue answers, taken in order per kind. An empty profile name, nullopt locations
    // or nullopt credentials cancel the dialog.
    ScriptedComponentDialogs& answerProfile(const QString& name);
    ScriptedComponentDialogs& answerDataLocation(std::optional<QString> location);
    ScriptedComponentDialogs& answerAudioLocations(std::optional<QStringList> locations);
    ScriptedComponentDialogs& answerFirstAdministrator(std::optional<Credentials> credentials);
    ScriptedComponentDialogs& answerLogon(std::optional<Credentials> credentials);
    ScriptedComponentDialogs& answerAudioSettings(std::optional<AudioSettingsChoice> settings);
    ScriptedComponentDialogs& answerDirectorySettings(std::optional<DirectorySettingsChoice> settings);
    ScriptedComponentDialogs& answerPasswordChange(std::optional<PasswordChange> change);

    // Answers queued but not asked for yet.
    int pending() const;
    // One line per call with what the dialog was shown: "chooseProfile: A,B; suggested A",
    // "editDataLocation: /srv/havrel", "askLogon: bob; <problem>".
    QStringList calls() const { return m_calls; }
    // The problem texts shown by the first-administrator and log-on dialogs, in order
    // (empty when the dialog was shown without a problem).
    QStringList problems() const { return m_problems; }
    QStringList unexpected() const { return m_unexpected; }

    void setUnexpectedHandler(std::function<void(const QString&)> handler) { m_onUnexpected = std::move(handler); }

    QString chooseProfile(const QStringList& existing, const QString& suggested) override;
    bool editDataLocation(QString& dataLocation) override;
    bool editAudioLocations(QStringList& locations) override;
    std::optional<Credentials> askFirstAdministrator(const QString& problem) override;
    std::optional<Credentials> askLogon(const QString& loginName, const QString& problem) override;
    bool editAudioSettings(AudioSettingsChoice& settings) override;
    bool editDirectorySettings(DirectorySettingsChoice& settings, const QString& problem) override;
    std::optional<PasswordChange> askPasswordChange(const QString& problem) override;

private:
    template <typename T>
    std::optional<T> take(std::deque<T>& queue, const QString& call);

    std::deque<QString> m_profiles;
    std::deque<std::optional<QString>> m_dataLocations;
    std::deque<std::optional<QStringList>> m_audioLocations;
    std::deque<std::optional<Credentials>> m_administrators;
    std::deque<std::optional<Credentials>> m_logons;
    std::deque<std::optional<AudioSettingsChoice>> m_audioSettings;
    std::deque<std::optional<DirectorySettingsChoice>> m_directorySettings;
    std::deque<std::optional<PasswordChange>> m_passwordChanges;
    QStringList m_calls;
    QStringList m_problems;
    QStringList m_unexpected;
    std::function<void(const QString&)> m_onUnexpected;
};
