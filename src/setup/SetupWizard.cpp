/*
 * Holds the setup wizard's logic without any window. load() fills SetupAnswers from the registry
 * and the profile; a caller then edits them through answers(), and the page checks and
 * summaryText() read them. apply() first runs every step that can fail: the data folder, the
 * Station Database, the Directory folder and the registry. Only then does it load the profile
 * objects, set the role's values and save them together. Failures go through fail, which stores
 * the message, or through stop, which also shows it unless silent.
 */
#include "setup/SetupWizard.h"

#include "core/DiagnosticLog.h"
#include "core/ErrorReport.h"
#include "core/ProgramIdentity.h"
#include "core/Prompter.h"
#include "components/ComponentDialogs.h"
#include "components/FileSystemKind.h"
#include "components/FileUtility.h"
#include "components/HavrelLibrary.h"
#include "core/Registry.h"
#include "components/RereduridInterface.h"
#include "components/SettingsProfile.h"
#include "setup/DAO_DatabaseFunctions.h"

#include <QDir>
#include <QFileInfo>

using brGeneral::WriteDebugLine;

namespace {

// The group and key under which the profile keeps the Brindle Directory's folder. load() reads
// them and apply() writes them.
const QString kDirectoryGroup = QStringLiteral("Directory");
const QString kDirectoryLocation = QStringLiteral("Location");

// On-air modes as the players read them.
constexpr int kOnAirAlways = 255;
// apply() writes this as kOnAirMode for role 2. Role 1 gets kOnAirAlways, and roles 3 and 4 get
// kOnAirNever.
constexpr int kOnAirSimple = 50;
constexpr int kOnAirNever = 0;

// load() offers this folder when the profile has no Directory location. apply() creates whichever
// folder is in the answers at that point.
QString standardDirectoryLocation() { return QDir::homePath() + "/Brindle/Directory"; }

// Only 1 to RoleCount (4) are real choices. load() turns any other stored role into 0, and
// pageProblem refuses 0 on the role page.
bool validRole(int role) { return role >= 1 && role <= SetupWizard::RoleCount; }

// Drops the first '&' so the caption reads as plain text in the summary. For example, "&Production
// Use - never 'On-Air'" becomes "Production Use - never 'On-Air'".
QString withoutAccessKey(QString caption) { return caption.remove(caption.indexOf('&'), 1); }

// Wraps a name in double quotes for the error messages built in apply().
QString quoted(const QString& text) { return '"' + text + '"'; }

// A database the folder listing named, as a path.
QString inFolder(const QString& folder, const QString& name)
{
    // A name from the listing may be bare or already a path. For example, "Havrel3.mdb" in
    // "C:/Data" becomes "C:/Data/Havrel3.mdb", while an absolute "D:/x.mdb" is kept as it is.
    return QFileInfo(name).isAbsolute() ? name : QDir(folder).filePath(name);
}

}  // namespace

// Only stores the name. The answers stay at their defaults until load() runs or the caller sets
// them.
SetupWizard::SetupWizard(const QString& profileName) : m_profile(profileName) {}

QString SetupWizard::registryKey(const QString& profileName)
{
    // For the profile "Demo" this gives kProgramKey followed by "\Profiles\Demo". The role is kept
    // in the "\SetupWizard" subkey beneath it.
    return ProgramIdentity::kProgramKey + "\\Profiles\\" + profileName;
}

