/*
 * Opens, creates, describes, compacts and lists the suite's databases. A database is either an
 * .mdb-named SQLite file or, when a connect string is given, a database on a PostgreSQL server.
 * Each one carries a Description table holding one row (description, version, type, last access,
 * last backup); OpenOrCreate builds that table up field by field, and ReadDescription and
 * ListDatabases read it back. ListDatabases keeps only databases whose row has the type asked for.
 * CompactAndRepair checks a file, vacuums it into a temporary copy, keeps the old file as a
 * numbered .BAK and swaps the copy in, while a callback keeps the program's own connections
 * closed. Failures go through reportFailure, which logs them and returns the error number the
 * public functions pass back.
 */
#include "setup/DAO_DatabaseFunctions.h"

#include "core/DiagnosticLog.h"
#include "core/ErrorReport.h"
#include "core/Prompter.h"
#include "core/TempFile.h"
#include "components/FileUtility.h"
#include "components/ServerLocation.h"
#include "components/SuiteDatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

#include <array>
#include <optional>

namespace DAO_DatabaseFunctions {

namespace {

// The table's name is also the name of its first field and of the column the Main index covers.
const QString kTable = QStringLiteral("Description");

struct FieldDef {
    const char* name;
    const char* sqlType;  // the same words mean the same on SQLite and PostgreSQL
};

// The fields of the Description table in their order: text 200, single, long, text 200 x3.
constexpr std::array<FieldDef, 6> kFields{{
    {"Description", "VARCHAR(200)"},
    {"Version", "REAL"},
    {"Type", "INTEGER"},
    {"LastAccessed", "VARCHAR(200)"},
    {"LastAccessedSoftware", "VARCHAR(200)"},
    {"LastBackup", "VARCHAR(200)"},
}};

// The server's own databases, never suite databases.
const QStringList kSystemDatabases{QStringLiteral("postgres"), QStringLiteral("template0"),
                                   QStringLiteral("template1"), QStringLiteral("master"),
                                   QStringLiteral("model"),     QStringLiteral("msdb"),
                                   QStringLiteral("tempdb")};

// Logs the first and last line of a routine with the indent around it.
class LogScope {
public:
    explicit LogScope(const QString& name) : m_name(name)
    {
        // Each Start line indents the log and the matching End line in the destructor outdents it,
        // so nested scopes nest in the log even on early returns.
        brGeneral::WriteDebugLine(QStringLiteral("Start ") + m_name, brGeneral::dbmNormal, brGeneral::brIndent);
    }
    ~LogScope() { brGeneral::WriteDebugLine(QStringLiteral("End ") + m_name, brGeneral::dbmNormal, brGeneral::brOutdent); }

private:
    QString m_name;
};

// Reports a failing step with the database's own words and answers its error number.
int reportFailure(const QString& where, int number, const QString& description, bool silent = false)
{
    // With no words from the database, the standard text for the number is reported. Otherwise the
    // words are joined to the standard text, or, when there is none, followed by the number: "disk
    // full" with number 42 gives "disk full (42)".
    if (description.isEmpty()) {
        brGeneral::ErrorTextFromErr(where, number, silent);
    } else {
        // The number is current only while ErrorText reports it and is cleared straight after, so
        // it does not leak into later reports.
        brGeneral::setCurrentError(number, description);
        const QString standard = brGeneral::StandardErrorText(number);
        const QString text = standard.isEmpty() ? QString(description + " (" + QString::number(number) + ')')
                                                : QString(standard + ": " + description);
        brGeneral::ErrorText(where, text, silent);
        brGeneral::clearCurrentError();
    }
    return number;
}

int reportOpenFailure(const QString& where, const SuiteDatabase& db, bool silent = false)
{
    // A file the engine does not see as a database at all is reported as an invalid format; any
    // other open failure is reported as a failed component.
    return reportFailure(where, db.notADatabase() ? ErrorNumber::InvalidFileFormat : ErrorNumber::ComponentFailed,
                         db.errorText(), silent);
}

int reportQueryFailure(const QString& where, const QSqlQuery& q, bool silent = false)
{
    return reportFailure(where, ErrorNumber::ComponentFailed, sqlErrorText(q.lastError()), silent);
}

// Unknown keeps "the server cannot be asked" apart from "no such database", so callers neither
// create nor skip a database just because the server is unreachable.
enum class Presence { Missing, Present, Unknown };

// Whether a database of that name is on the server; Unknown (reported) when the server
// cannot be asked.
Presence serverDatabasePresence(const QString& connect, const QString& name, bool showErrors)
{
    SuiteDatabase server;
    if (!server.openServer(ServerLocation::catalogueConnect(connect))) {
        reportOpenFailure(QStringLiteral("connecting to the database server"), server, !showErrors);
        return Presence::Unknown;
    }
    QSqlQuery q(server.db());
    // The name is bound as a value, so any name can be looked up without quoting.
    q.prepare(QStringLiteral("SELECT datname FROM pg_database WHERE datname = ?"));
    q.addBindValue(name);
    if (!q.exec()) {
        reportQueryFailure(QStringLiteral("looking for the database ") + name, q, !showErrors);
        return Presence::Unknown;
    }
    return q.next() ? Presence::Present : Presence::Missing;
}

int createServerDatabase(const QString& connect, const QString& name)
{
    SuiteDatabase server;
    if (!server.openServer(ServerLocation::catalogueConnect(connect)))
        return reportOpenFailure(QStringLiteral("connecting to the database server"), server);
    brGeneral::WriteDebugLine(QStringLiteral("Create the database ") + name);
    QSqlQuery q(server.db());
    // A database name cannot be bound in CREATE DATABASE, so it is quoted as an identifier
    // instead.
    if (!q.exec(QStringLiteral("CREATE DATABASE ") + ServerLocation::quoteIdentifier(name)))
        return reportQueryFailure(QStringLiteral("creating the new database"), q);
    return 0;
}

// Creates an empty database file where none (or an empty file) is. 0 or the error number.
int createDatabaseFile(const QString& file, qint64 length)
{
    // The folder path is created first, so a database can be made in a folder that does not exist
    // yet.
    if (!FileUtility::createFolderPath(QFileInfo(file).absolutePath()))
        return reportFailure(QStringLiteral("creating the new database"), ErrorNumber::PathNotFound,
                             QStringLiteral("The folder of ") + file + QStringLiteral(" could not be created"));
    // Only an existing empty file (length 0) is deleted first; for any other length passed here,
    // openFile is reached directly and makes the new file.
    if (length == 0) {
        brGeneral::WriteDebugLine(QStringLiteral("Delete the empty file ") + file);
        if (!QFile::remove(file))
            return reportFailure(QStringLiteral("deleting the old file"), ErrorNumber::PermissionDenied, {});
    }
    SuiteDatabase db;
    if (!db.openFile(file))
        return reportOpenFailure(QStringLiteral("creating the new database"), db);
    return 0;
}

QSqlRecord tableColumns(const QSqlDatabase& db, bool& ok, QString& error)
{
    QSqlQuery q(db);
    // "WHERE 1 = 0" returns no rows but still the table's fields, so the columns are learned
    // without reading any data. A failure here is how a missing table shows up.
    ok = q.exec(QStringLiteral("SELECT * FROM ") + ServerLocation::quoteIdentifier(kTable) + QStringLiteral(" WHERE 1 = 0"));
    if (!ok) {
        error = sqlErrorText(q.lastError());
        return {};
    }
    return q.record();
}

// Any failure counts as no table, so an unreadable table leads to a CREATE TABLE whose own error
// is then reported.
bool hasDescriptionTable(const QSqlDatabase& db)
{
    bool ok = false;
    QString ignored;
    tableColumns(db, ok, ignored);
    return ok;
}

// Steps 3 to 7: the table, its fields, its index and its one row.
int ensureDescription(SuiteDatabase& database, int type, bool silent, DatabaseDescription& description)
{
    const QSqlDatabase db = database.db();
    const QString table = ServerLocation::quoteIdentifier(kTable);

    // A new table starts with only the Description field. The loop below adds the rest, so an
    // older table that lacks fields is brought up to date the same way.
    if (!hasDescriptionTable(db)) {
        brGeneral::WriteDebugLine(QStringLiteral("Create the Description table"));
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("CREATE TABLE ") + table + " (" + ServerLocation::quoteIdentifier(kTable) +
                    ' ' + kFields[0].sqlType + ')'))
            return reportQueryFailure(QStringLiteral("creating the Description Table"), q);
    }

