#include "components/DirectorySchema.h"

#include "components/ChangeFeed.h"
#include "components/ChangeTable.h"
#include "components/DirectoryRecords.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

#include <utility>

namespace {

const QStringList& currentTables()
{
    static const QStringList statements{
        QStringLiteral("CREATE TABLE SchemaVersion (Version INTEGER NOT NULL)"),
        QStringLiteral("CREATE TABLE Contacts ("
                       " ContactID INTEGER NOT NULL PRIMARY KEY,"
                       " OwnerID INTEGER NOT NULL DEFAULT 0,"
                       " FullName TEXT NOT NULL DEFAULT '',"
                       " JobTitle TEXT NOT NULL DEFAULT '',"
                       " Company TEXT NOT NULL DEFAULT '',"
                       " Category TEXT NOT NULL DEFAULT '',"
                       " Address TEXT NOT NULL DEFAULT '',"
                       " PhoneNumbers TEXT NOT NULL DEFAULT '',"
                       " FaxNumber TEXT NOT NULL DEFAULT '',"
                       " MobileNumber TEXT NOT NULL DEFAULT '',"
                       " EMailAddresses TEXT NOT NULL DEFAULT '',"
                       " WebSites TEXT NOT NULL DEFAULT '')"),
        QStringLiteral("CREATE INDEX ContactsByOwner ON Contacts (OwnerID)"),
        // A user is a contact with a login name: UserID is the contact's identifier.
        QStringLiteral("CREATE TABLE Users ("
                       " UserID INTEGER NOT NULL PRIMARY KEY,"
                       " LoginName TEXT NOT NULL,"
                       " LoginKey TEXT NOT NULL UNIQUE,"
                       " PasswordHash TEXT NOT NULL DEFAULT '',"
                       " Rights INTEGER NOT NULL DEFAULT 0,"
                       " FirstCart INTEGER NOT NULL DEFAULT 0,"
                       " LastCart INTEGER NOT NULL DEFAULT 0)"),
        QStringLiteral("CREATE TABLE Websites ("
                       " WebsiteID INTEGER NOT NULL PRIMARY KEY,"
                       " Title TEXT NOT NULL DEFAULT '',"
                       " Address TEXT NOT NULL DEFAULT '',"
                       " Category TEXT NOT NULL DEFAULT '',"
                       " LastVisited BIGINT NOT NULL DEFAULT 0,"
                       " VisitCount INTEGER NOT NULL DEFAULT 0)"),
        // Times are milliseconds since 1970 UTC: compared the same way on every server.
        QStringLiteral("CREATE TABLE History ("
                       " EventID BIGINT NOT NULL PRIMARY KEY,"
                       " EventTime BIGINT NOT NULL,"
                       " Application INTEGER NOT NULL,"
                       " ActionCode INTEGER NOT NULL,"
                       " ActionText TEXT NOT NULL DEFAULT '',"
                       " SystemEvent INTEGER NOT NULL DEFAULT 0,"
                       " LoginName TEXT NOT NULL DEFAULT '',"
                       " Notes TEXT NOT NULL DEFAULT '',"
                       " ComputerName TEXT NOT NULL DEFAULT '',"
                       " WindowsLogin TEXT NOT NULL DEFAULT '',"
                       " Success INTEGER NOT NULL DEFAULT 1)"),
        QStringLiteral("CREATE INDEX HistoryByTime ON History (EventTime)"),
    };
    return statements;
}

// The suite's Description table, made exactly as the suite database functions make it, so
// that they read and list a Directory on the server like any other suite database.
const QStringList& descriptionTable()
{
    static const QStringList statements{
        QStringLiteral("CREATE TABLE \"Description\" (\"Description\" VARCHAR(200), \"Version\" REAL, \"Type\" INTEGER,"
                       " \"LastAccessed\" VARCHAR(200), \"LastAccessedSoftware\" VARCHAR(200), \"LastBackup\" VARCHAR(200))"),
        QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS \"Main\" ON \"Description\" (\"Description\")"),
    };
    return statements;
}

// An arbitrary constant naming the Directory's write lock among the server's advisory
// locks (which belong to one database, so Directories of other stations never meet it).
constexpr qint64 kWriteLockKey = 0x4861767244697231LL;

