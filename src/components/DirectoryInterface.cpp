#include "components/DirectoryInterface.h"

#include "core/DiagnosticLog.h"
#include "core/Prompter.h"
#include "components/ComponentDialogs.h"
#include "components/DirectoryChanges.h"
#include "components/DirectorySchema.h"
#include "components/FileUtility.h"
#include "components/PasswordHash.h"
#include "components/ServerLocation.h"
#include "components/SettingsProfile.h"
#include "components/SuiteDatabase.h"

#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QSysInfo>
#include <QUuid>
#include <QVariant>

#include <limits>

#include <pwd.h>
#include <unistd.h>

namespace {
constexpr int kMinimumPasswordLength = 8;
const QString kWrongLogon = QStringLiteral("The login name or password is not correct.");
const QString kNotOpen = QStringLiteral("The Directory is not open");
const QString kGroup = QStringLiteral("Directory");
const QString kServerKey = QStringLiteral("Server");
const QString kDatabaseNameKey = QStringLiteral("DatabaseName");
const QString kDefaultDatabaseName = QStringLiteral("Directory");
constexpr int kLoginTimeoutSeconds = 15;
const QString kNoContactRight =
    QStringLiteral("You do not have the nescessary Security Permissions to save Contacts into the Directory");
const QString kNoPersonalRight =
    QStringLiteral("You do not have the nescessary Security Permissions to save Personal Contacts into the Directory");
const QString kNoUserRight =
    QStringLiteral("You do not have the nescessary Security Permissions to save Users into the Directory");
const QString kNoDeleteRight = QStringLiteral("You do not have the correct permissions to delete Contacts");
const QString kNoHistoryRight =
    QStringLiteral("You do not have the nescessary Security Permissions to view the Directory History");
const QString kNoSettingsRight =
    QStringLiteral("You do not have the nescessary Security Permissions to change the Directory Settings");
const QString kNoPasswordRight =
    QStringLiteral("You do not have the nescessary Security Permissions to change your password");

const QString kUserColumns = QStringLiteral(
    "SELECT u.LoginName, COALESCE(c.FullName, ''), u.Rights, u.FirstCart, u.LastCart, u.UserID"
    " FROM Users u LEFT JOIN Contacts c ON c.ContactID = u.UserID");
const QString kContactColumns = QStringLiteral(
    "SELECT c.ContactID, c.OwnerID, c.FullName, c.JobTitle, c.Company, c.Category, c.Address, c.PhoneNumbers,"
    " c.FaxNumber, c.MobileNumber, c.EMailAddresses, c.WebSites, COALESCE(u.LoginName, '')"
    " FROM Contacts c LEFT JOIN Users u ON u.UserID = c.ContactID");
const QString kWebsiteColumns =
    QStringLiteral("SELECT WebsiteID, Title, Address, Category, LastVisited, VisitCount FROM Websites");

DirectoryUser userFrom(const QSqlQuery& q)
{
    DirectoryUser user;
    user.loginName = q.value(0).toString();
    user.fullName = q.value(1).toString();
    user.rights = q.value(2).toUInt();
    user.firstCart = q.value(3).toInt();
    user.lastCart = q.value(4).toInt();
    user.id = q.value(5).toInt();
    return user;
}

DirectoryContact contactFrom(const QSqlQuery& q)
{
    DirectoryContact c;
    c.id = q.value(0).toInt();
    c.ownerId = q.value(1).toInt();
    c.fullName = q.value(2).toString();
    c.jobTitle = q.value(3).toString();
    c.company = q.value(4).toString();
    c.category = q.value(5).toString();
    c.address = q.value(6).toString();
    c.phoneNumbers = q.value(7).toString();
    c.faxNumber = q.value(8).toString();
    c.mobileNumber = q.value(9).toString();
    c.emailAddresses = q.value(10).toString();
    c.webSites = q.value(11).toString();
    c.loginName = q.value(12).toString();
    return c;
}

DirectoryWebsite websiteFrom(const QSqlQuery& q)
{
    DirectoryWebsite w;
    w.id = q.value(0).toInt();
    w.title = q.value(1).toString();
    w.address = q.value(2).toString();
    w.category = q.value(3).toString();
    const qint64 visited = q.value(4).toLongLong();
    if (visited > 0)
        w.lastVisited = QDateTime::fromMSecsSinceEpoch(visited);
    w.visitCount = q.value(5).toInt();
    return w;
}

// Why a password cannot be used; empty when it can.
QString passwordProblem(const QString& password)
{
    if (password.size() < kMinimumPasswordLength)
        return QStringLiteral("The password must have at least %1 characters.").arg(kMinimumPasswordLength);
    return {};
}

// Why a first administrator's answer cannot be used; empty when it can.
QString administratorProblem(const Credentials& c)
{
    if (c.loginName.trimmed().isEmpty())
        return QStringLiteral("You must enter a login name.");
    return passwordProblem(c.password);
}

QString editAreaProblem(const DirectoryUser& user)
{
    if (user.firstCart == 0 && user.lastCart == 0)
        return {};
    if (user.firstCart < 1 || user.lastCart < user.firstCart)
        return QStringLiteral("The personal edit area must run from a first cart to the same or a later last cart");
    return {};
}

QString loginKey(const QString& loginName) { return loginName.trimmed().toUpper(); }

QString windowsLogin()
{
    const QString user = qEnvironmentVariable("USER");
    return user.isEmpty() ? qEnvironmentVariable("LOGNAME") : user;
}

// The next free identifier of a table; run inside a write transaction. 0 when none can be
// given: the query failed, or the identifiers have run past what an identifier can hold.
qint64 nextId(const QSqlDatabase& db, const QString& table, const QString& column)
{
    QSqlQuery q(db);
    if (!q.exec("SELECT COALESCE(MAX(" + column + "), 0) + 1 FROM " + table) || !q.next())
        return 0;
    bool ok = false;
    const qint64 id = q.value(0).toLongLong(&ok);
    return ok && id > 0 && id <= std::numeric_limits<int>::max() ? id : 0;
}

const QString kNoWebsiteId = QStringLiteral("No new identifier could be given to the Website");

// Runs a prepared statement with its values bound in order.
bool run(QSqlQuery& q, const QString& sql, const QVariantList& values, QString& error)
{
    if (!q.prepare(sql)) {
        error = q.lastError().text();
        return false;
    }
    for (const QVariant& v : values) {
        // A null text would be bound as NULL; the columns hold empty text instead.
        const bool nullText = v.typeId() == QMetaType::QString && v.toString().isNull();
        q.addBindValue(nullText ? QVariant(QStringLiteral("")) : v);
    }
    if (q.exec())
        return true;
    error = q.lastError().text();
    return false;
}

std::optional<DirectoryContact> contactById(const QSqlDatabase& db, int id)
{
    QSqlQuery q(db);
    QString error;
    if (!run(q, kContactColumns + " WHERE c.ContactID = ?", {id}, error) || !q.next())
        return std::nullopt;
    return contactFrom(q);
}

// The id of the user holding a login name, other than 'exceptId'; 0 when none.
int userIdOfLogin(const QSqlDatabase& db, const QString& loginName, int exceptId)
{
    QSqlQuery q(db);
    QString error;
    if (!run(q, QStringLiteral("SELECT UserID FROM Users WHERE LoginKey = ? AND UserID <> ?"),
             {loginKey(loginName), exceptId}, error) ||
        !q.next())
        return 0;
    return q.value(0).toInt();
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
    if (!server.openServer(SuiteLocation::catalogueConnect(serverConnect))) {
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
    if (q.exec(QStringLiteral("CREATE DATABASE ") + SuiteLocation::quoteIdentifier(name)))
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

DirectoryInterface::DirectoryInterface(ComponentDialogs& dialogs, QObject* parent)
    : QObject(parent),
      m_dialogs(dialogs),
      m_connection("directory-" + QUuid::createUuid().toString(QUuid::WithoutBraces)),
      m_changes(new DirectoryChanges(m_connection, this))
{
}

DirectoryInterface::~DirectoryInterface() { close(); }

QString DirectoryInterface::folder() const
{
    SettingsProfile profile;
    if (!profile.load(m_profileName))
        return {};
    const QString own = profile.text(QStringLiteral("Directory"), QStringLiteral("Location"));
    return own.isEmpty() ? profile.text(QStringLiteral("Havrel"), QStringLiteral("DataLocation")) : own;
}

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

QString DirectoryInterface::serverDatabaseName() const
{
    SettingsProfile profile;
    const QString name = profile.load(m_profileName) ? profile.text(kGroup, kDatabaseNameKey).trimmed() : QString();
    return name.isEmpty() ? kDefaultDatabaseName : name;
}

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

bool DirectoryInterface::changePasswordDialog()
{
    if (!requireLogon(QStringLiteral("change your password")) || !requireRight(RightChangePassword, kNoPasswordRight)) {
        prompter().message(m_lastError, PromptButtons::Ok, PromptIcon::Exclamation);
        return false;
    }
    QString problem;
    while (const std::optional<PasswordChange> change = m_dialogs.askPasswordChange(problem)) {
        if (changePassword(change->oldPassword, change->newPassword)) {
            prompter().message(QStringLiteral("Your password has been changed"), PromptButtons::Ok,
                               PromptIcon::Information);
            return true;
        }
        problem = m_lastError;
    }
    return false;
}

bool DirectoryInterface::isServer() const { return isOpen() && DirectorySchema::isServer(db()); }

QSqlDatabase DirectoryInterface::db() const { return QSqlDatabase::database(m_connection, false); }

bool DirectoryInterface::isOpen() const { return QSqlDatabase::contains(m_connection) && db().isOpen(); }

bool DirectoryInterface::fail(const QString& error)
{
    m_lastError = error;
    brGeneral::WriteDebugLine("Directory: " + error);
    return false;
}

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
    FileUtility::createFolderPath(QFileInfo(file).absolutePath());
    if (!openConnection(file)) {
        close();
        return false;
    }
    return finishOpen(interactive);
}

bool DirectoryInterface::openDirectoryServer(const QString& serverConnect, const QString& name, bool interactive)
{
    close();
    m_lastError.clear();
    if (!SuiteLocation::isSafeServerName(name))
        return fail(SuiteLocation::unsafeNameText(name));
    // The connect string is logged only with its password masked.
    brGeneral::WriteDebugLine("Open the Directory '" + name + "' on the server " + ServerLocation::masked(serverConnect));
    QString error;
    if (!ensureServerDatabase(serverConnect, name, error))
        return fail(error);
    if (!openServerConnection(SuiteLocation::databaseConnect(serverConnect, name))) {
        close();
        return false;
    }
    return finishOpen(interactive);
}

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
    if (userCount() > 0)
        return true;
    if (!interactive || !createFirstAdministrator()) {
        close();
        return fail(QStringLiteral("The Directory has no users and no administrator was given"));
    }
    return true;
}

bool DirectoryInterface::openConnection(const QString& file)
{
    QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    database.setDatabaseName(file);
    database.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    if (database.open())
        return true;
    return fail(database.lastError().text());
}

bool DirectoryInterface::openServerConnection(const QString& connect)
{
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QODBC")))
        return fail(QStringLiteral("The ODBC database driver is not installed"));
    QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), m_connection);
    database.setDatabaseName(connect);
    database.setConnectOptions(QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=%1").arg(kLoginTimeoutSeconds));
    if (database.open())
        return true;
    return fail(QStringLiteral("The Directory cannot be opened on the server: ") + database.lastError().text());
}