    bool ok = false;
    QString error;
    const QSqlRecord columns = tableColumns(db, ok, error);
    if (!ok)
        return reportFailure(QStringLiteral("checking the Description field"), ErrorNumber::ComponentFailed, error);
    // Fields already present by name are left alone (their types are not compared). Missing ones
    // are added in kFields order, and the first failure stops the rest.
    for (const FieldDef& field : kFields) {
        const QString name = QString::fromLatin1(field.name);
        if (columns.indexOf(name) >= 0)
            continue;
        brGeneral::WriteDebugLine(QStringLiteral("Add the field ") + name);
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("ALTER TABLE ") + table + QStringLiteral(" ADD COLUMN ") +
                    ServerLocation::quoteIdentifier(name) + ' ' + field.sqlType))
            return reportQueryFailure(QStringLiteral("adding the ") + name + QStringLiteral(" field"), q);
    }

    {
        QSqlQuery q(db);
        // IF NOT EXISTS lets this step run on every open. Being unique, the index lets no two rows
        // share a description.
        if (!q.exec(QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS \"Main\" ON ") + table + " (" +
                    ServerLocation::quoteIdentifier(kTable) + ')'))
            return reportQueryFailure(QStringLiteral("creating the Main index"), q);
    }

    QSqlQuery count(db);
    if (!count.exec(QStringLiteral("SELECT COUNT(*) FROM ") + table) || !count.next())
        return reportQueryFailure(QStringLiteral("opening the description information"), count);
    // Any existing row means the database is already described. The description passed in is then
    // neither written nor filled in from the table.
    if (count.value(0).toLongLong() > 0)
        return 0;

    QString text = description.description;
    // The user is asked only when not silent and no text was given; a cancelled prompt gives empty
    // text.
    if (!silent && text.isEmpty()) {
        InputPrompt prompt;
        prompt.prompt = QStringLiteral("Please enter a suitable description for this database");
        text = prompter().input(prompt).value_or(QString());
    }
    text = text.trimmed();
    // Blank text after trimming gets a fixed placeholder, so the inserted row never has an empty
    // description.
    if (text.isEmpty())
        text = QStringLiteral("You have to have a title!");
    QSqlQuery insert(db);
    insert.prepare(QStringLiteral("INSERT INTO ") + table + " (" + ServerLocation::quoteIdentifier(kTable) + ", " +
                   ServerLocation::quoteIdentifier(QStringLiteral("Type")) + ") VALUES (?, ?)");
    insert.addBindValue(text);
    insert.addBindValue(type);
    if (!insert.exec())
        return reportQueryFailure(QStringLiteral("adding the description information"), insert);
    // The caller's description is updated only when the row was actually inserted here.
    description.description = text;
    description.type = type;
    return 0;
}

