#pragma once

class QSqlError;
class StationChanges;

#include "components/RecordChange.h"
#include "components/SuiteDatabase.h"

#include <QList>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>

#include <memory>
#include <unordered_map>

// Failure codes of the Station Database. Each failing call also records the current error
// (brGeneral::setCurrentError) with a description of what went wrong, so that the caller's
// brGeneral::ErrorTextFromErr(action, code) shows it.
namespace StationDatabaseError {
constexpr int None = 0;
constexpr int NoDatabase = 1201;         // no Station Database is open
constexpr int NotFound = 1202;           // the file does not exist (and was not to be created)
constexpr int NotADatabase = 1203;       // the file is damaged or is no database at all
constexpr int NotAStationDatabase = 1204;  // another suite database (its Description says so)
constexpr int OpenFailed = 1205;         // the file or server could not be opened
constexpr int SchemaFailed = 1206;       // the tables could not be created or brought up to date
constexpr int QueryFailed = 1207;        // a statement failed
constexpr int Busy = 1208;               // another workstation held the database too long
constexpr int CartOutOfRange = 1209;     // not a cart number
constexpr int InvalidRecord = 1210;      // a record that cannot be stored as it is
constexpr int InvalidValue = 1211;       // a setting or argument outside its range
constexpr int NoSuchCart = 1212;
constexpr int ChangeStopped = 1213;      // the caller's change of a record stopped it (the caller says why)
}  // namespace StationDatabaseError

// One connection to a Station Database: a SQLite file (the suite's "Havrel3.mdb"), or a
// database on the station's server through ODBC. Opening brings the tables up to the
// current schema in place: missing tables, columns and indexes are added, rows are kept,
// and the version reached is recorded in the SchemaVersion table.
//
// The connection is opened by SuiteDatabase, as every database of the suite is. Several
// workstations may use one file at once: it is kept in write-ahead-log mode (the
// rollback journal on a network share, see SqliteJournal), every connection waits up to
// BusyTimeoutMs for another's write, and writes that read first take the write lock at
// their start (see StationTransaction), so no write is lost. On the server, where writers
// do not queue for the whole database, a read whose rows are written back locks them
// (rowLockClause), and bringing the schema up to date takes a lock of its own, so the same
// holds there.
//
// The statements are written for both engines: quoted identifiers, INTEGER, BIGINT, REAL,
// DOUBLE PRECISION and TEXT columns, and bound parameters for every value.
class StationDatabase {
public:
    // 1: computers, carts, plays and the scheduled log.
    // 2: the carts' DAB, web, rights, link, hook and play-count fields and their pictures,
    //    the plays' user, references, player and hardware, scheduled item details, the
    //    station settings, and the indexes on plays.
    // 3: the plays of a day indexed in the order they are listed (day, time, cart).
    // 4: the change table, through which workstations tell each other what they changed.
    // 5: the I/O line table (IOCards, IOLines).
    static constexpr int CurrentSchemaVersion = 6;
    static constexpr int BusyTimeoutMs = SuiteDatabase::BusyTimeoutMs;
    // The Description row's database type of a Station Database.
    static constexpr int DescriptionType = 14;

    StationDatabase();
    ~StationDatabase();
    StationDatabase(const StationDatabase&) = delete;
    StationDatabase& operator=(const StationDatabase&) = delete;

    // Opens a Station Database file, creating it when 'create' is set and it is missing.
    // 0 or an error code (lastError() says why); a failed open leaves nothing open.
    int openFile(const QString& file, bool create);
    // Opens a Station Database on the server by an ODBC connect string.
    int openServer(const QString& connectString);
    void close();

    bool isOpen() const;
    bool isServer() const { return m_server; }
    // The file, or empty for a server database.
    QString file() const { return m_file; }
    QString connectionName() const { return m_connection; }
    QSqlDatabase db() const;
    // The changes of this connection and, polled, of every other (see StationChanges);
    // the same object whatever is opened and closed.
    StationChanges& changes() const { return *m_changes; }

    // A statement kept prepared on this connection until close(), for the reads made again
    // and again (a cart, the plays of a day): forward-only, and every use binds all its
    // values anew. After reading, the user calls finish() on it, so that no read is left
    // open on the file (it would hold back the write-ahead log's checkpoints). The pointer
    // serves one use: a later prepared() call may drop a finished statement. Null, with the
    // failure recorded through fail() as "could not 'what'", when it cannot be prepared.
    QSqlQuery* prepared(const QString& sql, const QString& what = QStringLiteral("prepare a statement")) const;

    // The version recorded in the database; 0 when none is.
    int schemaVersion() const;
    // Brings the open database up to CurrentSchemaVersion (done by the opens). 0 or a code.
    int upgradeSchema();

    // What a read inside a StationTransaction ends with when the rows it reads are to be
    // written back: on the server it locks them until the transaction ends, so another
    // workstation's read-then-write of the same rows waits for this one and then reads what
    // it wrote. Empty on SQLite, whose transaction holds the write lock from its start.
    QString rowLockClause() const { return m_server ? QStringLiteral(" FOR UPDATE") : QString(); }

    QString lastError() const { return m_lastError; }
    int lastErrorNumber() const { return m_lastErrorNumber; }

    // Records a failure: the current error, the diagnostic log, lastError(). Answers 'code'.
    int fail(int code, const QString& description) const;
    void clearError() const
    {
        m_lastErrorNumber = 0;
        m_lastError.clear();
    }

    // The names of the tables and of the indexes the current schema holds.
    static QStringList tableNames();
    static QStringList indexNames();
    // A quoted identifier (embedded quotes doubled).
    static QString quoted(const QString& name);

private:
    int checkStationDescription();
    // Inside the upgrade's transaction on the server: waits until no other workstation is
    // bringing the schema up to date (SQLite's transaction already excludes them).
    int lockSchemaUpgrade();
    // After an open: the change feed tells the changes made from now on.
    void startChanges();

    QString m_connection;
    SuiteDatabase m_database;
    std::unique_ptr<StationChanges> m_changes;
    // The prepared statements by their text; dropped before the connection is closed.
    mutable std::unordered_map<QString, std::unique_ptr<QSqlQuery>> m_statements;
    QString m_file;
    bool m_server = false;
    mutable QString m_lastError;
    mutable int m_lastErrorNumber = 0;
};

// A transaction on the Station Database. On SQLite it takes the write lock when it begins,
// so that a read-then-write (last plays, settings, carts) cannot be overtaken by another
// workstation's write; on the server such a read locks its rows with the database's
// rowLockClause(). Rolled back unless committed.
//
// The changes it publishes go into the change table as its last step and are told to this
// program's listeners once it has committed (see StationChanges); a roll-back tells
// nobody.
class StationTransaction {
public:
    explicit StationTransaction(const StationDatabase& database);
    ~StationTransaction();
    StationTransaction(const StationTransaction&) = delete;
    StationTransaction& operator=(const StationTransaction&) = delete;

    // 0 or an error code (recorded through the database's fail()).
    int begin();
    // A change of a record that the commit makes known (a StationChanges kind).
    void publish(const QString& kind, qint64 id) { m_changes << RecordChange{kind, id}; }
    int commit();
    void rollback();

private:
    int failure(const QSqlError& error, const QString& busyText, const QString& failedText) const;
    const StationDatabase& m_database;
    QList<RecordChange> m_changes;
    bool m_active = false;
};