void DirectoryInterface::close()
{
    m_currentUser.reset();
    if (!QSqlDatabase::contains(m_connection))
        return;
    db().close();
    QSqlDatabase::removeDatabase(m_connection);
}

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

// --- rights ---------------------------------------------------------------------------

std::optional<DirectoryUser> DirectoryInterface::userById(int id) const
{
    if (!isOpen())
        return std::nullopt;
    QSqlQuery q(db());
    QString error;
    if (!run(q, kUserColumns + " WHERE u.UserID = ?", {id}, error) || !q.next())
        return std::nullopt;
    return userFrom(q);
}

std::optional<DirectoryUser> DirectoryInterface::storedCurrentUser() const
{
    return m_currentUser ? userById(m_currentUser->id) : std::nullopt;
}

bool DirectoryInterface::requireLogon(const QString& what)
{
    if (!isOpen())
        return fail(kNotOpen);
    if (!storedCurrentUser())
        return fail("You must be logged in to the Brindle Directory before you can " + what);
    return true;
}

bool DirectoryInterface::requireRight(unsigned right, const QString& refusal)
{
    const auto me = storedCurrentUser();
    if (me && me->has(right))
        return true;
    return fail(refusal);
}

bool DirectoryInterface::keepsAnAdministrator(int changedUserId, unsigned newRights) const
{
    if ((newRights & RightSaveUsers) != 0)
        return true;
    QSqlQuery q(db());
    QString error;
    if (!run(q, QStringLiteral("SELECT Rights FROM Users WHERE UserID <> ? AND PasswordHash <> ''"), {changedUserId},
             error))
        return false;
    while (q.next())
        if ((q.value(0).toUInt() & RightSaveUsers) != 0)
            return true;
    return false;
}

