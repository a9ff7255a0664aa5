#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// What a suite database says about itself: the one row of its Description table.
struct DatabaseDescription {
    QString description;
    int type = 0;
    double version = 0;
    QString lastAccessed;
    QString lastAccessedSoftware;
    QString lastBackup;
};

// Suite databases: files (SQLite, keeping the suite's ".mdb" names) or databases on the
// station's server (PostgreSQL through ODBC, named by a name plus a connect string).
namespace DAO_DatabaseFunctions {

constexpr int StationDatabaseType = 14;

// The file name of a suite database: ".mdb" appended unless it already ends so (any case).
QString JetName(const QString& name);

// Opens the database, creating it (and its Description table, fields, index and row) when
// missing. Answers 0, -1 when the user declined to create it, or the failing step's error
// number. 'description' gives the text for a new row. A name on the server may hold only
// letters, digits, spaces, '_', '-' and '.' (63 at most); any other is refused.
int OpenOrCreate(const QString& name, int type, bool silent, DatabaseDescription& description,
                 const QString& serverConnect = {});

// True when the database does not exist; otherwise false with 'out' filled. A file is only
// read: nothing is written to it and its journal mode is kept.
bool ReadDescription(const QString& name, DatabaseDescription& out, bool showErrors, const QString& serverConnect = {});

// Closes the program's own connections to a database file, so that it can be compacted,
// and answers what opens them again afterwards (empty when it had none open).
using ReleaseOwnConnections = std::function<std::function<void()>(const QString& file)>;

// Compacts and repairs a database file, keeping the old one as "<name>-NNNN.BAK". With no
// path the user picks the file. The file is checked first and compacted into a copy; only
// a sound copy replaces it, so a failure leaves the original as it was. The program's own
// connections to it are closed first (releaseOwn) and opened again when it is done; a file
// still open on another computer is refused. True when done.
bool CompactAndRepair(const QString& path, const QString& initialFolder, bool silent,
                      const ReleaseOwnConnections& releaseOwn = {});

// The suite databases of a type in a folder (their full file names), or on a server (their
// names; the location is an "ODBC;" connect string or one naming a DRIVER or DSN). The
// server's own databases are never listed. Files are only read, as by ReadDescription.
QStringList ListDatabases(const QString& folderOrConnect, int type);

}  // namespace DAO_DatabaseFunctions
