#pragma once

#include "components/ComponentDialogs.h"

class QWidget;

// The component library's dialogs as real windows. Every control carries an objectName
// so that window tests can fill and confirm them.
class QtComponentDialogs final : public ComponentDialogs {
public:
    explicit QtComponentDialogs(QWidget* parent = nullptr) : m_parent(parent) {}
    void setParent(QWidget* parent) { m_parent = parent; }

    QString chooseProfile(const QStringList& existing, const QString& suggested) override;
    bool editDataLocation(QString& dataLocation) override;
    bool editAudioLocations(QStringList& locations) override;
    std::optional<Credentials> askFirstAdministrator(const QString& problem) override;
    std::optional<Credentials> askLogon(const QString& loginName, const QString& problem) override;
    bool editAudioSettings(AudioSettingsChoice& settings) override;
    bool editDirectorySettings(DirectorySettingsChoice& settings, const QString& problem) override;
    std::optional<PasswordChange> askPasswordChange(const QString& problem) override;

private:
    QWidget* m_parent;
};