// --- users ----------------------------------------------------------------------------

bool DirectoryInterface::insertUser(DirectoryTransaction& transaction, DirectoryUser& user, const QString& hash)
{
    const QSqlDatabase database = db();
    const int id = int(nextId(database, QStringLiteral("Contacts"), QStringLiteral("ContactID")));
    QSqlQuery q(database);
    QString error;
    if (id <= 0 ||
        !run(q, QStringLiteral("INSERT INTO Contacts (ContactID, OwnerID, FullName) VALUES (?, 0, ?)"), {id, user.fullName},
             error) ||
        !run(q,
             QStringLiteral("INSERT INTO Users (UserID, LoginName, LoginKey, PasswordHash, Rights, FirstCart, LastCart)"
                            " VALUES (?, ?, ?, ?, ?, ?, ?)"),
             {id, user.loginName, loginKey(user.loginName), hash, user.rights, user.firstCart, user.lastCart}, error))
        return fail(error.isEmpty() ? QStringLiteral("No new identifier could be given") : error);
    user.id = id;
    transaction.publish(DirectoryChanges::contacts(), id);
    transaction.publish(DirectoryChanges::users(), id);
    return true;
}

bool DirectoryInterface::addUser(DirectoryUser& user, const QString& password)
{
    if (!isOpen())
        return fail(kNotOpen);
    user.loginName = user.loginName.trimmed();
    if (user.loginName.isEmpty())
        return fail(QStringLiteral("You must enter a login name."));
    if (const QString problem = passwordProblem(password); !problem.isEmpty())
        return fail(problem);
    if (const QString problem = editAreaProblem(user); !problem.isEmpty())
        return fail(problem);
    // Hashing is slow on purpose: done before the write lock is taken.
    const QString hash = PasswordHash::hash(password);
    if (hash.isEmpty())
        return fail(QStringLiteral("The password could not be protected"));

    DirectoryTransaction transaction(db(), m_changes);
    if (!transaction.started())
        return fail(transaction.error());
    // Only the first administrator of an empty Directory is added without a logged-on
    // user allowed to save users.
    if (userCount() > 0 && (!requireLogon(QStringLiteral("save any Users")) || !requireRight(RightSaveUsers, kNoUserRight)))
        return false;
    if (userIdOfLogin(db(), user.loginName, 0) != 0)
        return fail("The Login Name '" + user.loginName + "' is already used in the Directory");
    if (!insertUser(transaction, user, hash) ||
        !writeDirectoryEvent(transaction, DirectoryAction::UserSaved, "Added user '" + user.loginName + "'", true))
        return false;
    if (!transaction.commit())
        return fail(transaction.error());
    return true;
}

