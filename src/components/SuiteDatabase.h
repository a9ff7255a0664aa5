#pragma once

#include "components/SqlErrorText.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>

// One connection to a suite database, closed and unregistered when it goes out of scope, so
// no path of a routine leaves a connection behind. Queries made on it must be destroyed
// first: declare the SuiteDatabase before them.
class SuiteDatabase {
public:
    SuiteDatabase();
    ~SuiteDatabase();
    SuiteDatabase(const SuiteDatabase&) = delete;
    SuiteDatabase& operator=(const SuiteDatabase&) = delete;

    enum class Access {
        // Read and written; made when missing. The file keeps the journal its place allows
        // (SqliteJournal: a write-ahead log on a local disk), and a busy timeout lets
        // several workstations use it at once.
        Write,
        // Read and written as it is: its journal mode is left as it was.
        WriteAsItIs,
        // Only read: nothing is ever written to the file, its journal mode is left alone.
        ReadOnly,
    };

    // A database file (SQLite). The file is read at once, so a file that is not a database
    // fails here (notADatabase()).
    bool openFile(const QString& path, Access access = Access::Write);
    // A database on the server (ODBC), by a connect string.
    bool openServer(const QString& connectString);
    void close();

    bool isOpen() const;
    bool isServer() const { return m_server; }
    QSqlDatabase db() const;

    // Why the last open failed (or the last error of the connection).
    QString errorText() const { return m_error; }
    // The last open failed because the file is not a database (garbage or damaged header).
    bool notADatabase() const { return m_notADatabase; }

private:
    QString m_name;
    QString m_error;
    bool m_server = false;
    bool m_notADatabase = false;
};

namespace SuiteLocation {

// A location that names a database server rather than a folder: an "ODBC;" connect string,
// or one with a DRIVER= or DSN= keyword.
bool isServer(const QString& location);

// The connect string for ODBC: any leading "ODBC;" removed.
QString odbcConnect(const QString& location);

// The connect string for the server's catalogue: the given one, naming the server's
// maintenance database when it names none.
QString catalogueConnect(const QString& location);

// The connect string for one database of the server.
QString databaseConnect(const QString& location, const QString& name);

// Database names on a server are limited to letters, digits, spaces, '_', '-' and '.', at
// most 63 characters, so that a name can never change a connect string or a statement.
bool isSafeServerName(const QString& name);
QString unsafeNameText(const QString& name);

// An SQL identifier in double quotes, embedded quotes doubled.
QString quoteIdentifier(const QString& name);

}  // namespace SuiteLocation
