#include "components/StationDatabase.h"

#include "core/DiagnosticLog.h"
#include "core/ErrorReport.h"
#include "components/FileUtility.h"
#include "components/SqlErrorText.h"
#include "components/StationChanges.h"
#include "components/StationSchema.h"

#include <QAtomicInt>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <utility>

namespace {

QAtomicInt g_connectionCounter;

// The statements kept are the program's own fixed texts, a handful; the bound only guards
// against a caller building texts with values in them.
constexpr std::size_t kMaxPreparedStatements = 32;

// SQLite's primary result codes that matter here.
constexpr int kSqliteBusy = 5;
constexpr int kSqliteLocked = 6;

// The server's advisory lock that only one workstation at a time brings the schema up to
// date under (any number that the program uses for nothing else).
constexpr qint64 kSchemaUpgradeLock = 0x48617672656C5331;  // "HavrelS1"

int sqliteCode(const QSqlError& error)
{
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok);
    return ok ? (code & 0xFF) : -1;
}


bool containsName(const QStringList& names, const QString& name)
{
    return names.contains(name, Qt::CaseInsensitive);
}

}  // namespace

QString StationDatabase::quoted(const QString& name)
{
    QString inner = name;
    inner.replace('"', QStringLiteral("\"\""));
    return '"' + inner + '"';
}

StationDatabase::StationDatabase()
    : m_connection(QStringLiteral("havrel-station-%1").arg(g_connectionCounter.fetchAndAddRelaxed(1))),
      m_database(m_connection),
      m_changes(std::make_unique<StationChanges>(m_connection))
{
}

StationDatabase::~StationDatabase() { close(); }

QSqlDatabase StationDatabase::db() const { return m_database.db(); }

bool StationDatabase::isOpen() const { return m_database.isOpen(); }

QSqlQuery* StationDatabase::prepared(const QString& sql, const QString& what) const
{
    if (const auto found = m_statements.find(sql); found != m_statements.end())
        return found->second.get();
    if (m_statements.size() >= kMaxPreparedStatements) {
        // Only the finished ones go: an active one is still being read by its user.
        std::erase_if(m_statements, [](const auto& entry) { return !entry.second->isActive(); });
    }
    auto query = std::make_unique<QSqlQuery>(db());
    query->setForwardOnly(true);
    if (!query->prepare(sql)) {
        fail(StationDatabaseError::QueryFailed,
             QStringLiteral("The Station Database could not %1: %2").arg(what, sqlErrorText(query->lastError())));
        return nullptr;
    }
    QSqlQuery* kept = query.get();
    m_statements.emplace(sql, std::move(query));
    return kept;
}

void StationDatabase::close()
{
    // The statements go first: a query left over when the connection is removed would
    // make it "still in use".
    m_statements.clear();
    m_file.clear();
    m_server = false;
    m_database.close();
}

int StationDatabase::fail(int code, const QString& description) const
{
    m_lastErrorNumber = code;
    m_lastError = description;
    brGeneral::setCurrentError(code, description);
    brGeneral::WriteDebugLine(QStringLiteral("Station Database: ") + description);
    return code;
}

int StationDatabase::openFile(const QString& file, bool create)
{
    close();
    const qint64 length = FileUtility::fileLength(file);
    if (file.isEmpty() || (length <= 0 && !create))
        return fail(StationDatabaseError::NotFound, QStringLiteral("No Station Database found at '%1'").arg(file));
    if (length < 0 && !QFileInfo(QFileInfo(file).absolutePath()).isDir())
        return fail(StationDatabaseError::NotFound,
                    QStringLiteral("The folder of the Station Database '%1' does not exist").arg(file));

    // The open reads the file: a damaged file or one that is no database fails here,
    // before anything is written to it.
    if (!m_database.openFile(file, SuiteDatabase::Access::Write)) {
        const bool damaged = m_database.notADatabase();
        const QString why = m_database.errorText();
        close();
        if (damaged)
            return fail(StationDatabaseError::NotADatabase,
                        QStringLiteral("The file '%1' is damaged or is not a Station Database").arg(file));
        return fail(StationDatabaseError::OpenFailed,
                    QStringLiteral("The Station Database '%1' could not be opened: %2").arg(file, why));
    }
    m_file = file;
    if (const int r = checkStationDescription()) {
        close();
        return r;
    }
    if (const int r = upgradeSchema()) {
        close();
        return r;
    }
    startChanges();
    return 0;
}

int StationDatabase::openServer(const QString& connectString)
{
    close();
    if (connectString.trimmed().isEmpty())
        return fail(StationDatabaseError::NotFound, QStringLiteral("No Station Database server was given"));
    if (!m_database.openServer(connectString)) {
        const QString why = m_database.errorText();
        close();
        return fail(StationDatabaseError::OpenFailed, QStringLiteral("The Station Database could not be opened: ") + why);
    }
    m_server = true;
    if (const int r = checkStationDescription()) {
        close();
        return r;
    }
    if (const int r = upgradeSchema()) {
        close();
        return r;
    }
    startChanges();
    return 0;
}

