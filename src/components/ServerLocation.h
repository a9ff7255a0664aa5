#pragma once

#include <QString>
#include <QStringList>

// The station's database server as a workstation's profile names it: an ODBC connect
// string without a database name, plus the name of the database on that server.
//
// A profile is a plain file that anyone with the workstation's account can read, so the
// connect string kept there must not hold a password. The PostgreSQL ODBC driver reads the
// password from the database client's own password file (~/.pgpass, or the file the
// PGPASSFILE environment variable names; it must be readable by its owner only) whenever
// the connect string gives none.
namespace ServerLocation {

// The entries of a connect string, in order; a value in braces may hold ';'.
QStringList connectStringEntries(const QString& connect);

// True when the connect string carries a password entry (PWD= or Password=, any case).
bool holdsPassword(const QString& connect);

// Why a connect string holding a password cannot be kept in a profile.
QString passwordRefusal();

// The connect string with the value of every password entry replaced, for the log and for
// messages; a string without one is returned as it is.
QString masked(const QString& connect);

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

// Why a server setting of a profile cannot be used; empty when it can. 'name' is the
// database's name on the server.
QString settingProblem(const QString& connect, const QString& name);

}  // namespace ServerLocation
