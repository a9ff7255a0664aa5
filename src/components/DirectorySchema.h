#pragma once

#include "components/RecordChange.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>

class ChangeFeed;

// The Directory's tables, in SQL that both SQLite and the station's PostgreSQL server
// accept: plain column types, identifiers we hand out ourselves, case-insensitive login
// names kept as an upper-case key rather than a collation.
namespace DirectorySchema {

// 1: the first Directory files, a Users table only. 2: contacts, users linked to their
// contact, websites, history, and the SchemaVersion table.
constexpr int CurrentVersion = 2;

// The database type a Directory on the server gives in its Description row, the suite's
// record of what a database is (the Station Database is 14). A server database whose
// Description names another type is never taken for a Directory. Directory files keep no
// Description row, as they always have.
constexpr int DescriptionType = 15;

// True for a Directory on the station's server (anything but a SQLite file).
bool isServer(const QSqlDatabase& db);

// The version of the open database: 0 for an empty one, -1 when it cannot be read.
int version(const QSqlDatabase& db);

// Why the open database cannot be used as a Directory: unreadable, of a newer version, or
// (on the server) described as another kind. Empty when it can; only reads.
QString refusal(const QSqlDatabase& db);

// Brings the database to the current version in one transaction: creates the tables of
// an empty database, upgrades an older one in place keeping its users. A database of a
// newer version, or one that cannot be read, is left as it was. On the server a new
// Directory also gets its Description row, and a database described as another kind is
// refused before anything is written. Every Directory gets the change table (see
// ChangeTable) when it has none. False with 'error' set on failure.
bool prepare(const QSqlDatabase& db, QString& error);

}  // namespace DirectorySchema

// A write transaction that takes the Directory's write lock at once, so that reading the
// next identifier and writing it cannot interleave with another workstation. On SQLite
// that is BEGIN IMMEDIATE (the busy timeout applies); on the PostgreSQL server it is a
// transaction-scoped advisory lock on the Directory's database, waited for up to
// LockTimeoutMs. Rolled back unless committed.
//
// With a change feed, the changes it publishes go into the change table as its last step
// and are told to the feed's listeners once it has committed; a roll-back tells nobody.
class DirectoryTransaction {
public:
    static constexpr int LockTimeoutMs = 10000;

    explicit DirectoryTransaction(const QSqlDatabase& db, ChangeFeed* feed = nullptr);
    ~DirectoryTransaction();
    DirectoryTransaction(const DirectoryTransaction&) = delete;
    DirectoryTransaction& operator=(const DirectoryTransaction&) = delete;

    bool started() const { return m_started; }
    QString error() const { return m_error; }
    // A change of a record that the commit makes known (a DirectoryChanges kind).
    void publish(const QString& kind, qint64 id) { m_changes << RecordChange{kind, id}; }
    bool commit();

private:
    bool run(const QString& sql);

    QSqlDatabase m_db;
    ChangeFeed* m_feed = nullptr;
    QList<RecordChange> m_changes;
    bool m_sqlite = false;
    bool m_started = false;
    bool m_done = false;
    QString m_error;
};