void StationDatabase::startChanges()
{
    // The changes stored before the open are history; a failure here is retried by the
    // first poll.
    QString error;
    if (!m_changes->startFromLatest(&error))
        brGeneral::WriteDebugLine(QStringLiteral("Station Database: ") + error);
}

int StationDatabase::checkStationDescription()
{
    // A suite database of another kind (a Directory, say) must never get the station's
    // tables added to it.
    const QSqlDatabase database = db();
    if (!containsName(database.tables(), QStringLiteral("Description")))
        return 0;
    QSqlQuery q(database);
    if (!q.exec(QStringLiteral("SELECT * FROM ") + quoted(QStringLiteral("Description"))))
        return 0;
    const int typeColumn = q.record().indexOf(QStringLiteral("Type"));
    if (typeColumn < 0 || !q.next())
        return 0;
    const int type = q.value(typeColumn).toInt();
    if (type != 0 && type != DescriptionType)
        return fail(StationDatabaseError::NotAStationDatabase,
                    QStringLiteral("The database is not a Station Database (its type is %1)").arg(type));
    return 0;
}

int StationDatabase::schemaVersion() const
{
    if (!isOpen())
        return 0;
    QSqlQuery q(db());
    if (!q.exec(QStringLiteral("SELECT MAX(") + quoted(QStringLiteral("Version")) + QStringLiteral(") FROM ") +
                quoted(QStringLiteral("SchemaVersion"))) ||
        !q.next())
        return 0;
    return q.value(0).toInt();
}

QStringList StationDatabase::tableNames()
{
    QStringList names;
    for (const StationSchema::Table& table : StationSchema::tables())
        names << table.name;
    return names;
}

QStringList StationDatabase::indexNames()
{
    QStringList names;
    for (const StationSchema::Index& index : StationSchema::indexes())
        names << index.name;
    return names;
}

int StationDatabase::upgradeSchema()
{
    if (!isOpen())
        return fail(StationDatabaseError::NoDatabase, QStringLiteral("No Station Database is open"));
    const int recorded = schemaVersion();
    if (recorded > CurrentSchemaVersion)
        brGeneral::WriteDebugLine(QStringLiteral("The Station Database was written by a newer version (schema %1); "
                                                 "only the tables of schema %2 are used")
                                      .arg(recorded)
                                      .arg(CurrentSchemaVersion));
    if (recorded >= CurrentSchemaVersion)
        return 0;

    brGeneral::WriteDebugLine(QStringLiteral("Bringing the Station Database from schema %1 to %2")
                                  .arg(recorded)
                                  .arg(CurrentSchemaVersion),
                              brGeneral::dbmNormal, brGeneral::brIndent);
    const auto done = [](int code) {
        brGeneral::WriteDebugLine(code ? QStringLiteral("Station Database schema not brought up to date")
                                       : QStringLiteral("Station Database schema up to date"),
                                  brGeneral::dbmNormal, brGeneral::brOutdent);
        return code;
    };

    StationTransaction transaction(*this);
    if (const int r = transaction.begin())
        return done(r);
    if (const int r = lockSchemaUpgrade())
        return done(r);
    // Read inside the write lock: another workstation may have just brought it up to date.
    // (A statement failing on the server spoils its transaction, so the version is read
    // only from a table that is there.)
    const QSqlDatabase database = db();
    const QStringList existing = database.tables();
    const int lockedVersion = containsName(existing, QStringLiteral("SchemaVersion")) ? schemaVersion() : 0;
    if (lockedVersion >= CurrentSchemaVersion)
        return done(transaction.commit());
    QSqlQuery q(database);
    const auto failed = [&](const QString& what) {
        return done(fail(StationDatabaseError::SchemaFailed,
                         QStringLiteral("The Station Database's tables could not be brought up to date (%1): %2")
                             .arg(what, sqlErrorText(q.lastError()))));
    };

    for (const StationSchema::Table& table : StationSchema::tables()) {
        if (!containsName(existing, table.name)) {
            if (!q.exec(StationSchema::createTableSql(table)))
                return failed(QStringLiteral("creating ") + table.name);
            continue;
        }
        if (!q.exec(QStringLiteral("SELECT * FROM ") + quoted(table.name) + QStringLiteral(" WHERE 1 = 0")))
            return failed(QStringLiteral("reading ") + table.name);
        const QSqlRecord columns = q.record();
        for (const StationSchema::Column& column : table.columns) {
            if (columns.indexOf(column.name) >= 0)
                continue;
            if (table.primaryKey.contains(column.name))
                return failed(QStringLiteral("the table %1 has no %2 column").arg(table.name, column.name));
            if (!q.exec(StationSchema::addColumnSql(table, column)))
                return failed(QStringLiteral("adding %1 to %2").arg(column.name, table.name));
        }
    }
    for (const StationSchema::Index& index : StationSchema::indexes()) {
        // An index made by an older version under the same name has other columns, and
        // creating it "if not exists" would keep those: it is made anew, in this same
        // transaction, so a failure leaves the old one.
        if (lockedVersion < index.sinceVersion && !q.exec(StationSchema::dropIndexSql(index)))
            return failed(QStringLiteral("replacing the index ") + index.name);
        if (!q.exec(StationSchema::createIndexSql(index)))
            return failed(QStringLiteral("creating the index ") + index.name);
    }
    if (!q.exec(QStringLiteral("DELETE FROM ") + quoted(QStringLiteral("SchemaVersion"))))
        return failed(QStringLiteral("recording the version"));
    if (!q.prepare(QStringLiteral("INSERT INTO ") + quoted(QStringLiteral("SchemaVersion")) + " (" +
                   quoted(QStringLiteral("Version")) + QStringLiteral(") VALUES (?)")))
        return failed(QStringLiteral("recording the version"));
    q.addBindValue(CurrentSchemaVersion);
    if (!q.exec())
        return failed(QStringLiteral("recording the version"));
    q.finish();
    return done(transaction.commit());
}