bool SetupWizard::load()
{
    // An unusable name returns before anything is read, so the answers keep whatever they held.
    if (!SettingsProfile::isValidName(m_profile))
        return false;
    const QString key = registryKey(m_profile);
    // Reset first, so that no answer from an earlier load survives a value the registry lacks.
    m_answers = {};
    m_answers.stationName = Registry::readText(Hive::LocalMachine, key, QStringLiteral("StationName"));
    m_answers.computerName = Registry::readText(Hive::LocalMachine, key, QStringLiteral("ComputerName"));
    // Any stored number outside 1 to 4 becomes 0 (none chosen). For example, a stored 7 leaves the
    // role page unanswered.
    const qint64 role = Registry::readNumber(Hive::LocalMachine, key + "\\SetupWizard", QStringLiteral("Role"));
    m_answers.role = validRole(int(role)) ? int(role) : 0;

    // Read only: these objects are never saved, so loading leaves the profile untouched.
    NoComponentDialogs noDialogs;
    HavrelLibrary havrel(noDialogs);
    RereduridInterface reredurid(noDialogs);
    SettingsProfile profile;
    // If any of the three loads fails, load() returns false. The station name, computer name and
    // role already read stay in the answers.
    if (!havrel.loadProfile(m_profile) || !reredurid.loadProfile(m_profile) || !profile.load(m_profile))
        return false;

    m_answers.dataLocation = havrel.dataLocation();
    // A blank or whitespace-only location is replaced by the library's standard data location.
    if (m_answers.dataLocation.trimmed().isEmpty())
        m_answers.dataLocation = HavrelLibrary::standardDataLocation();
    m_answers.directoryLocation = profile.text(kDirectoryGroup, kDirectoryLocation);
    if (m_answers.directoryLocation.trimmed().isEmpty())
        m_answers.directoryLocation = standardDirectoryLocation();
    // One entry per location the profile has; a location never set gets the standard folder.
    m_answers.rereduridLocations = reredurid.audioLocations();
    // An empty list gets one blank entry, which the loop below turns into the standard audio
    // location. This way there is always a primary location to show.
    if (m_answers.rereduridLocations.isEmpty())
        m_answers.rereduridLocations << QString();
    for (QString& location : m_answers.rereduridLocations)
        if (location.trimmed().isEmpty())
            location = RereduridInterface::standardAudioLocation();
    // Only a stored 2 means several stations. A missing key (default 1) or any other value counts
    // as a single station.
    m_answers.singleStation = profile.number(kSettingsGroup, kStationDatabaseChoice, 1) != 2;
    return true;
}

// Headings follow the Page numbers. Any page outside 0 to 4 gets an empty heading.
QString SetupWizard::pageHeading(int page)
{
    switch (page) {
    case GeneralInformation: return QStringLiteral("General Information");
    case DataLocation: return QStringLiteral("Data Location");
    case RoleSelection: return QStringLiteral("Role Selection");
    case Summary: return QStringLiteral("Summary");
    case Finished: return QStringLiteral("Finished Setting up Havrel v3");
    default: return {};
    }
}

// The Finished page and unknown pages have no question, so they get an empty string.
QString SetupWizard::pageQuestion(int page)
{
    switch (page) {
    case GeneralInformation: return QStringLiteral("What is the name of your Station?");
    case DataLocation: return QStringLiteral("Where do you want to store your Havrel v3 Files?");
    case RoleSelection: return QStringLiteral("Which role best describes the way this computer is used?");
    case Summary: return QStringLiteral("The following settings will be set by the wizard");
    default: return {};
    }
}

QString SetupWizard::welcomeText()
{
    return QStringLiteral("This Wizard helps you to set up Havrel v3 by choosing from a variety of pre-defined "
                          "templates ('Roles'). These cover most of the normal situations that Havrel is used in.")
        + "\n\n" + QStringLiteral("If you want to setup Havrel manually instead, click 'Cancel' now to close this wizard.");
}

QString SetupWizard::finishedText()
{
    return QStringLiteral("Your Havrel system has now been set up using the information you supplied in this Wizard.")
        + "\n\n"
        + QStringLiteral("Please check each group of settings to make sure they suit your station, and add the "
                         "settings no role can know about, such as your hardware lines.");
}

QString SetupWizard::singleStationQuestion()
{
    return QStringLiteral("Is this the only Station that you broadcast using this Computer?");
}

QString SetupWizard::singleStationCaption() { return QStringLiteral("Yes, this is the only Station."); }

QString SetupWizard::multiStationCaption()
{
    return QStringLiteral("No, this broadcasts to different stations or is used for training.");
}

// Role numbers 1 to 4 match the button ids the form gives its role options. The caption keeps its
// '&' for the access key.
QString SetupWizard::roleCaption(int role)
{
    switch (role) {
    case 1: return QStringLiteral("&On-Air Studio - always 'On-Air'");
    case 2: return QStringLiteral("O&n-Air Studio - not always 'On-Air'");
    case 3: return QStringLiteral("&Production Use - never 'On-Air'");
    case 4: return QStringLiteral("&Administration Computer");
    default: return {};
    }
}

QString SetupWizard::roleDescription(int role)
{
    switch (role) {
    case 1:
        return QStringLiteral("This is the only Studio that is live 'On-Air' - other studios are used for production/show prep.");
    case 2: return QStringLiteral("This studio is used 'On-Air', but others are also used regularly.");
    case 3:
        return QStringLiteral("This computer is never used 'On-Air', but is used to prepare shows or for production purposes.");
    case 4:
        return QStringLiteral("This computer is used for administration - i.e. maintaining the Reredurid or for Scheduling.");
    default: return {};
    }
}

