#pragma once

#include <QString>
#include <QStringList>

// What the setup wizard asks. Roles are 1 to 4 (0: none chosen yet).
struct SetupAnswers {
    QString stationName;
    QString computerName;
    int role = 0;
    bool singleStation = true;  // the only station broadcast from this computer
    QString dataLocation;
    QString directoryLocation;
    QStringList rereduridLocations;  // the primary first
};

// The setup wizard's logic: loads the answers a workstation had before, checks each page,
// composes the summary and, on Finish, applies a role's settings to a profile. Nothing is
// written anywhere before apply().
class SetupWizard {
public:
    enum Page { GeneralInformation = 0, DataLocation = 1, RoleSelection = 2, Summary = 3, Finished = 4 };
    static constexpr int PageCount = 5;
    static constexpr int RoleCount = 4;
    static constexpr double CompletedLevel = 3.0;

    // Where the role settings live in the profile (group kSettingsGroup).
    static inline const QString kSettingsGroup = QStringLiteral("Havrel");
    static inline const QString kOnAirMode = QStringLiteral("OnAirMode");
    static inline const QString kStationDatabaseChoice = QStringLiteral("StationDatabaseChoice");
    static inline const QString kStationDatabase = QStringLiteral("StationDatabase");
    static inline const QString kWarnBeforeMiniSeguePlay = QStringLiteral("WarnBeforeMiniSeguePlay");
    static inline const QString kQuitRequiresLogin = QStringLiteral("QuitRequiresLogin");
    static inline const QString kLogonWithSystemUser = QStringLiteral("LogonWithSystemUser");
    static inline const QString kNewStationDatabase = QStringLiteral("Havrel3.mdb");

    explicit SetupWizard(const QString& profileName);

    QString profileName() const { return m_profile; }
    // Pre-sets the answers from the registry and the profile, with the standard folders
    // under the home folder where nothing is set. False for an unusable profile name.
    bool load();

    SetupAnswers& answers() { return m_answers; }
    const SetupAnswers& answers() const { return m_answers; }

    // The registry key of a profile's answers.
    static QString registryKey(const QString& profileName);

    static QString pageHeading(int page);
    static QString pageQuestion(int page);
    static QString welcomeText();
    static QString finishedText();
    static QString singleStationQuestion();
    static QString singleStationCaption();
    static QString multiStationCaption();
    // With the '&' of its access key.
    static QString roleCaption(int role);
    static QString roleDescription(int role);

    // The Station Database choice at start-up a role sets: 0 never asked for one; 1, or 2
    // on a computer that broadcasts for several stations, asked for one.
    static int stationDatabaseChoice(int role, bool singleStation);
    // The summary's advice for a data location on a network share.
    static QString networkShareText();

    // The message that keeps the user on a page, or empty when the page may be left.
    QString pageProblem(int page) const;
    // The first problem of all pages, or empty.
    QString problem() const;

    QString summaryText() const;

    // The Finish steps. False when something could not be done (the wizard stays open);
    // 'message' then holds what was wrong, which has been shown unless silent.
    bool apply(bool silent, QString* message = nullptr);

private:
    QString m_profile;
    SetupAnswers m_answers;
};