// Answers 0 when the database is open and described, -1 when the user declines to create a missing
// file, and otherwise the reported error number.
int openOrCreate(const QString& name, int type, bool silent, DatabaseDescription& description,
                 const QString& serverConnect)
{
    SuiteDatabase db;
    if (!serverConnect.trimmed().isEmpty()) {
        // A name unfit for the server is refused before any connection is made.
        if (!ServerLocation::isSafeServerName(name))
            return reportFailure(QStringLiteral("opening the database ") + name, ErrorNumber::InvalidProcedureCall,
                                 ServerLocation::unsafeNameText(name));
        switch (serverDatabasePresence(serverConnect, name, true)) {
        case Presence::Unknown:
            // The presence check has already reported this with errors shown, so only the number
            // is passed back.
            return ErrorNumber::ComponentFailed;
        case Presence::Missing:
            if (const int err = createServerDatabase(serverConnect, name); err != 0)
                return err;
            break;
        case Presence::Present:
            break;
        }
        if (!db.openServer(ServerLocation::databaseConnect(serverConnect, name)))
            return reportOpenFailure(QStringLiteral("opening the database ") + name, db);
    } else {
        // Without a server, the name becomes a file name ending ".mdb".
        const QString file = JetName(name);
        const qint64 length = FileUtility::fileLength(file);
        // A missing or empty file counts as absent. Silent mode creates it without asking.
        if (length <= 0) {
            if (!silent) {
                const PromptAnswer answer = prompter().message(
                    QStringLiteral("The database ") + file + QStringLiteral(" does not exist. Would you like to create it?"),
                    PromptButtons::YesNo, PromptIcon::Question);
                if (answer != PromptAnswer::Yes)
                    return -1;
            }
            if (const int err = createDatabaseFile(file, length); err != 0)
                return err;
        }
        if (!db.openFile(file))
            return reportOpenFailure(QStringLiteral("opening the database ") + file, db);
    }
    // Both branches finish with the same Description steps on the now open database.
    return ensureDescription(db, type, silent, description);
}