// Examples: role 1 or 2 with singleStation false gives 2, and with true gives 1. Role 4 gives 1
// whatever singleStation is. Role 3, or an invalid role, gives 0, so the user is never asked.
// summaryText() and apply() both use this value.
int SetupWizard::stationDatabaseChoice(int role, bool singleStation)
{
    switch (role) {
    case 1:
    case 2: return singleStation ? 1 : 2;
    case 4: return 1;
    default: return 0;
    }
}

QString SetupWizard::networkShareText()
{
    return QStringLiteral("The main Havrel System files are on a network share: its Station Database is kept there "
                          "without a write-ahead log, as a share needs. When several workstations use this station, "
                          "its databases are best served by the database server.");
}

// Every check ignores surrounding whitespace. Pages other than the first three never hold the user
// back.
QString SetupWizard::pageProblem(int page) const
{
    const SetupAnswers& a = m_answers;
    switch (page) {
    case GeneralInformation:
        if (a.stationName.trimmed().isEmpty())
            return QStringLiteral("You must enter the name of your Station");
        if (a.computerName.trimmed().isEmpty())
            return QStringLiteral("You must enter the name that describes this computers location");
        return {};
    case DataLocation:
        if (a.dataLocation.trimmed().isEmpty())
            return QStringLiteral("You must select a folder for the 'Data location' that will contain the main Havrel files");
        if (a.directoryLocation.trimmed().isEmpty())
            return QStringLiteral("You must select a folder for the 'Brindle Directory'");
        // The primary location is checked on its own so that a missing primary gets the plain
        // message. Blank extra entries get the hint to open Advanced.
        if (a.rereduridLocations.isEmpty() || a.rereduridLocations.first().trimmed().isEmpty())
            return QStringLiteral("You must select a folder for the 'Reredurid'");
        for (const QString& location : a.rereduridLocations)
            if (location.trimmed().isEmpty())
                return QStringLiteral("You must select a folder for each location that the 'Reredurid' uses - click "
                                      "'Advanced' to see a full list");
        return {};
    case RoleSelection:
        if (!validRole(a.role))
            return QStringLiteral("You must select the 'Role' that best describes what this computer will be used for");
        return {};
    default: return {};
    }
}

// Pages are checked in order, so for example a blank station name is reported before a blank data
// location. apply() calls this to refuse before it touches anything.
QString SetupWizard::problem() const
{
    for (int page = 0; page < PageCount; ++page) {
        const QString text = pageProblem(page);
        if (!text.isEmpty())
            return text;
    }
    return {};
}

QString SetupWizard::summaryText() const
{
    const SetupAnswers& a = m_answers;
    QStringList lines;
    // The two leading blank lines put space above the heading in the summary box.
    lines << QString() << QString() << QStringLiteral("When you click next, the following settings will be applied:");
    lines << QString() << "Role : " + withoutAccessKey(roleCaption(a.role));
    // Only a role whose Station Database choice is not "never" is asked for one.
    QStringList selectDatabase;
    // selectDatabase holds zero or one line. Appending an empty list adds nothing, so role 3
    // (choice 0) gets no database line.
    if (validRole(a.role) && stationDatabaseChoice(a.role, a.singleStation) != 0)
        selectDatabase << QStringLiteral("You will be asked to select a Station Database as Havrel loads");
    // With no role chosen (0), only the "Role : " line with an empty caption appears above the
    // locations.
    switch (a.role) {
    case 1:
    case 2:
        lines << (a.role == 1 ? QStringLiteral("On-Air mode will be set to 'Always'")
                              : QStringLiteral("On-Air mode will be set to 'Simple'"))
              << selectDatabase << QStringLiteral("You will be warned before playing audio from the Mini Segue Editor")
              << QStringLiteral("You will not be able to quit from Havrel if you are not logged in");
        break;
    case 3: lines << QStringLiteral("On-Air mode will be set to 'Never'") << selectDatabase; break;
    case 4:
        lines << QStringLiteral("On-Air mode will be set to 'Never'") << selectDatabase
              << QStringLiteral("Havrel will try to log you in with your Windows(TM) username when it loads");
        break;
    default: break;
    }
    lines << QString();
    lines << "The main Havrel System files will be stored: \t" + a.dataLocation.trimmed();
    lines << "The Brindle Directory will be stored in: \t" + a.directoryLocation.trimmed();
    QStringList reredurid;
    for (const QString& location : a.rereduridLocations)
        reredurid << location.trimmed();
    // All locations go on one line, for example "C:/Audio; D:/More". Entries are trimmed but not
    // cleaned the way apply() cleans them.
    lines << "The Reredurid will be stored in: \t" + reredurid.join(QStringLiteral("; "));
    // The network-share advice is looked up only for a non-blank data location.
    if (!a.dataLocation.trimmed().isEmpty() && FileSystemKind::isOnNetworkShare(a.dataLocation.trimmed()))
        lines << QString() << networkShareText();
    return lines.join('\n');
}