bool hasTable(const QSqlDatabase& db, const QString& name)
{
    // Servers fold unquoted names to lower case.
    return db.tables().contains(name, Qt::CaseInsensitive);
}

bool exec(QSqlQuery& q, const QString& sql, QString& error)
{
    if (q.exec(sql))
        return true;
    error = q.lastError().text();
    return false;
}

bool createCurrent(const QSqlDatabase& db, QString& error)
{
    QSqlQuery q(db);
    for (const QString& sql : currentTables())
        if (!exec(q, sql, error))
            return false;
    q.prepare(QStringLiteral("INSERT INTO SchemaVersion (Version) VALUES (?)"));
    q.addBindValue(DirectorySchema::CurrentVersion);
    if (!q.exec()) {
        error = q.lastError().text();
        return false;
    }
    return true;
}

// The first files knew eight rights and gave an administrator all eight; the rights added
// since were part of those eight menus before, so an administrator keeps everything and
// every user keeps the View menu and changing his own password.
unsigned upgradedRights(unsigned oldRights)
{
    if ((oldRights & 0xFFu) == 0xFFu)
        return RightsAll;
    return (oldRights & 0xFFu) | RightViewMenu | RightChangePassword;
}

bool upgradeFromUsersOnly(const QSqlDatabase& db, QString& error)
{
    QSqlQuery q(db);
    if (!exec(q, QStringLiteral("ALTER TABLE Users RENAME TO UsersVersion1"), error) || !createCurrent(db, error))
        return false;
    struct OldUser {
        QString login, fullName, hash;
        unsigned rights;
        int firstCart, lastCart;
    };
    QList<OldUser> old;
    if (!exec(q, QStringLiteral("SELECT LoginName, FullName, PasswordHash, Rights, FirstCart, LastCart"
                                " FROM UsersVersion1 ORDER BY LoginName"),
              error))
        return false;
    while (q.next())
        old.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toUInt(),
                    q.value(4).toInt(), q.value(5).toInt()});
    q.finish();
    int id = 0;
    for (const OldUser& user : old) {
        ++id;
        q.prepare(QStringLiteral("INSERT INTO Contacts (ContactID, OwnerID, FullName) VALUES (?, 0, ?)"));
        q.addBindValue(id);
        q.addBindValue(user.fullName);
        if (!q.exec()) {
            error = q.lastError().text();
            return false;
        }
        q.prepare(QStringLiteral("INSERT INTO Users (UserID, LoginName, LoginKey, PasswordHash, Rights, FirstCart, LastCart)"
                                 " VALUES (?, ?, ?, ?, ?, ?, ?)"));
        q.addBindValue(id);
        q.addBindValue(user.login);
        q.addBindValue(user.login.toUpper());
        q.addBindValue(user.hash);
        q.addBindValue(upgradedRights(user.rights));
        q.addBindValue(user.firstCart);
        q.addBindValue(user.lastCart);
        if (!q.exec()) {
            error = q.lastError().text();
            return false;
        }
    }
    return exec(q, QStringLiteral("DROP TABLE UsersVersion1"), error);
}

// The type a Description row gives: 0 when there is none (or it gives none), -1 when
// it cannot be read.
int describedType(const QSqlDatabase& db)
{
    if (!hasTable(db, QStringLiteral("Description")))
        return 0;
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT \"Type\" FROM \"Description\"")))
        return -1;
    return q.next() ? q.value(0).toInt() : 0;
}

bool createDescription(const QSqlDatabase& db, QString& error)
{
    if (hasTable(db, QStringLiteral("Description")))
        return true;
    QSqlQuery q(db);
    for (const QString& sql : descriptionTable())
        if (!exec(q, sql, error))
            return false;
    q.prepare(QStringLiteral("INSERT INTO \"Description\" (\"Description\", \"Type\") VALUES (?, ?)"));
    q.addBindValue(QStringLiteral("Directory"));
    q.addBindValue(DirectorySchema::DescriptionType);
    if (!q.exec()) {
        error = q.lastError().text();
        return false;
    }
    return true;
}

}  // namespace