// The engine's own version as a number (major.minor), for a Description without one.
double engineVersion(const SuiteDatabase& database)
{
    // Reads the engine's version text and keeps major.minor: "3.45.1" gives 3.45, "16.2 (extra
    // words)" gives 16.2, a single part "12" gives 12, and a failed query gives 0.
    QSqlQuery q(database.db());
    const bool ok = database.isServer() ? q.exec(QStringLiteral("SHOW server_version"))
                                        : q.exec(QStringLiteral("SELECT sqlite_version()"));
    if (!ok || !q.next())
        return 0;
    const QStringList parts = q.value(0).toString().split('.');
    return parts.size() >= 2 ? QString(parts[0] + '.' + parts[1].section(' ', 0, 0)).toDouble() : parts.value(0).toDouble();
}

enum class ReadResult { Missing, Read, Failed };

// Reads the open database's description; Failed is reported when errors are shown.
ReadResult readOpenDescription(const SuiteDatabase& database, DatabaseDescription& out, bool showErrors)
{
    QSqlQuery q(database.db());
    // Only the first row is read, which ensureDescription keeps as the only row it inserts.
    if (!q.exec(QStringLiteral("SELECT * FROM ") + ServerLocation::quoteIdentifier(kTable))) {
        reportQueryFailure(QStringLiteral("opening the description information"), q, !showErrors);
        return ReadResult::Failed;
    }
    // An existing database with an empty table is Failed, not Missing, so a listing never takes it
    // for a free name.
    if (!q.next()) {
        if (showErrors)
            prompter().message(QStringLiteral("There was no Description information in the database.\nPlease contact "
                                              "Brindle Ltd."),
                               PromptButtons::Ok, PromptIcon::Stop);
        return ReadResult::Failed;
    }
    const QSqlRecord record = q.record();
    // A field missing from the table leaves its member at the value readDescription reset it to.
    auto text = [&](const char* field, QString& into) {
        if (const int i = record.indexOf(QString::fromLatin1(field)); i >= 0)
            into = q.value(i).toString();
    };
    text("Description", out.description);
    text("LastAccessed", out.lastAccessed);
    text("LastAccessedSoftware", out.lastAccessedSoftware);
    text("LastBackup", out.lastBackup);
    if (const int i = record.indexOf(QStringLiteral("Type")); i >= 0)
        out.type = q.value(i).toInt();
    // The version comes from the table when it has a Version field, otherwise from the engine
    // itself.
    if (const int i = record.indexOf(QStringLiteral("Version")); i >= 0)
        out.version = q.value(i).toDouble();
    else
        out.version = engineVersion(database);
    return ReadResult::Read;
}