int StationDatabase::lockSchemaUpgrade()
{
    if (!m_server)
        return 0;
    // Tables and indexes being made by two workstations at once collide in the server's
    // catalogue; the second waits here for the first to commit, then finds the schema
    // up to date. The lock is the transaction's: it ends with the commit or roll-back.
    QSqlQuery q(db());
    if (!q.exec(QStringLiteral("SELECT pg_advisory_xact_lock(%1)").arg(kSchemaUpgradeLock)))
        return fail(StationDatabaseError::SchemaFailed,
                    QStringLiteral("The Station Database's tables could not be locked for bringing them up to date: ") +
                        sqlErrorText(q.lastError()));
    q.finish();
    return 0;
}

StationTransaction::StationTransaction(const StationDatabase& database) : m_database(database) {}

StationTransaction::~StationTransaction() { rollback(); }

int StationTransaction::begin()
{
    if (!m_database.isOpen())
        return m_database.fail(StationDatabaseError::NoDatabase, QStringLiteral("No Station Database is open"));
    QSqlDatabase database = m_database.db();
    bool ok = false;
    QSqlError error;
    if (m_database.isServer()) {
        ok = database.transaction();
        error = database.lastError();
        if (ok) {
            // A row another workstation holds is waited for as long as a SQLite file's write
            // lock, not for ever; the setting ends with the transaction.
            QSqlQuery q(database);
            ok = q.exec(QStringLiteral("SET LOCAL lock_timeout = %1").arg(StationDatabase::BusyTimeoutMs));
            error = q.lastError();
            if (!ok)
                database.rollback();
        }
    } else {
        // IMMEDIATE takes the write lock now (waiting the busy timeout for it), so a
        // read-then-write can never meet a write made since its read.
        QSqlQuery q(database);
        ok = q.exec(QStringLiteral("BEGIN IMMEDIATE"));
        error = q.lastError();
    }
    if (!ok)
        return failure(error, QStringLiteral("The Station Database is being changed by another workstation. "
                                             "Please try again in a moment"),
                       QStringLiteral("A change to the Station Database could not be started: "));
    m_active = true;
    return 0;
}

int StationTransaction::failure(const QSqlError& error, const QString& busyText, const QString& failedText) const
{
    // Another workstation holding the file past the busy timeout gets our own words, never
    // the engine's "database is locked".
    const int code = sqliteCode(error);
    if (!m_database.isServer() && (code == kSqliteBusy || code == kSqliteLocked))
        return m_database.fail(StationDatabaseError::Busy, busyText);
    return m_database.fail(StationDatabaseError::QueryFailed, failedText + sqlErrorText(error));
}

int StationTransaction::commit()
{
    if (!m_active)
        return m_database.fail(StationDatabaseError::QueryFailed, QStringLiteral("No change was started"));
    if (const QString error = m_database.changes().record(m_changes); !error.isEmpty()) {
        rollback();
        return m_database.fail(StationDatabaseError::QueryFailed,
                               QStringLiteral("A change to the Station Database could not be stored: ") + error);
    }
    QSqlDatabase database = m_database.db();
    bool ok = false;
    QSqlError error;
    if (m_database.isServer()) {
        ok = database.commit();
        error = database.lastError();
    } else {
        QSqlQuery q(database);
        ok = q.exec(QStringLiteral("COMMIT"));
        error = q.lastError();
    }
    if (!ok) {
        rollback();
        return failure(error, QStringLiteral("The Station Database is being used by another workstation. "
                                             "Please try again in a moment"),
                       QStringLiteral("A change to the Station Database could not be stored: "));
    }
    m_active = false;
    m_database.changes().announce(std::exchange(m_changes, {}));
    return 0;
}

void StationTransaction::rollback()
{
    m_changes.clear();
    if (!m_active)
        return;
    m_active = false;
    if (!m_database.isOpen())
        return;
    QSqlDatabase database = m_database.db();
    if (m_database.isServer()) {
        database.rollback();
    } else {
        QSqlQuery q(database);
        q.exec(QStringLiteral("ROLLBACK"));
    }
}
