#pragma once

#include "components/PlayerKeyMap.h"
#include "components/hardware/HardwareCardSettings.h"

#include <QString>
#include <QStringList>

#include <optional>

// The component library's own dialogs: choosing a profile, the settings and locations
// dialogs, the first administrator and the log-on. The desktop program shows real
// windows (components/ui); the logic only sees this interface.
struct Credentials {
    QString loginName;
    QString password;
};

// The station's levels for imported audio: the peak normalise level, and the loudness
// normalisation that takes its place when a target is set.
struct ImportLevelsChoice {
    double normaliseLevel = 0;             // percent, 0 (off) to 100
    std::optional<double> loudnessTarget;  // LUFS; nothing: off
    double truePeakCeiling = -1;           // dBTP

    bool operator==(const ImportLevelsChoice&) const = default;
};

// What the Audio Settings dialog edits: this workstation's players and diagnostics, and the
// station's import levels when a Station Database is open.
struct AudioSettingsChoice {
    int numberPlayers = 1;  // at least 1
    int engineDebug = 0;    // 0 off to 3 full
    std::optional<ImportLevelsChoice> importLevels;
    HardwareCards hardwareCards;
    PlayerKeyMap playerKeys;

    bool operator==(const AudioSettingsChoice&) const = default;
};

// What the Directory settings dialog edits: the Directory's folder (empty: the data
// location) or its server (an ODBC connect string without a password) and database name.
struct DirectorySettingsChoice {
    QString folder;
    QString serverConnect;
    QString databaseName;

    bool operator==(const DirectorySettingsChoice&) const = default;
};

struct PasswordChange {
    QString oldPassword;
    QString newPassword;
};

class ComponentDialogs {
public:
    virtual ~ComponentDialogs() = default;

    // The profile to use: one of 'existing' or a new name. Empty when none was chosen.
    virtual QString chooseProfile(const QStringList& existing, const QString& suggested) = 0;

    // The Havrel library's settings: the data location. False when cancelled.
    virtual bool editDataLocation(QString& dataLocation) = 0;

    // The Reredurid's audio locations, the primary first. False when cancelled.
    virtual bool editAudioLocations(QStringList& locations) = 0;

    // The first administrator of a new Directory; nothing when cancelled.
    // 'problem' is shown above the fields when the last answer was refused.
    virtual std::optional<Credentials> askFirstAdministrator(const QString& problem) = 0;

    // A log-on; nothing when cancelled.
    virtual std::optional<Credentials> askLogon(const QString& loginName, const QString& problem) = 0;

    // The Audio Settings; false when cancelled.
    virtual bool editAudioSettings(AudioSettingsChoice& settings) = 0;
    // Where the Directory is kept; false when cancelled. 'problem' as above.
    virtual bool editDirectorySettings(DirectorySettingsChoice& settings, const QString& problem) = 0;
    // The logged-on user's old and new password (typed twice); nothing when cancelled.
    virtual std::optional<PasswordChange> askPasswordChange(const QString& problem) = 0;
};

// Dialogs for a program that cannot show any: every question is cancelled.
class NoComponentDialogs : public ComponentDialogs {
public:
    QString chooseProfile(const QStringList&, const QString&) override { return {}; }
    bool editDataLocation(QString&) override { return false; }
    bool editAudioLocations(QStringList&) override { return false; }
    std::optional<Credentials> askFirstAdministrator(const QString&) override { return std::nullopt; }
    std::optional<Credentials> askLogon(const QString&, const QString&) override { return std::nullopt; }
    bool editAudioSettings(AudioSettingsChoice&) override { return false; }
    bool editDirectorySettings(DirectorySettingsChoice&, const QString&) override { return false; }
    std::optional<PasswordChange> askPasswordChange(const QString&) override { return std::nullopt; }
};