ReadResult readDescription(const QString& name, DatabaseDescription& out, bool showErrors, const QString& serverConnect)
{
    // Resets the output, so every path that returns early leaves a blank description.
    out = DatabaseDescription{};
    SuiteDatabase db;
    if (!serverConnect.trimmed().isEmpty()) {
        if (!ServerLocation::isSafeServerName(name)) {
            // Never created by us, so it is not a suite database.
            reportFailure(QStringLiteral("opening the database ") + name, ErrorNumber::InvalidProcedureCall,
                          ServerLocation::unsafeNameText(name), !showErrors);
            return ReadResult::Missing;
        }
        // Errors are shown only when the caller asked, so a silent listing skips unreachable
        // servers quietly.
        switch (serverDatabasePresence(serverConnect, name, showErrors)) {
        case Presence::Missing:
            return ReadResult::Missing;
        case Presence::Unknown:
            return ReadResult::Failed;
        case Presence::Present:
            break;
        }
        if (!db.openServer(ServerLocation::databaseConnect(serverConnect, name))) {
            reportOpenFailure(QStringLiteral("opening the database ") + name, db, !showErrors);
            return ReadResult::Failed;
        }
    } else {
        const QString file = JetName(name);
        // A missing or empty file is Missing without any attempt to open it.
        if (FileUtility::fileLength(file) <= 0)
            return ReadResult::Missing;
        // Reading a description never changes the file, whoever else uses it.
        if (!db.openFile(file, SuiteDatabase::Access::ReadOnly)) {
            reportOpenFailure(QStringLiteral("opening the database ") + file, db, !showErrors);
            // A repair can only be offered to someone who can answer.
            if (!showErrors || !CompactAndRepair(file, QString(), false))
                return ReadResult::Failed;
            if (!db.openFile(file, SuiteDatabase::Access::ReadOnly)) {
                reportOpenFailure(QStringLiteral("opening the database ") + file, db);
                return ReadResult::Failed;
            }
        }
    }
    return readOpenDescription(db, out, showErrors);
}

}  // namespace

QString JetName(const QString& name)
{
    // The suffix check ignores case: "Sales.MDB" stays as it is, while "Sales" becomes
    // "Sales.mdb".
    if (name.right(4).compare(QStringLiteral(".mdb"), Qt::CaseInsensitive) == 0)
        return name;
    return name + QStringLiteral(".mdb");
}

int OpenOrCreate(const QString& name, int type, bool silent, DatabaseDescription& description,
                 const QString& serverConnect)
{
    const LogScope scope(QStringLiteral("OpenOrCreate"));
    return openOrCreate(name, type, silent, description, serverConnect);
}

bool ReadDescription(const QString& name, DatabaseDescription& out, bool showErrors, const QString& serverConnect)
{
    const LogScope scope(QStringLiteral("ReadDescription"));
    // Answers true only when the database was found missing; a successful read and a failure both
    // give false.
    return readDescription(name, out, showErrors, serverConnect) == ReadResult::Missing;
}

namespace {

// Replaces the suffix with a dash, a four-digit counter and ".BAK", taking the first free counter:
// "Sales.mdb" gives "Sales-0001.BAK" unless that name exists. A name with no suffix keeps its
// whole name as the base. When 1 to 9999 are all taken, the answer is empty.
QString backupName(const QString& file)
{
    const QFileInfo info(file);
    const QString suffix = info.suffix();
    const QString base = suffix.isEmpty() ? file : file.chopped(suffix.size() + 1);
    for (int counter = 1; counter <= 9999; ++counter) {
        const QString candidate = base + '-' + QString::number(counter).rightJustified(4, '0') + QStringLiteral(".BAK");
        if (!QFileInfo::exists(candidate))
            return candidate;
    }
    return {};
}

// Writes a checked, compacted copy of the database next to it; answers its name, or
// empty after reporting. The original is only read.
QString compactedCopy(const QString& file, const QString& where)
{
    // Only read, but not read-only: the last connection to close tidies the write-ahead
    // log away, so that a log left beside the file afterwards is another computer's.
    SuiteDatabase db;
    if (!db.openFile(file, SuiteDatabase::Access::WriteAsItIs)) {
        reportOpenFailure(where, db);
        return {};
    }
    {
        QSqlQuery check(db.db());
        // integrity_check answers a single "ok" row for a sound file and otherwise one row per
        // problem. Only the first five problems go into the report.
        if (!check.exec(QStringLiteral("PRAGMA integrity_check"))) {
            reportFailure(where, db.notADatabase() ? ErrorNumber::InvalidFileFormat : ErrorNumber::ComponentFailed,
                          sqlErrorText(check.lastError()));
            return {};
        }
        QStringList problems;
        while (check.next())
            problems << check.value(0).toString();
        if (problems != QStringList{QStringLiteral("ok")}) {
            reportFailure(where, ErrorNumber::InvalidFileFormat,
                          QStringLiteral("The database is damaged beyond repair: ") + problems.mid(0, 5).join("; "));
            return {};
        }
    }
    // The temporary file is made in the database's own folder, beside the file it will later
    // replace.
    const QString temp = brGeneral::GetTempFile(QFileInfo(file).absolutePath(), QStringLiteral("MDB"));
    if (temp.isEmpty()) {
        reportFailure(where, ErrorNumber::PathFileAccessError, QStringLiteral("No temporary file could be made"));
        return {};
    }
    brGeneral::WriteDebugLine(QStringLiteral("Compact into ") + temp);
    QSqlQuery vacuum(db.db());
    // VACUUM INTO writes a compacted copy of the open database to the new path and leaves the
    // original's contents unchanged.
    vacuum.prepare(QStringLiteral("VACUUM INTO ?"));
    vacuum.addBindValue(temp);
    if (!vacuum.exec()) {
        reportQueryFailure(where, vacuum);
        // A copy left part-written by a failed vacuum is removed.
        QFile::remove(temp);
        return {};
    }
    return temp;
}

// The program's own connections to a file, closed while this lives and opened again when
// it goes or reopen() is called.
class OwnConnectionsClosed {
public:
    OwnConnectionsClosed(const ReleaseOwnConnections& release, const QString& file)
    {
        // An empty callback means nothing is closed and nothing is reopened; otherwise the
        // callback closes the connections and returns the function that opens them again.
        if (release)
            m_reopen = release(file);
    }
    ~OwnConnectionsClosed() { reopen(); }
    OwnConnectionsClosed(const OwnConnectionsClosed&) = delete;
    OwnConnectionsClosed& operator=(const OwnConnectionsClosed&) = delete;