bool DirectoryInterface::saveUser(const DirectoryUser& user)
{
    if (!requireLogon(QStringLiteral("save any Users")) || !requireRight(RightSaveUsers, kNoUserRight))
        return false;
    const QString login = user.loginName.trimmed();
    if (login.isEmpty())
        return fail(QStringLiteral("You must enter a login name."));
    if (const QString problem = editAreaProblem(user); !problem.isEmpty())
        return fail(problem);
    DirectoryTransaction transaction(db(), m_changes);
    if (!transaction.started())
        return fail(transaction.error());
    if (!userById(user.id))
        return fail(QStringLiteral("The user cannot be found in the Directory"));
    if (userIdOfLogin(db(), login, user.id) != 0)
        return fail("The Login Name '" + login + "' is already used in the Directory");
    if (!keepsAnAdministrator(user.id, user.rights))
        return fail(QStringLiteral("The Directory must keep at least one user who may save Users"));
    QSqlQuery q(db());
    QString error;
    if (!run(q,
             QStringLiteral("UPDATE Users SET LoginName = ?, LoginKey = ?, Rights = ?, FirstCart = ?, LastCart = ?"
                            " WHERE UserID = ?"),
             {login, loginKey(login), user.rights, user.firstCart, user.lastCart, user.id}, error) ||
        !run(q, QStringLiteral("UPDATE Contacts SET FullName = ? WHERE ContactID = ?"), {user.fullName, user.id}, error))
        return fail(error);
    transaction.publish(DirectoryChanges::users(), user.id);
    transaction.publish(DirectoryChanges::contacts(), user.id);
    if (!writeDirectoryEvent(transaction, DirectoryAction::UserSaved, "Changed user '" + login + "'", true))
        return false;
    return transaction.commit() || fail(transaction.error());
}

bool DirectoryInterface::resetPassword(const QString& loginName, const QString& newPassword)
{
    if (!requireLogon(QStringLiteral("save any Users")) || !requireRight(RightSaveUsers, kNoUserRight))
        return false;
    const auto user = findUser(loginName);
    if (!user)
        return fail("The Login Name '" + loginName.trimmed() + "' cannot be found in the Directory");
    if (const QString problem = passwordProblem(newPassword); !problem.isEmpty())
        return fail(problem);
    const QString hash = PasswordHash::hash(newPassword);
    if (hash.isEmpty())
        return fail(QStringLiteral("The password could not be protected"));
    DirectoryTransaction transaction(db(), m_changes);
    QSqlQuery q(db());
    QString error;
    if (!transaction.started() ||
        !run(q, QStringLiteral("UPDATE Users SET PasswordHash = ? WHERE UserID = ?"), {hash, user->id}, error))
        return fail(transaction.started() ? error : transaction.error());
    transaction.publish(DirectoryChanges::users(), user->id);
    if (!writeDirectoryEvent(transaction, DirectoryAction::PasswordReset,
                             "Password reset for '" + user->loginName + "'", true))
        return false;
    return transaction.commit() || fail(transaction.error());
}

bool DirectoryInterface::changePassword(const QString& oldPassword, const QString& newPassword)
{
    if (!requireLogon(QStringLiteral("change your password")) || !requireRight(RightChangePassword, kNoPasswordRight))
        return false;
    const DirectoryUser me = *storedCurrentUser();
    if (!authenticate(me.loginName, oldPassword))
        return fail(QStringLiteral("The old password is not correct."));
    if (const QString problem = passwordProblem(newPassword); !problem.isEmpty())
        return fail(problem);
    const QString hash = PasswordHash::hash(newPassword);
    if (hash.isEmpty())
        return fail(QStringLiteral("The password could not be protected"));
    DirectoryTransaction transaction(db(), m_changes);
    QSqlQuery q(db());
    QString error;
    if (!transaction.started() ||
        !run(q, QStringLiteral("UPDATE Users SET PasswordHash = ? WHERE UserID = ?"), {hash, me.id}, error))
        return fail(transaction.started() ? error : transaction.error());
    transaction.publish(DirectoryChanges::users(), me.id);
    if (!writeDirectoryEvent(transaction, DirectoryAction::PasswordChanged,
                             "Password changed by '" + me.loginName + "'", true))
        return false;
    return transaction.commit() || fail(transaction.error());
}

int DirectoryInterface::userCount() const
{
    if (!isOpen())
        return 0;
    QSqlQuery q(db());
    return q.exec(QStringLiteral("SELECT COUNT(*) FROM Users")) && q.next() ? q.value(0).toInt() : 0;
}

QList<DirectoryUser> DirectoryInterface::users() const
{
    QList<DirectoryUser> out;
    if (!isOpen())
        return out;
    QSqlQuery q(db());
    if (q.exec(kUserColumns + " ORDER BY u.LoginKey"))
        while (q.next())
            out.append(userFrom(q));
    return out;
}

