#pragma once

#include "components/SettingsCheck.h"
#include "components/SettingsProfile.h"

#include <QString>
#include <QStringList>

class ComponentDialogs;
class DirectoryInterface;

// The Havrel library: the workstation's settings profiles and the suite's general
// settings (the data location, the setup wizard's level).
class HavrelLibrary {
public:
    explicit HavrelLibrary(ComponentDialogs& dialogs);

    void setDebugLevel(int level) { m_debugLevel = level; }
    int debugLevel() const { return m_debugLevel; }

    // The profile to use. A forced name is used as it is; otherwise a single profile is
    // used without asking, and the user chooses (or names a new one) when there are none
    // or several. Empty when nothing usable was chosen.
    QString chooseProfile(const QString& forcedName);

    bool loadProfile(const QString& name);
    QString profileName() const { return m_profile.name(); }

    SettingsCheck checkSettings();
    // The settings dialog; false when cancelled. The data location's folder is created.
    bool showSettingsDialog();

    QString dataLocation() const;
    void setDataLocation(const QString& folder);

    // 3.0 once the setup wizard has been completed (or declined for good).
    double setupWizardLevel() const;
    void setSetupWizardLevel(double level);

    // The station's server for the Station Database: an ODBC connect string without a
    // database name and without a password; empty when the Station Database is the file in
    // the data location.
    QString stationDatabaseServer() const;
    // Refuses (false, 'error' says why, nothing written) a connect string holding a password
    // or naming no driver; an empty one returns the workstation to the file.
    bool setStationDatabaseServer(const QString& connect, QString* error = nullptr);
    // The Station Database's name on the server ("Havrel3" unless set).
    QString stationDatabaseName() const;
    // Refuses a name that is not allowed on the server.
    bool setStationDatabaseName(const QString& name, QString* error = nullptr);

    bool saveProfile();

    void setDirectory(DirectoryInterface* directory) { m_directory = directory; }
    DirectoryInterface* directory() const { return m_directory; }

    // Where a standard set-up keeps the data: ~/Brindle/Havrel.
    static QString standardDataLocation();

private:
    ComponentDialogs& m_dialogs;
    SettingsProfile m_profile;
    DirectoryInterface* m_directory = nullptr;
    int m_debugLevel = 0;
};
