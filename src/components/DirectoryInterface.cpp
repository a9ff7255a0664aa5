/*
 * Places and opens the Directory. When the profile's Directory group names a server, a PostgreSQL
 * database of the configured name is used and created if missing. Otherwise a file in the
 * profile's folder is used. Every open first closes any previous one. After the open, finishOpen
 * prepares the schema, starts the change feed from the latest change, and refuses a Directory
 * without users unless a first administrator can be asked for. Failures go through fail(), which
 * records the error for m_lastError and logs it.
 */
#include "components/DirectoryInterface.h"

#include "core/DiagnosticLog.h"
#include "core/Prompter.h"
#include "components/ComponentDialogs.h"
#include "components/DirectoryChanges.h"
#include "components/DirectorySchema.h"
#include "components/DirectoryStatements.h"
#include "components/FileUtility.h"
#include "components/ServerLocation.h"
#include "components/SettingsProfile.h"
#include "components/SuiteDatabase.h"

#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

// The Directory's place in the profile and its opening; the other parts of the interface
// are in DirectoryLogOn, DirectoryContacts, DirectoryWebsites and DirectoryHistory.

using namespace DirectoryStatements;

namespace {
const QString kGroup = QStringLiteral("Directory");
const QString kServerKey = QStringLiteral("Server");
const QString kDatabaseNameKey = QStringLiteral("DatabaseName");
const QString kDefaultDatabaseName = QStringLiteral("Directory");
const QString kNoSettingsRight =
    QStringLiteral("You do not have the nescessary Security Permissions to change the Directory Settings");

// Why a first administrator's answer cannot be used; empty when it can.
QString administratorProblem(const Credentials& c)
{
    if (c.loginName.trimmed().isEmpty())
        return QStringLiteral("You must enter a login name.");
    return passwordProblem(c.password);
}

// Whether the server holds a database of that name; absent (with 'error') when it cannot
// be asked.
std::optional<bool> serverHasDatabase(const QSqlDatabase& catalogue, const QString& name, QString& error)
{
    QSqlQuery q(catalogue);
    if (!run(q, QStringLiteral("SELECT 1 FROM pg_database WHERE datname = ?"), {name}, error))
        return std::nullopt;
    return q.next();
}

// Creates the Directory's database on the server when there is none of that name.
bool ensureServerDatabase(const QString& serverConnect, const QString& name, QString& error)
{
    SuiteDatabase server;
    if (!server.openServer(ServerLocation::catalogueConnect(serverConnect))) {
        error = QStringLiteral("The database server cannot be reached: ") + server.errorText();
        return false;
    }
    const std::optional<bool> present = serverHasDatabase(server.db(), name, error);
    if (!present)
        return false;
    if (*present)
        return true;
    brGeneral::WriteDebugLine("Create the Directory database '" + name + "' on the server");
    QSqlQuery q(server.db());
    if (q.exec(QStringLiteral("CREATE DATABASE ") + ServerLocation::quoteIdentifier(name)))
        return true;
    const QString why = q.lastError().text();
    q.finish();
    // Another workstation starting at the same moment may have made it first.
    if (serverHasDatabase(server.db(), name, error).value_or(false))
        return true;
    error = "The Directory database '" + name + "' could not be created on the server: " + why;
    return false;
}
}  // namespace

// Each instance gets its own connection name from a fresh UUID, so two interfaces never share a Qt
// connection. The change feed is told that name and is owned by this object.
DirectoryInterface::DirectoryInterface(ComponentDialogs& dialogs, QObject* parent)
    : QObject(parent),
      m_dialogs(dialogs),
      m_database("directory-" + QUuid::createUuid().toString(QUuid::WithoutBraces)),
      m_changes(new DirectoryChanges(m_database.connectionName(), this))
{
}

DirectoryInterface::~DirectoryInterface() { close(); }

