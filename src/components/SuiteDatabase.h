#pragma once

#include "components/SqlErrorText.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QStringList>

#include <functional>

// The one way the program opens a suite database: the Station Database, the Directory and
// whatever database the suite's database tools work on. A SQLite file, or a database on the
// station's server through ODBC (its connect strings are made by ServerLocation).
//
// The connection is closed and unregistered when the object goes out of scope, so no path
// of a routine leaves one behind. Queries made on it must be destroyed first: declare the
// SuiteDatabase before them.
class SuiteDatabase {
public:
    // Long enough to ride out another workstation's write, short enough to report a stuck lock.
    static constexpr int BusyTimeoutMs = 10000;
    // How long the server may take to accept the connection.
    static constexpr int LoginTimeoutSeconds = 15;

    // A connection under a name of its own, whose opens are written to the diagnostic log.
    SuiteDatabase();
    // A connection under its owner's name, by which the owner's other parts (a change feed)
    // reach it. The owner says in the log what it opens, in its own words.
    explicit SuiteDatabase(const QString& connectionName);
    ~SuiteDatabase();
    SuiteDatabase(const SuiteDatabase&) = delete;
    SuiteDatabase& operator=(const SuiteDatabase&) = delete;

    enum class Access {
        // Read and written; made when missing. The file keeps the journal its place allows
        // (SqliteJournal: a write-ahead log on a local disk, the rollback journal on a
        // network share), and a busy timeout lets several workstations use it at once.
        Write,
        // Read and written as it is: its journal mode is left as it was.
        WriteAsItIs,
        // Read beside the workstations that write it: an ordinary connection that may make
        // no change, and sees their writes as they commit.
        ReadBesideWriters,
        // Only read, and nothing is written at all, neither to the file nor beside it: no
        // journal switch, no log or index made. A file with the rollback journal is opened
        // read-only. One with a write-ahead log is read through the log and its index while
        // another connection keeps them, and as an unchanging file when none does. A log
        // left with pages in it by a program that stopped is refused: only a writer can
        // bring it back in.
        ReadOnly,
    };

    // What an owner checks of a file before anything is written to it: a non-empty answer
    // says why the file cannot be used, and the open fails with the file as it was.
    using FileCheck = std::function<QString(const QSqlDatabase& db)>;

    // A database file (SQLite). The file is read at once, so a file that is not a database
    // fails here (notADatabase()); then the check, if any; then the journal is set.
    bool openFile(const QString& path, Access access = Access::Write, const FileCheck& check = {});
    // A database on the server (ODBC), by a connect string.
    bool openServer(const QString& connectString);
    void close();

    bool isOpen() const;
    bool isServer() const { return m_server; }
    QString connectionName() const { return m_name; }
    QSqlDatabase db() const;

    // Why the last open failed (or the last error of the connection).
    QString errorText() const { return m_error; }
    // The last open failed because the file is not a database (garbage or damaged header).
    bool notADatabase() const { return m_notADatabase; }

private:
    // Runs the statements in order; false with the error recorded at the first that fails.
    bool runStatements(const QSqlDatabase& db, const QStringList& statements);

    QString m_name;
    bool m_logsOpens = false;
    QString m_error;
    bool m_server = false;
    bool m_notADatabase = false;
};