    void reopen()
    {
        if (!m_reopen)
            return;
        // Moving the function out and clearing it before calling means it runs once, so the
        // destructor does nothing after an explicit reopen.
        const std::function<void()> reopenNow = std::move(m_reopen);
        m_reopen = nullptr;
        reopenNow();
    }

private:
    std::function<void()> m_reopen;
};

bool compactAndRepair(QString file, const QString& initialFolder, bool silent, const ReleaseOwnConnections& releaseOwn)
{
    // With no path given, the user picks one file; cancelling the prompt answers false.
    if (file.isEmpty()) {
        FilePrompt dialog;
        dialog.title = QStringLiteral("Select Database to Compact");
        dialog.folder = initialFolder;
        dialog.fileName = QStringLiteral("*.MDB");
        dialog.filter = QStringLiteral("Databases (*.MDB *.mdb)");
        const QStringList chosen = prompter().openFiles(dialog, false);
        if (chosen.isEmpty())
            return false;
        file = chosen.first();
    }
    if (!silent) {
        const QString text = QStringLiteral("Warning : The database must be closed on all computers before you can "
                                            "Compact/Repair it!\n\nYou should ensure that you have a backup of the "
                                            "database before proceeding\n\nAre you sure you want to continue "
                                            "compacting/repairing:\n\n\t") +
                             file;
        if (prompter().message(text, PromptButtons::YesNo, PromptIcon::Exclamation, PromptAnswer::No,
                               QStringLiteral("Compact/Repair Database")) != PromptAnswer::Yes)
            return false;
    }

    const QString where = QStringLiteral("Compacting/Repairing the database: ") + file;
    if (FileUtility::fileLength(file) <= 0) {
        // A missing or empty file is reported as not found before any connection is touched.
        reportFailure(where, ErrorNumber::FileNotFound, {});
        return false;
    }
    // This program's own connections are not another computer's: they are closed for the
    // compaction and opened again on the compacted file.
    OwnConnectionsClosed own(releaseOwn, file);
    // The copy is made while the program's own connections are closed, and the original stays in
    // place until the swap.
    const QString temp = compactedCopy(file, where);
    if (temp.isEmpty())
        return false;
    // Our connections are closed: a log still beside the file belongs to another computer's.
    if (QFileInfo::exists(file + QStringLiteral("-wal"))) {
        QFile::remove(temp);
        reportFailure(where, ErrorNumber::PermissionDenied,
                      QStringLiteral("The database is still open on another computer"));
        return false;
    }
    // Each failure from here on removes the temporary copy, so a failed run leaves only the
    // original file.
    const QString backup = backupName(file);
    if (backup.isEmpty()) {
        QFile::remove(temp);
        reportFailure(where, ErrorNumber::FileAlreadyExists, QStringLiteral("Every backup name is taken"));
        return false;
    }
    brGeneral::WriteDebugLine(QStringLiteral("Keep the old database as ") + backup);
    // The original is renamed rather than copied, so its name is free for the compacted copy and
    // the old data survives as the .BAK.
    if (!QFile::rename(file, backup)) {
        QFile::remove(temp);
        reportFailure(where, ErrorNumber::PermissionDenied, QStringLiteral("The database could not be renamed to ") + backup);
        return false;
    }
    // A shared-memory file left under the database's name belongs to the renamed old file, so it
    // is removed before the copy takes that name.
    QFile::remove(file + QStringLiteral("-shm"));
    if (!QFile::rename(temp, file)) {
        // When the copy cannot take its place, the original is renamed back, so the database stays
        // under its own name.
        QFile::rename(backup, file);
        QFile::remove(temp);
        reportFailure(where, ErrorNumber::PermissionDenied, QStringLiteral("The compacted copy could not take its place"));
        return false;
    }
    // Reconnects on the compacted file before the success message; on every early return the
    // destructor reconnects instead.
    own.reopen();
    if (!silent)
        prompter().message(QStringLiteral("Your Database has been successfully Compacted/Repaired and the old version "
                                          "saved in a new file with a '.BAK' extension"),
                           PromptButtons::Ok, PromptIcon::Information);
    return true;
}

}  // namespace