// Empty when the profile cannot be read. The Directory's own Location takes precedence over the
// shared DataLocation.
QString DirectoryInterface::folder() const
{
    SettingsProfile profile;
    if (!profile.load(m_profileName))
        return {};
    const QString own = profile.text(QStringLiteral("Directory"), QStringLiteral("Location"));
    return own.isEmpty() ? profile.text(QStringLiteral("Havrel"), QStringLiteral("DataLocation")) : own;
}

// For a folder "/srv/data" this gives "/srv/data/Directory.mdb"; it is empty when no folder is
// set.
QString DirectoryInterface::databaseFile() const
{
    const QString f = folder();
    return f.isEmpty() ? QString() : f + "/Directory.mdb";
}

QString DirectoryInterface::serverConnect() const
{
    SettingsProfile profile;
    if (!profile.load(m_profileName))
        return {};
    return profile.text(kGroup, kServerKey).trimmed();
}

// Falls back to "Directory" when the profile cannot be read or holds no name.
QString DirectoryInterface::serverDatabaseName() const
{
    SettingsProfile profile;
    const QString name = profile.load(m_profileName) ? profile.text(kGroup, kDatabaseNameKey).trimmed() : QString();
    return name.isEmpty() ? kDefaultDatabaseName : name;
}

// An empty connect removes the server key, so the next open uses the file. The setting is checked
// only when a server is given. The database name is saved in both cases.
bool DirectoryInterface::saveServerSetting(const QString& connect, const QString& databaseName)
{
    const QString server = connect.trimmed();
    const QString name = databaseName.trimmed().isEmpty() ? kDefaultDatabaseName : databaseName.trimmed();
    if (!server.isEmpty())
        if (const QString problem = ServerLocation::settingProblem(server, name); !problem.isEmpty())
            return fail(QStringLiteral("The Directory server cannot be used: ") + problem);
    SettingsProfile profile;
    if (!profile.load(m_profileName))
        return fail("The profile '" + m_profileName + "' cannot be read");
    if (server.isEmpty())
        profile.remove(kGroup, kServerKey);
    else
        profile.setValue(kGroup, kServerKey, server);
    profile.setValue(kGroup, kDatabaseNameKey, name);
    return profile.save() || fail("The profile '" + m_profileName + "' cannot be saved");
}

// On a refusal the reason is shown in a message box and false is returned. The dialog is shown
// again with the problem until a save succeeds or the user cancels, and cancelling gives false.
bool DirectoryInterface::showSettingsDialog()
{
    if (!requireLogon(QStringLiteral("change the Directory Settings")) ||
        !requireRight(RightDirectorySettings, kNoSettingsRight)) {
        prompter().message(m_lastError, PromptButtons::Ok, PromptIcon::Exclamation);
        return false;
    }
    SettingsProfile profile;
    if (!profile.load(m_profileName))
        return fail("The profile '" + m_profileName + "' cannot be read");
    DirectorySettingsChoice choice{profile.text(kGroup, QStringLiteral("Location")), serverConnect(),
                                   serverDatabaseName()};
    QString problem;
    while (m_dialogs.editDirectorySettings(choice, problem)) {
        if (!saveServerSetting(choice.serverConnect, choice.databaseName)) {
            problem = m_lastError;
            continue;
        }
        // Reloaded because saveServerSetting saved through its own profile object. Saving this
        // older copy would undo the server setting.
        profile.load(m_profileName);
        if (choice.folder.isEmpty())
            profile.remove(kGroup, QStringLiteral("Location"));
        else
            profile.setValue(kGroup, QStringLiteral("Location"), choice.folder);
        if (profile.save())
            return true;
        problem = "The profile '" + m_profileName + "' cannot be saved";
    }
    return false;
}

bool DirectoryInterface::isServer() const { return isOpen() && DirectorySchema::isServer(db()); }

QSqlDatabase DirectoryInterface::db() const { return m_database.db(); }

bool DirectoryInterface::isOpen() const { return m_database.isOpen(); }

// Always returns false, which supports both "return fail(...)" and "ok || fail(...)".
bool DirectoryInterface::fail(const QString& error)
{
    m_lastError = error;
    brGeneral::WriteDebugLine("Directory: " + error);
    return false;
}

