/*
 * Keeps the workstation's Havrel settings under one group of a SettingsProfile and reaches the
 * user through ComponentDialogs. The usual order is chooseProfile, then loadProfile, then
 * checkSettings, with showSettingsDialog when that answers Bad. The setters change only the loaded
 * profile, and saveProfile is called to keep them. Server settings are checked through
 * ServerLocation before anything is written.
 */
#include "components/HavrelLibrary.h"

#include "components/ComponentDialogs.h"
#include "components/FileUtility.h"
#include "components/ServerLocation.h"
#include "components/SuiteDatabase.h"

#include <QDir>
#include <QFileInfo>

namespace {
const QString kGroup = QStringLiteral("Havrel");
const QString kDataLocation = QStringLiteral("DataLocation");
const QString kSetupWizardLevel = QStringLiteral("SetupWizardLevel");
const QString kStationDatabase = QStringLiteral("Havrel3.mdb");
const QString kStationDatabaseServer = QStringLiteral("StationDatabaseServer");
const QString kStationDatabaseName = QStringLiteral("StationDatabaseName");
const QString kDefaultStationDatabaseName = QStringLiteral("Havrel3");

// Fills 'error' only when the caller passed one, and always answers false so that a setter can
// return it directly.
bool refuse(QString* error, const QString& why)
{
    if (error)
        *error = why;
    return false;
}
}  // namespace

HavrelLibrary::HavrelLibrary(ComponentDialogs& dialogs) : m_dialogs(dialogs) {}

QString HavrelLibrary::standardDataLocation() { return QDir::homePath() + "/Brindle/Havrel"; }

QString HavrelLibrary::chooseProfile(const QString& forcedName)
{
    // A forced name skips every dialog; an invalid one gives an empty answer, not a fallback.
    if (!forcedName.isEmpty())
        return SettingsProfile::isValidName(forcedName) ? forcedName : QString();
    const QStringList existing = SettingsProfile::available();
    if (existing.size() == 1)
        return existing.first();
    // The dialog suggests "Default" when no profile exists and the first existing one otherwise.
    // The chosen name is validated like a forced one.
    const QString chosen = m_dialogs.chooseProfile(existing, existing.isEmpty() ? QStringLiteral("Default") : existing.first());
    return SettingsProfile::isValidName(chosen) ? chosen : QString();
}

bool HavrelLibrary::loadProfile(const QString& name) { return m_profile.load(name); }

SettingsCheck HavrelLibrary::checkSettings()
{
    const QString location = dataLocation();
    // A location that is set is judged as it stands: a missing folder gives Bad, with no fallback
    // to the standard place.
    if (!location.isEmpty())
        return QFileInfo(location).isDir() ? SettingsCheck::Good : SettingsCheck::Bad;
    const QString standard = standardDataLocation();
    // fileLength is -1 only for a missing file, so even an empty database file counts. The
    // location found goes into the loaded profile.
    if (FileUtility::fileLength(standard + '/' + kStationDatabase) >= 0) {
        setDataLocation(standard);
        return SettingsCheck::Discovered;
    }
    return SettingsCheck::Bad;
}

bool HavrelLibrary::showSettingsDialog()
{
    QString location = dataLocation();
    if (location.isEmpty())
        location = standardDataLocation();
    if (!m_dialogs.editDataLocation(location))
        return false;
    // A location cleared to blanks is stored empty, so the next checkSettings searches the
    // standard place again.
    location = location.trimmed();
    if (!location.isEmpty())
        FileUtility::createFolderPath(location);  // a folder that cannot be made shows up as bad settings
    setDataLocation(location);
    return true;
}

QString HavrelLibrary::dataLocation() const { return m_profile.text(kGroup, kDataLocation); }

void HavrelLibrary::setDataLocation(const QString& folder) { m_profile.setValue(kGroup, kDataLocation, folder); }

double HavrelLibrary::setupWizardLevel() const { return m_profile.number(kGroup, kSetupWizardLevel, 0.0); }

void HavrelLibrary::setSetupWizardLevel(double level) { m_profile.setValue(kGroup, kSetupWizardLevel, level); }

QString HavrelLibrary::stationDatabaseServer() const { return m_profile.text(kGroup, kStationDatabaseServer).trimmed(); }

bool HavrelLibrary::setStationDatabaseServer(const QString& connect, QString* error)
{
    const QString trimmed = connect.trimmed();
    if (trimmed.isEmpty()) {
        m_profile.remove(kGroup, kStationDatabaseServer);
        return true;
    }
    // The check uses the database name stored at this moment. On a problem nothing is written.
    if (const QString problem = ServerLocation::settingProblem(trimmed, stationDatabaseName()); !problem.isEmpty())
        return refuse(error, problem);
    m_profile.setValue(kGroup, kStationDatabaseServer, trimmed);
    return true;
}

QString HavrelLibrary::stationDatabaseName() const
{
    const QString name = m_profile.text(kGroup, kStationDatabaseName).trimmed();
    return name.isEmpty() ? kDefaultStationDatabaseName : name;
}

bool HavrelLibrary::setStationDatabaseName(const QString& name, QString* error)
{
    const QString trimmed = name.trimmed();
    if (!trimmed.isEmpty() && !ServerLocation::isSafeServerName(trimmed))
        return refuse(error, ServerLocation::unsafeNameText(trimmed));
    // Clearing the name removes the key, so stationDatabaseName falls back to the default name.
    if (trimmed.isEmpty())
        m_profile.remove(kGroup, kStationDatabaseName);
    else
        m_profile.setValue(kGroup, kStationDatabaseName, trimmed);
    return true;
}

bool HavrelLibrary::saveProfile() { return m_profile.save(); }