bool CompactAndRepair(const QString& path, const QString& initialFolder, bool silent,
                      const ReleaseOwnConnections& releaseOwn)
{
    const LogScope scope(QStringLiteral("CompactAndRepair"));
    return compactAndRepair(path, initialFolder, silent, releaseOwn);
}

QStringList ListDatabases(const QString& folderOrConnect, int type)
{
    const LogScope scope(QStringLiteral("ListDatabases"));
    QStringList found;
    // Reads each candidate with errors hidden and keeps it only when its row is read and its type
    // matches. Missing, unreadable and undescribed databases are all dropped silently.
    auto keep = [&](const QString& name, const QString& connect) {
        DatabaseDescription description;
        if (readDescription(name, description, false, connect) == ReadResult::Read && description.type == type)
            found << name;
    };
    if (!ServerLocation::isServer(folderOrConnect)) {
        const QDir folder(folderOrConnect);
        // The filter ignores case here, so both ".MDB" and ".mdb" files are listed, in name order.
        for (const QFileInfo& info : folder.entryInfoList({QStringLiteral("*.MDB")}, QDir::Files, QDir::Name))
            keep(info.absoluteFilePath(), {});
        return found;
    }
    QStringList names;
    {
        // The catalogue connection lives only in this block, so it is closed before each database
        // is opened for reading.
        SuiteDatabase server;
        if (!server.openServer(ServerLocation::catalogueConnect(folderOrConnect))) {
            reportOpenFailure(QStringLiteral("connecting to the database server"), server);
            return {};
        }
        QSqlQuery q(server.db());
        // Template databases and those refusing connections are left out on the server side, with
        // "true" bound as a value.
        q.prepare(QStringLiteral("SELECT datname FROM pg_database WHERE NOT datistemplate AND datallowconn = ? "
                                 "ORDER BY datname"));
        q.addBindValue(true);
        if (!q.exec()) {
            reportQueryFailure(QStringLiteral("listing the databases of the server"), q);
            return {};
        }
        while (q.next())
            names << q.value(0).toString();
    }
    for (const QString& name : names) {
        // The server's own databases, and names unfit for the server, are skipped before any
        // connection to them is made.
        if (kSystemDatabases.contains(name, Qt::CaseInsensitive) || !ServerLocation::isSafeServerName(name))
            continue;
        // Each database is read through the ODBC form of the connect string, and readDescription
        // uses that form to find it.
        keep(name, ServerLocation::odbcConnect(folderOrConnect));
    }
    return found;
}

}  // namespace DAO_DatabaseFunctions