std::optional<DirectoryUser> DirectoryInterface::findUser(const QString& loginName) const
{
    if (!isOpen())
        return std::nullopt;
    QSqlQuery q(db());
    QString error;
    if (!run(q, kUserColumns + " WHERE u.LoginKey = ?", {loginKey(loginName)}, error) || !q.next())
        return std::nullopt;
    return userFrom(q);
}

std::optional<DirectoryUser> DirectoryInterface::authenticate(const QString& loginName, const QString& password) const
{
    if (!isOpen())
        return std::nullopt;
    QSqlQuery q(db());
    QString error;
    if (!run(q, QStringLiteral("SELECT PasswordHash FROM Users WHERE LoginKey = ?"), {loginKey(loginName)}, error) ||
        !q.next() || !PasswordHash::verify(q.value(0).toString(), password))
        return std::nullopt;
    return findUser(loginName);
}

// --- log-on ---------------------------------------------------------------------------

bool DirectoryInterface::logon()
{
    if (m_newAdministrator) {
        const DirectoryUser admin = *m_newAdministrator;
        m_newAdministrator.reset();
        return logonAs(admin);
    }
    QString problem;
    QString loginName;
    for (;;) {
        const std::optional<Credentials> answer = m_dialogs.askLogon(loginName, problem);
        if (!answer)
            return false;
        loginName = answer->loginName;
        if (const auto user = authenticate(answer->loginName, answer->password))
            return logonAs(*user);
        // The name goes into the history only when it is a user's: a password typed into
        // the name box must not end up there.
        const auto known = findUser(answer->loginName);
        writeEvent(m_application, DirectoryAction::LogIn,
                   known ? QStringLiteral("Wrong password") : QStringLiteral("Unknown login name"), false, false,
                   known ? known->loginName : QString());
        problem = kWrongLogon;
    }
}

bool DirectoryInterface::logonAsSystemUser()
{
    SettingsProfile profile;
    if (!profile.load(m_profileName) || !profile.value(QStringLiteral("Havrel"), QStringLiteral("LogonWithSystemUser")).toBool())
        return false;
    const auto user = findUser(systemUserName());
    return user && logonAs(*user);
}

QString DirectoryInterface::systemUserName()
{
    // The account's entry, not $USER, which any caller can set.
    if (const passwd* entry = getpwuid(geteuid()))
        return QString::fromLocal8Bit(entry->pw_name);
    return {};
}

bool DirectoryInterface::logonAs(const DirectoryUser& user)
{
    // The stored record, not the caller's copy, says who this is and what he may do.
    const auto stored = findUser(user.loginName);
    if (!stored)
        return fail("The Login Name '" + user.loginName + "' cannot be found in the Directory");
    logUserOut();
    m_currentUser = stored;
    writeEvent(m_application, DirectoryAction::LogIn, {}, true, false, stored->loginName);
    Q_EMIT contactLoggedIn(stored->loginName, stored->fullName);
    return true;
}

void DirectoryInterface::logUserOut()
{
    if (!m_currentUser)
        return;
    const QString name = m_currentUser->loginName;
    writeEvent(m_application, DirectoryAction::LogOut, {}, true, false, name);
    m_currentUser.reset();
    Q_EMIT contactLoggedOut(name);
}

// --- contacts -------------------------------------------------------------------------

QList<DirectoryContact> DirectoryInterface::contacts() const
{
    QList<DirectoryContact> out;
    if (!isOpen())
        return out;
    QSqlQuery q(db());
    QString error;
    const int me = m_currentUser ? m_currentUser->id : 0;
    if (run(q, kContactColumns + " WHERE c.OwnerID = 0 OR c.OwnerID = ? ORDER BY c.FullName, c.ContactID", {me}, error))
        while (q.next())
            out.append(contactFrom(q));
    return out;
}

std::optional<DirectoryContact> DirectoryInterface::findContact(int id) const
{
    if (!isOpen())
        return std::nullopt;
    auto contact = contactById(db(), id);
    // Another user's personal contacts are his alone.
    if (contact && contact->ownerId != 0 && (!m_currentUser || contact->ownerId != m_currentUser->id))
        return std::nullopt;
    return contact;
}