bool SetupWizard::apply(bool silent, QString* message)
{
    WriteDebugLine("Setup Wizard - Applying to Profile '" + m_profile + "'", brGeneral::dbmNormal, brGeneral::brIndent);
    // Stores the message for the caller and closes the debug indent opened above. Every failure
    // returns through here, so the log's indentation stays balanced.
    const auto fail = [&](const QString& text) {
        if (message)
            *message = text;
        WriteDebugLine(QStringLiteral("Failed so finished"), brGeneral::dbmNormal, brGeneral::brOutdent);
        return false;
    };
    // Used for problems the user can put right in the wizard. It shows a message box unless
    // silent, then logs and fails. The ErrorText calls pass 'silent' on themselves instead.
    const auto stop = [&](const QString& text) {
        if (!silent)
            prompter().message(text, PromptButtons::Ok, PromptIcon::Exclamation);
        WriteDebugLine(text);
        return fail(text);
    };

    if (!SettingsProfile::isValidName(m_profile))
        return fail(brGeneral::ErrorText("setting up the profile " + quoted(m_profile), QStringLiteral("Not a usable profile name"), silent));
    // Re-checks every page, so a caller that skipped the page checks still cannot apply blank
    // answers.
    if (const QString text = problem(); !text.isEmpty())
        return stop(text);

    const SetupAnswers& a = m_answers;
    const int role = a.role;
    // Paths are trimmed and cleaned before they are created and saved. For example, "
    // C:/Data/../Havrel/ " becomes "C:/Havrel".
    const QString dataLocation = QDir::cleanPath(a.dataLocation.trimmed());
    const QString directoryLocation = QDir::cleanPath(a.directoryLocation.trimmed());
    QStringList rereduridLocations;
    for (const QString& location : a.rereduridLocations)
        rereduridLocations << QDir::cleanPath(location.trimmed());

    // Everything that can fail comes first, so that a refused Finish leaves the profile and
    // the registry as they were and the user can correct the answers and try again.
    WriteDebugLine("Creating Data folder " + dataLocation);
    if (!FileUtility::createFolderPath(dataLocation))
        return fail(brGeneral::ErrorTextFromErr("creating the Data location folder " + quoted(dataLocation),
                                                ErrorNumber::PathFileAccessError, silent));

    WriteDebugLine(QStringLiteral("Looking for Station Databases"));
    QString stationDatabase;
    // No database means one is created. Exactly one is used as it is. With several,
    // stationDatabase stays empty, so no database is written and the choice is left to start-up.
    const QStringList existing = DAO_DatabaseFunctions::ListDatabases(dataLocation, DAO_DatabaseFunctions::StationDatabaseType);
    if (existing.isEmpty()) {
        const QString file = QDir(dataLocation).filePath(kNewStationDatabase);
        WriteDebugLine("Creating Station Database " + file);
        DatabaseDescription description;
        description.description = a.stationName.trimmed();
        description.type = DAO_DatabaseFunctions::StationDatabaseType;
        // A file of that name that is not a Station Database is never taken over.
        const bool taken = FileUtility::fileLength(file) > 0;  // an empty file is simply replaced
        // OpenOrCreate counts as having failed on any non-zero result, as does a non-empty file
        // already in the way. Either case stops with a message the user can act on.
        if (taken || DAO_DatabaseFunctions::OpenOrCreate(file, DAO_DatabaseFunctions::StationDatabaseType, true, description) != 0)
            return stop("The wizard could not create a new Station Database in " + quoted(dataLocation));
        stationDatabase = file;
    } else if (existing.size() == 1) {
        stationDatabase = inFolder(dataLocation, existing.first());
        WriteDebugLine("Using existing Station Database " + stationDatabase);
    } else {
        WriteDebugLine(QStringLiteral("Several Station Databases - chosen as Havrel loads"));
    }

    WriteDebugLine("Creating Directory folder " + directoryLocation);
    // A Directory folder that cannot be created fails the Finish. Reredurid folders below only log
    // their failure.
    if (!FileUtility::createFolderPath(directoryLocation))
        return fail(brGeneral::ErrorTextFromErr("creating the Brindle Directory's folder " + quoted(directoryLocation),
                                                ErrorNumber::PathFileAccessError, silent));
    // A fresh workstation should start without being asked for its Reredurid again; a
    // location that cannot be made here (a share not mounted yet) is checked as Havrel loads.
    for (const QString& location : rereduridLocations)
        if (!FileUtility::createFolderPath(location))
            WriteDebugLine("Could not create Reredurid folder " + location);

    // Before any profile value is set: a profile object with changes saves them when it goes.
    WriteDebugLine(QStringLiteral("Writing Registry"));
    // The registry is written before the profile objects are made. If writing fails, the folders
    // and any new Station Database remain, but the profile is unchanged.
    const QString key = registryKey(m_profile);
    if (!Registry::writeText(Hive::LocalMachine, key, QStringLiteral("StationName"), a.stationName.trimmed())
        || !Registry::writeText(Hive::LocalMachine, key, QStringLiteral("ComputerName"), a.computerName.trimmed())
        || !Registry::writeNumber(Hive::LocalMachine, key + "\\SetupWizard", QStringLiteral("Role"), role))
        return fail(brGeneral::ErrorText(QStringLiteral("writing the Setup Wizard's answers to the registry"), QString(), silent));

    WriteDebugLine("Writing settings for Role " + QString::number(role));
    NoComponentDialogs noDialogs;
    HavrelLibrary havrel(noDialogs);
    RereduridInterface reredurid(noDialogs);
    SettingsProfile profile;
    // The profile objects are loaded fresh here rather than reused from load(). The profile
    // therefore changes only after every earlier step has succeeded.
    if (!havrel.loadProfile(m_profile) || !reredurid.loadProfile(m_profile) || !profile.load(m_profile))
        return fail(brGeneral::ErrorText("loading the profile " + quoted(m_profile), QString(), silent));

    // Role values all go into kSettingsGroup. The Directory location is written separately under
    // its own group.
    const auto set = [&](const QString& key, const QVariant& value) { profile.setValue(kSettingsGroup, key, value); };
    set(kStationDatabaseChoice, stationDatabaseChoice(role, a.singleStation));
    // problem() has already refused role 0, so one of these cases always applies. Roles 3 and 4
    // both mean never on air, and role 4 also logs on with the system user.
    switch (role) {
    case 1:
    case 2:
        set(kOnAirMode, role == 1 ? kOnAirAlways : kOnAirSimple);
        set(kWarnBeforeMiniSeguePlay, true);
        set(kQuitRequiresLogin, true);
        break;
    case 3:
        set(kOnAirMode, kOnAirNever);
        break;
    case 4:
        set(kOnAirMode, kOnAirNever);
        set(kLogonWithSystemUser, true);
        break;
    }

    // The data location is set on the library object, not on the SettingsProfile, and is saved
    // with havrel.saveProfile().
    havrel.setDataLocation(dataLocation);
    // When several databases exist this key is not set here, and the profile keeps whatever value
    // it already had.
    if (!stationDatabase.isEmpty())
        set(kStationDatabase, stationDatabase);
    profile.setValue(kDirectoryGroup, kDirectoryLocation, directoryLocation);
    reredurid.setAudioLocations(rereduridLocations);
    // Marks the wizard as completed for this profile at level 3.0.
    havrel.setSetupWizardLevel(CompletedLevel);

    WriteDebugLine(QStringLiteral("Saving Profile"));
    // Saves run in order and stop at the first failure. If a later save fails, the earlier saves
    // may already be written.
    if (!profile.save() || !havrel.saveProfile() || !reredurid.saveLocations())
        return fail(brGeneral::ErrorText("saving the profile " + quoted(m_profile), QString(), silent));
    WriteDebugLine(QStringLiteral("Finished OK"), brGeneral::dbmNormal, brGeneral::brOutdent);
    return true;
}