namespace DirectorySchema {

bool isServer(const QSqlDatabase& db) { return db.driverName() != QLatin1String("QSQLITE"); }

int version(const QSqlDatabase& db)
{
    if (hasTable(db, QStringLiteral("SchemaVersion"))) {
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("SELECT MAX(Version) FROM SchemaVersion")) || !q.next())
            return -1;
        return q.value(0).toInt();
    }
    return hasTable(db, QStringLiteral("Users")) ? 1 : 0;
}

QString refusal(const QSqlDatabase& db)
{
    const int found = version(db);
    if (found < 0)
        return QStringLiteral("The Directory's version cannot be read");
    if (found > CurrentVersion)
        return QStringLiteral("The Directory was made by a newer version of the program (version %1)").arg(found);
    if (!isServer(db))
        return {};
    const int type = describedType(db);
    if (type < 0)
        return QStringLiteral("The database's Description cannot be read");
    if (type != 0 && type != DescriptionType)
        return QStringLiteral("The database is not a Directory (its type is %1)").arg(type);
    return {};
}

bool prepare(const QSqlDatabase& db, QString& error)
{
    // A file we cannot use is refused before anything is written to it.
    error = refusal(db);
    if (!error.isEmpty())
        return false;
    int found = version(db);
    // The change table came without a version of its own: programs that know nothing of
    // it still open the Directory (they refuse a newer version) and leave it be.
    if (found == CurrentVersion && hasTable(db, ChangeTable::name()))
        return true;
    DirectoryTransaction transaction(db);
    if (!transaction.started()) {
        error = transaction.error();
        return false;
    }
    // Another workstation may have prepared it while we waited for the write lock.
    found = version(db);
    bool ok = true;
    if (found == 0)
        ok = createCurrent(db, error) && (!isServer(db) || createDescription(db, error));
    else if (found == 1)
        ok = upgradeFromUsersOnly(db, error);
    else if (found != CurrentVersion) {
        error = QStringLiteral("The Directory's version cannot be read");
        ok = false;
    }
    if (ok) {
        QSqlQuery q(db);
        ok = exec(q, ChangeTable::createSql(), error);
    }
    if (!ok)
        return false;
    if (!transaction.commit()) {
        error = transaction.error();
        return false;
    }
    return true;
}

}  // namespace DirectorySchema

DirectoryTransaction::DirectoryTransaction(const QSqlDatabase& db, ChangeFeed* feed)
    : m_db(db), m_feed(feed), m_sqlite(db.driverName() == QLatin1String("QSQLITE"))
{
    if (m_sqlite) {
        m_started = run(QStringLiteral("BEGIN IMMEDIATE"));
    } else if (m_db.transaction()) {
        // Both end with the transaction: nothing is left set or held after it.
        m_started = run(QStringLiteral("SET LOCAL lock_timeout = %1").arg(LockTimeoutMs)) &&
                    run(QStringLiteral("SELECT pg_advisory_xact_lock(%1)").arg(kWriteLockKey));
        if (!m_started)
            m_db.rollback();
    }
    if (!m_started && m_error.isEmpty())
        m_error = m_db.lastError().text();
}

DirectoryTransaction::~DirectoryTransaction()
{
    if (!m_started || m_done)
        return;
    if (m_sqlite)
        run(QStringLiteral("ROLLBACK"));
    else
        m_db.rollback();
}

bool DirectoryTransaction::commit()
{
    if (!m_started || m_done)
        return false;
    if (m_feed) {
        // Left to the destructor's roll-back when the changes cannot be recorded.
        m_error = m_feed->record(m_changes);
        if (!m_error.isEmpty())
            return false;
    }
    m_done = m_sqlite ? run(QStringLiteral("COMMIT")) : m_db.commit();
    if (!m_done && m_error.isEmpty())
        m_error = m_db.lastError().text();
    if (m_done && m_feed)
        m_feed->announce(std::exchange(m_changes, {}));
    return m_done;
}

bool DirectoryTransaction::run(const QString& sql)
{
    QSqlQuery q(m_db);
    if (q.exec(sql))
        return true;
    m_error = q.lastError().text();
    return false;
}