// A configured server takes precedence over the file. An unusable server setting or a missing
// folder leaves the Directory closed.
bool DirectoryInterface::openDefaultDirectory(bool interactive)
{
    if (const QString server = serverConnect(); !server.isEmpty()) {
        const QString name = serverDatabaseName();
        if (const QString problem = ServerLocation::settingProblem(server, name); !problem.isEmpty()) {
            close();
            return fail(QStringLiteral("The Directory server cannot be used: ") + problem);
        }
        return openDirectoryServer(server, name, interactive);
    }
    const QString file = databaseFile();
    if (file.isEmpty()) {
        close();
        return fail(QStringLiteral("No Directory location is set"));
    }
    return openDirectoryFile(file, interactive);
}

bool DirectoryInterface::openDirectoryFile(const QString& file, bool interactive)
{
    close();
    m_lastError.clear();
    // The folder is created first, so a Directory in a folder that does not yet exist can be
    // created.
    FileUtility::createFolderPath(QFileInfo(file).absolutePath());
    // A file of a newer version is refused before its journal is set, so it is left as it was.
    if (!m_database.openFile(file, SuiteDatabase::Access::Write, DirectorySchema::refusal)) {
        fail(m_database.errorText());
        close();
        return false;
    }
    return finishOpen(interactive);
}

bool DirectoryInterface::openDirectoryServer(const QString& serverConnect, const QString& name, bool interactive)
{
    close();
    m_lastError.clear();
    // The name is checked before it is logged or sent to the server.
    if (!ServerLocation::isSafeServerName(name))
        return fail(ServerLocation::unsafeNameText(name));
    // The connect string is logged only with its password masked.
    brGeneral::WriteDebugLine("Open the Directory '" + name + "' on the server " + ServerLocation::masked(serverConnect));
    QString error;
    if (!ensureServerDatabase(serverConnect, name, error))
        return fail(error);
    if (!m_database.openServer(ServerLocation::databaseConnect(serverConnect, name))) {
        fail(QStringLiteral("The Directory cannot be opened on the server: ") + m_database.errorText());
        close();
        return false;
    }
    return finishOpen(interactive);
}

// Shared by both kinds of open. When prepare fails, an error already recorded is kept; otherwise
// prepare's own error is used, or the driver's last error when prepare gave none.
bool DirectoryInterface::finishOpen(bool interactive)
{
    QString error;
    if (!DirectorySchema::prepare(db(), error)) {
        if (m_lastError.isEmpty())
            fail(error.isEmpty() ? db().lastError().text() : error);
        close();
        return false;
    }
    // The changes stored before the open are history; a failure here is retried by the
    // first poll.
    if (!m_changes->startFromLatest(&error))
        brGeneral::WriteDebugLine("Directory: " + error);
    // With no users, a non-interactive open, or a cancelled or failed first administrator, closes
    // the Directory again.
    if (userCount() > 0)
        return true;
    if (!interactive || !createFirstAdministrator()) {
        close();
        return fail(QStringLiteral("The Directory has no users and no administrator was given"));
    }
    return true;
}

// The logged-on user is forgotten along with the connection, so a later open starts with nobody
// logged on.
void DirectoryInterface::close()
{
    m_currentUser.reset();
    m_database.close();
}

// Asks until an answer passes administratorProblem or the user cancels. A failure in addUser ends
// the attempt without asking again. The administrator has every right, the full name
// "Administrator" and no edit area. Since the Directory has no users, addUser needs no logon here.
bool DirectoryInterface::createFirstAdministrator()
{
    QString problem;
    for (;;) {
        const std::optional<Credentials> answer = m_dialogs.askFirstAdministrator(problem);
        if (!answer)
            return false;
        problem = administratorProblem(*answer);
        if (!problem.isEmpty())
            continue;
        DirectoryUser admin{answer->loginName.trimmed(), QStringLiteral("Administrator"), RightsAll, 0, 0};
        if (!addUser(admin, answer->password))
            return false;
        m_newAdministrator = admin;
        return true;
    }
}
