#include "components/DirectoryInterface.h"

#include "components/ComponentDialogs.h"
#include "components/FileUtility.h"
#include "components/PasswordHash.h"
#include "components/SettingsProfile.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QVariant>

namespace {
constexpr int kMinimumPasswordLength = 8;
const QString kWrongLogon = QStringLiteral("The login name or password is not correct.");

DirectoryUser userFrom(const QSqlQuery& q)
{
    DirectoryUser user;
    user.loginName = q.value(0).toString();
    user.fullName = q.value(1).toString();
    user.rights = q.value(2).toUInt();
    user.firstCart = q.value(3).toInt();
    user.lastCart = q.value(4).toInt();
    return user;
}

// Why a first administrator's answer cannot be used; empty when it can.
QString administratorProblem(const Credentials& c)
{
    if (c.loginName.trimmed().isEmpty())
        return QStringLiteral("You must enter a login name.");
    if (c.password.size() < kMinimumPasswordLength)
        return QStringLiteral("The password must have at least %1 characters.").arg(kMinimumPasswordLength);
    return {};
}
}  // namespace

DirectoryInterface::DirectoryInterface(ComponentDialogs& dialogs, QObject* parent)
    : QObject(parent), m_dialogs(dialogs), m_connection("directory-" + QUuid::createUuid().toString(QUuid::WithoutBraces))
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

bool DirectoryInterface::isOpen() const
{
    return QSqlDatabase::contains(m_connection) && QSqlDatabase::database(m_connection, false).isOpen();
}

bool DirectoryInterface::openDefaultDirectory(bool interactive)
{
    close();
    const QString file = databaseFile();
    if (file.isEmpty()) {
        m_lastError = QStringLiteral("No Directory location is set");
        return false;
    }
    FileUtility::createFolderPath(folder());
    if (!openConnection(file) || !createSchema()) {
        if (m_lastError.isEmpty())
            m_lastError = QSqlDatabase::database(m_connection, false).lastError().text();
        close();
        return false;
    }
    if (userCount() > 0)
        return true;
    if (!interactive || !createFirstAdministrator()) {
        m_lastError = QStringLiteral("The Directory has no users and no administrator was given");
        close();
        return false;
    }
    return true;
}

bool DirectoryInterface::openConnection(const QString& file)
{
    m_lastError.clear();
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    db.setDatabaseName(file);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    if (db.open())
        return true;
    m_lastError = db.lastError().text();
    return false;
}

void DirectoryInterface::close()
{
    if (!QSqlDatabase::contains(m_connection))
        return;
    QSqlDatabase::database(m_connection, false).close();
    QSqlDatabase::removeDatabase(m_connection);
}

bool DirectoryInterface::createSchema()
{
    QSqlQuery q(QSqlDatabase::database(m_connection));
    const bool created = q.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS Users ("
                                 " LoginName TEXT NOT NULL PRIMARY KEY COLLATE NOCASE,"
                                 " FullName TEXT NOT NULL DEFAULT '',"
                                 " PasswordHash TEXT NOT NULL,"
                                 " Rights INTEGER NOT NULL DEFAULT 0,"
                                 " FirstCart INTEGER NOT NULL DEFAULT 0,"
                                 " LastCart INTEGER NOT NULL DEFAULT 0)"));
    if (!created)
        m_lastError = q.lastError().text();
    return created;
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

bool DirectoryInterface::addUser(const DirectoryUser& user, const QString& password)
{
    const QString hashed = PasswordHash::hash(password);
    if (hashed.isEmpty() || !isOpen())
        return false;
    QSqlQuery q(QSqlDatabase::database(m_connection));
    q.prepare(QStringLiteral("INSERT INTO Users (LoginName, FullName, PasswordHash, Rights, FirstCart, LastCart)"
                             " VALUES (?, ?, ?, ?, ?, ?)"));
    q.addBindValue(user.loginName);
    q.addBindValue(user.fullName);
    q.addBindValue(hashed);
    q.addBindValue(user.rights);
    q.addBindValue(user.firstCart);
    q.addBindValue(user.lastCart);
    if (!q.exec()) {
        m_lastError = q.lastError().text();
        return false;
    }
    return true;
}

int DirectoryInterface::userCount() const
{
    if (!isOpen())
        return 0;
    QSqlQuery q(QSqlDatabase::database(m_connection));
    return q.exec(QStringLiteral("SELECT COUNT(*) FROM Users")) && q.next() ? q.value(0).toInt() : 0;
}

std::optional<DirectoryUser> DirectoryInterface::findUser(const QString& loginName) const
{
    if (!isOpen())
        return std::nullopt;
    QSqlQuery q(QSqlDatabase::database(m_connection));
    q.prepare(QStringLiteral("SELECT LoginName, FullName, Rights, FirstCart, LastCart FROM Users WHERE LoginName = ?"));
    q.addBindValue(loginName.trimmed());
    if (!q.exec() || !q.next())
        return std::nullopt;
    return userFrom(q);
}

std::optional<DirectoryUser> DirectoryInterface::authenticate(const QString& loginName, const QString& password) const
{
    if (!isOpen())
        return std::nullopt;
    QSqlQuery q(QSqlDatabase::database(m_connection));
    q.prepare(QStringLiteral("SELECT PasswordHash FROM Users WHERE LoginName = ?"));
    q.addBindValue(loginName.trimmed());
    if (!q.exec() || !q.next() || !PasswordHash::verify(q.value(0).toString(), password))
        return std::nullopt;
    return findUser(loginName);
}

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
        problem = kWrongLogon;
    }
}

bool DirectoryInterface::logonAs(const DirectoryUser& user)
{
    logUserOut();
    m_currentUser = user;
    Q_EMIT contactLoggedIn(user.loginName, user.fullName);
    return true;
}

void DirectoryInterface::logUserOut()
{
    if (!m_currentUser)
        return;
    const QString name = m_currentUser->loginName;
    m_currentUser.reset();
    Q_EMIT contactLoggedOut(name);
}