bool DirectoryInterface::saveContact(DirectoryContact& contact)
{
    if (!requireLogon(QStringLiteral("save any Contacts")))
        return false;
    DirectoryTransaction transaction(db(), m_changes);
    if (!transaction.started())
        return fail(transaction.error());
    const DirectoryUser me = *storedCurrentUser();
    std::optional<DirectoryContact> stored;
    if (contact.id != 0) {
        stored = contactById(db(), contact.id);
        if (!stored)
            return fail(QStringLiteral("The Contact cannot be found in the Directory"));
    }
    const int storedOwner = stored ? stored->ownerId : contact.ownerId;
    if (contact.ownerId != 0 && contact.ownerId != me.id && contact.ownerId != storedOwner)
        return fail(QStringLiteral("A Contact can only be made personal to the user saving it"));
    const bool personal = me.id != 0 && storedOwner == me.id && contact.ownerId == me.id;
    if (!requireRight(personal ? RightSavePersonalContacts : RightSaveContacts,
                      personal ? kNoPersonalRight : kNoContactRight))
        return false;

    const QString login = contact.loginName.trimmed();
    const QString storedLogin = stored ? stored->loginName : QString();
    if (!login.isEmpty() || !storedLogin.isEmpty()) {
        if (!requireRight(RightSaveUsers, kNoUserRight))
            return false;
        if (login.isEmpty())
            return fail(QStringLiteral("A user's Login Name cannot be removed; delete the user instead"));
        if (contact.ownerId != 0)
            return fail(QStringLiteral("A user cannot be a Personal Contact"));
        if (userIdOfLogin(db(), login, contact.id) != 0)
            return fail("The Login Name '" + login + "' is already used in the Directory");
    }

    const QSqlDatabase database = db();
    const int id = stored ? contact.id : int(nextId(database, QStringLiteral("Contacts"), QStringLiteral("ContactID")));
    if (id <= 0)
        return fail(QStringLiteral("No new identifier could be given"));
    const QVariantList fields{contact.ownerId,     contact.fullName,     contact.jobTitle,     contact.company,
                              contact.category,    contact.address,      contact.phoneNumbers, contact.faxNumber,
                              contact.mobileNumber, contact.emailAddresses, contact.webSites,   id};
    QSqlQuery q(database);
    QString error;
    const bool written =
        stored ? run(q,
                     QStringLiteral("UPDATE Contacts SET OwnerID = ?, FullName = ?, JobTitle = ?, Company = ?, Category = ?,"
                                    " Address = ?, PhoneNumbers = ?, FaxNumber = ?, MobileNumber = ?, EMailAddresses = ?,"
                                    " WebSites = ? WHERE ContactID = ?"),
                     fields, error)
               : run(q,
                     QStringLiteral("INSERT INTO Contacts (OwnerID, FullName, JobTitle, Company, Category, Address,"
                                    " PhoneNumbers, FaxNumber, MobileNumber, EMailAddresses, WebSites, ContactID)"
                                    " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                     fields, error);
    if (!written)
        return fail(error);
    transaction.publish(DirectoryChanges::contacts(), id);
    if (!login.isEmpty() && login != storedLogin) {
        // A new user has no password: he logs on once an administrator has reset one.
        const bool userWritten =
            storedLogin.isEmpty()
                ? run(q, QStringLiteral("INSERT INTO Users (UserID, LoginName, LoginKey) VALUES (?, ?, ?)"),
                      {id, login, loginKey(login)}, error)
                : run(q, QStringLiteral("UPDATE Users SET LoginName = ?, LoginKey = ? WHERE UserID = ?"),
                      {login, loginKey(login), id}, error);
        if (!userWritten)
            return fail(error);
        transaction.publish(DirectoryChanges::users(), id);
    }
    if (!writeDirectoryEvent(transaction, DirectoryAction::ContactSaved, contact.fullName, true))
        return false;
    if (!transaction.commit())
        return fail(transaction.error());
    contact.id = id;
    contact.loginName = login;
    return true;
}

bool DirectoryInterface::deleteContact(int id)
{
    if (!requireLogon(QStringLiteral("delete any Contacts")))
        return false;
    DirectoryTransaction transaction(db(), m_changes);
    if (!transaction.started())
        return fail(transaction.error());
    const DirectoryUser me = *storedCurrentUser();
    const auto stored = contactById(db(), id);
    if (!stored)
        return fail(QStringLiteral("The Contact cannot be found in the Directory"));
    if (!me.has(RightSaveContacts) && stored->ownerId != me.id)
        return fail(kNoDeleteRight);
    QSqlQuery q(db());
    QString error;
    if (stored->isUser()) {
        if (!requireRight(RightSaveUsers, kNoUserRight))
            return false;
        if (stored->id == me.id)
            return fail(QStringLiteral("You cannot delete the user you are logged in as"));
        if (!keepsAnAdministrator(stored->id, 0))
            return fail(QStringLiteral("The Directory must keep at least one user who may save Users"));
        // A user's personal contacts are visible to nobody else: they go with him.
        if (!run(q, QStringLiteral("DELETE FROM Users WHERE UserID = ?"), {id}, error) ||
            !run(q, QStringLiteral("DELETE FROM Contacts WHERE OwnerID = ?"), {id}, error))
            return fail(error);
        transaction.publish(DirectoryChanges::users(), id);
    }
    if (!run(q, QStringLiteral("DELETE FROM Contacts WHERE ContactID = ?"), {id}, error))
        return fail(error);
    transaction.publish(DirectoryChanges::contacts(), id);
    if (!writeDirectoryEvent(transaction, DirectoryAction::ContactDeleted, stored->fullName, true))
        return false;
    return transaction.commit() || fail(transaction.error());
}

// --- websites -------------------------------------------------------------------------

QList<DirectoryWebsite> DirectoryInterface::websites() const
{
    QList<DirectoryWebsite> out;
    if (!isOpen())
        return out;
    QSqlQuery q(db());
    if (q.exec(kWebsiteColumns + " ORDER BY Title, WebsiteID"))
        while (q.next())
            out.append(websiteFrom(q));
    return out;
}

bool DirectoryInterface::saveWebsite(DirectoryWebsite& website)
{
    if (!requireLogon(QStringLiteral("save any Websites")) || !requireRight(RightSaveContacts, kNoContactRight))
        return false;
    if (website.address.trimmed().isEmpty())
        return fail(QStringLiteral("A Website must have an address"));
    DirectoryTransaction transaction(db(), m_changes);
    if (!transaction.started())
        return fail(transaction.error());
    QSqlQuery q(db());
    QString error;
    bool exists = false;
    if (website.id != 0) {
        if (!run(q, QStringLiteral("SELECT WebsiteID FROM Websites WHERE WebsiteID = ?"), {website.id}, error))
            return fail(error);
        exists = q.next();
        if (!exists)
            return fail(QStringLiteral("The Website cannot be found in the Directory"));
    }
    const int id = exists ? website.id : int(nextId(db(), QStringLiteral("Websites"), QStringLiteral("WebsiteID")));
    if (id <= 0)
        return fail(kNoWebsiteId);
    const qint64 visited = website.lastVisited.isValid() ? website.lastVisited.toMSecsSinceEpoch() : 0;
    const QVariantList fields{website.title, website.address.trimmed(), website.category, visited, website.visitCount, id};
    const bool written =
        exists ? run(q,
                     QStringLiteral("UPDATE Websites SET Title = ?, Address = ?, Category = ?, LastVisited = ?,"
                                    " VisitCount = ? WHERE WebsiteID = ?"),
                     fields, error)
               : run(q,
                     QStringLiteral("INSERT INTO Websites (Title, Address, Category, LastVisited, VisitCount, WebsiteID)"
                                    " VALUES (?, ?, ?, ?, ?, ?)"),
                     fields, error);
    if (!written)
        return fail(error);
    transaction.publish(DirectoryChanges::websites(), id);
    if (!writeDirectoryEvent(transaction, DirectoryAction::WebsiteSaved, website.address.trimmed(), true))
        return false;
    if (!transaction.commit())
        return fail(transaction.error());
    website.id = id;
    website.address = website.address.trimmed();
    return true;
}

bool DirectoryInterface::deleteWebsite(int id)
{
    if (!requireLogon(QStringLiteral("delete any Websites")) || !requireRight(RightSaveContacts, kNoContactRight))
        return false;
    DirectoryTransaction transaction(db(), m_changes);
    QSqlQuery q(db());
    QString error;
    if (!transaction.started())
        return fail(transaction.error());
    if (!run(q, QStringLiteral("SELECT Address FROM Websites WHERE WebsiteID = ?"), {id}, error) || !q.next())
        return fail(error.isEmpty() ? QStringLiteral("The Website cannot be found in the Directory") : error);
    const QString address = q.value(0).toString();
    if (!run(q, QStringLiteral("DELETE FROM Websites WHERE WebsiteID = ?"), {id}, error))
        return fail(error);
    transaction.publish(DirectoryChanges::websites(), id);
    if (!writeDirectoryEvent(transaction, DirectoryAction::WebsiteDeleted, address, true))
        return false;
    return transaction.commit() || fail(transaction.error());
}

bool DirectoryInterface::addVisitedWebsite(const QString& address, const QString& title)
{
    if (!isOpen())
        return fail(kNotOpen);
    const QString where = address.trimmed();
    if (where.isEmpty())
        return fail(QStringLiteral("A Website must have an address"));
    const qint64 now = (m_clock ? m_clock() : QDateTime::currentDateTime()).toMSecsSinceEpoch();
    DirectoryTransaction transaction(db(), m_changes);
    if (!transaction.started())
        return fail(transaction.error());
    QSqlQuery q(db());
    QString error;
    if (!run(q, QStringLiteral("SELECT WebsiteID, Title FROM Websites WHERE Address = ?"), {where}, error))
        return fail(error);
    bool written = false;
    int id = 0;
    if (q.next()) {
        id = q.value(0).toInt();
        const QString keptTitle = title.isEmpty() ? q.value(1).toString() : title;
        written = run(q,
                      QStringLiteral("UPDATE Websites SET Title = ?, LastVisited = ?, VisitCount = VisitCount + 1"
                                     " WHERE WebsiteID = ?"),
                      {keptTitle, now, id}, error);
    } else {
        id = int(nextId(db(), QStringLiteral("Websites"), QStringLiteral("WebsiteID")));
        if (id <= 0)
            return fail(kNoWebsiteId);
        written = run(q,
                      QStringLiteral("INSERT INTO Websites (WebsiteID, Title, Address, LastVisited, VisitCount)"
                                     " VALUES (?, ?, ?, ?, 1)"),
                      {id, title, where, now}, error);
    }
    if (!written)
        return fail(error);
    transaction.publish(DirectoryChanges::websites(), id);
    return transaction.commit() || fail(transaction.error());
}

// --- history --------------------------------------------------------------------------

bool DirectoryInterface::writeEvent(int application, int actionCode, const QString& notes, bool success,
                                    bool systemEvent, const QString& loginName)
{
    if (!isOpen())
        return fail(kNotOpen);
    DirectoryTransaction transaction(db(), m_changes);
    if (!transaction.started())
        return fail(transaction.error());
    if (!writeEventInTransaction(transaction, application, actionCode, notes, success, systemEvent, loginName))
        return false;
    return transaction.commit() || fail(transaction.error());
}

bool DirectoryInterface::writeEventInTransaction(DirectoryTransaction& transaction, int application, int actionCode,
                                                 const QString& notes, bool success, bool systemEvent,
                                                 const QString& loginName, const QString& actionText)
{
    const QSqlDatabase database = db();
    const qint64 id = nextId(database, QStringLiteral("History"), QStringLiteral("EventID"));
    const QDateTime when = m_clock ? m_clock() : QDateTime::currentDateTime();
    QSqlQuery q(database);
    QString error;
    if (id <= 0 ||
        !run(q,
             QStringLiteral("INSERT INTO History (EventID, EventTime, Application, ActionCode, ActionText, SystemEvent,"
                            " LoginName, Notes, ComputerName, WindowsLogin, Success) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
             {id, when.toMSecsSinceEpoch(), application, actionCode,
              actionText.isEmpty() ? DirectoryAction::text(actionCode) : actionText, systemEvent ? 1 : 0, loginName,
              notes, QSysInfo::machineHostName(), windowsLogin(), success ? 1 : 0},
             error))
        return fail(error.isEmpty() ? QStringLiteral("No new identifier could be given") : error);
    transaction.publish(DirectoryChanges::history(), id);
    return true;
}

bool DirectoryInterface::writeDirectoryEvent(DirectoryTransaction& transaction, int actionCode, const QString& notes,
                                             bool success)
{
    return writeEventInTransaction(transaction, DirectoryApplication::Directory, actionCode, notes, success, false,
                                   m_currentUser ? m_currentUser->loginName : QString());
}

bool DirectoryInterface::startHistory(const QString& application)
{
    const int code = DirectoryApplication::codeOf(application);
    if (code == 0)
        return fail("The application '" + application + "' is not known to the Directory history");
    m_application = code;
    return writeEvent(code, DirectoryAction::ProgramStarted, m_productName, true, true,
                      m_currentUser ? m_currentUser->loginName : QString());
}

bool DirectoryInterface::closeHistory(const QString& application)
{
    const int code = DirectoryApplication::codeOf(application);
    if (code == 0)
        return fail("The application '" + application + "' is not known to the Directory history");
    const bool written = writeEvent(code, DirectoryAction::ProgramClosed, m_productName, true, true,
                                    m_currentUser ? m_currentUser->loginName : QString());
    m_application = DirectoryApplication::Directory;
    return written;
}

bool DirectoryInterface::writeHistory(int actionCode, const QString& actionText, const QString& notes, bool success,
                                      bool systemEvent)
{
    if (!isOpen())
        return fail(kNotOpen);
    DirectoryTransaction transaction(db(), m_changes);
    if (!transaction.started())
        return fail(transaction.error());
    if (!writeEventInTransaction(transaction, m_application, actionCode, notes, success, systemEvent,
                                 m_currentUser ? m_currentUser->loginName : QString(), actionText))
        return false;
    return transaction.commit() || fail(transaction.error());
}

bool DirectoryInterface::history(const DirectoryHistoryQuery& query, QList<DirectoryHistoryEvent>& events)
{
    events.clear();
    if (!requireLogon(QStringLiteral("view the Directory History")) || !requireRight(RightViewHistory, kNoHistoryRight))
        return false;
    QString sql = QStringLiteral("SELECT EventID, EventTime, Application, ActionCode, ActionText, SystemEvent, LoginName,"
                                 " Notes, ComputerName, WindowsLogin, Success FROM History"
                                 " WHERE EventTime >= ? AND EventTime <= ?");
    QVariantList values{query.from.isValid() ? query.from.toMSecsSinceEpoch() : std::numeric_limits<qint64>::min(),
                        query.to.isValid() ? query.to.toMSecsSinceEpoch() : std::numeric_limits<qint64>::max()};
    if (query.applicationCode != DirectoryApplication::All) {
        sql += QStringLiteral(" AND Application = ?");
        values << query.applicationCode;
    }
    if (query.actionCode >= 0) {
        sql += QStringLiteral(" AND ActionCode = ?");
        values << query.actionCode;
    }
    if (!query.loginName.trimmed().isEmpty()) {
        // Events carry the user's login name as stored; any spelling of it finds them.
        const auto user = findUser(query.loginName);
        sql += QStringLiteral(" AND LoginName = ?");
        values << (user ? user->loginName : query.loginName.trimmed());
    }
    sql += QStringLiteral(" ORDER BY EventTime, EventID");
    QSqlQuery q(db());
    q.setForwardOnly(true);
    QString error;
    if (!run(q, sql, values, error))
        return fail(error);
    while (q.next()) {
        DirectoryHistoryEvent e;
        e.id = q.value(0).toLongLong();
        e.time = QDateTime::fromMSecsSinceEpoch(q.value(1).toLongLong());
        e.applicationCode = q.value(2).toInt();
        e.actionCode = q.value(3).toInt();
        e.actionText = q.value(4).toString();
        e.systemEvent = q.value(5).toInt() != 0;
        e.loginName = q.value(6).toString();
        e.notes = q.value(7).toString();
        e.computerName = q.value(8).toString();
        e.windowsLogin = q.value(9).toString();
        e.success = q.value(10).toInt() != 0;
        events.append(e);
    }
    return true;
}
