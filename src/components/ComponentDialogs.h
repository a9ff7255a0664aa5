#pragma once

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
};

// Dialogs for a program that cannot show any: every question is cancelled.
class NoComponentDialogs final : public ComponentDialogs {
public:
    QString chooseProfile(const QStringList&, const QString&) override { return {}; }
    bool editDataLocation(QString&) override { return false; }
    bool editAudioLocations(QStringList&) override { return false; }
    std::optional<Credentials> askFirstAdministrator(const QString&) override { return std::nullopt; }
    std::optional<Credentials> askLogon(const QString&, const QString&) override { return std::nullopt; }
};
