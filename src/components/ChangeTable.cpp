/*
 * Writes and reads the change table through Qt SQL, building every statement from quoted
 * identifiers. append numbers a transaction's rows on from latest() under the writer's lock, and
 * prunes old rows when its numbers cross a multiple of PruneEvery. readAfter returns the rows
 * above a given number in order, and marks SQLite lock errors as busy so that a poller can retry
 * quietly.
 */
#include "components/ChangeTable.h"

#include "components/SqlErrorText.h"
#include "components/StationDatabase.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace ChangeTable {

namespace {

QString q(const char* identifier) { return StationDatabase::quoted(QString::fromLatin1(identifier)); }

QString table() { return StationDatabase::quoted(name()); }

bool isServer(const QSqlDatabase& db) { return db.driverName() != QLatin1String("QSQLITE"); }

QString failure(const QString& what, const QSqlQuery& query)
{
    return QStringLiteral("The changes could not be %1: %2").arg(what, sqlErrorText(query.lastError()));
}

// SQLite's "busy" and "locked": another connection's write held the file too long.
bool isBusy(const QSqlDatabase& db, const QSqlError& error)
{
    if (isServer(db))
        return false;
    bool ok = false;
    // SQLite's extended result codes keep the primary code in the low byte, so the mask turns any
    // extended busy or locked code into 5 (SQLITE_BUSY) or 6 (SQLITE_LOCKED).
    const int code = error.nativeErrorCode().toInt(&ok) & 0xFF;
    return ok && (code == 5 || code == 6);
}

// Whether numbering first..last passes a multiple of PruneEvery.
bool pruneDue(qint64 first, qint64 last) { return last / PruneEvery > (first - 1) / PruneEvery; }

}  // namespace

QString name() { return QStringLiteral("Changes"); }

const StationSchema::Table& definition()
{
    static const StationSchema::Table changes{
        name(),
        {{QStringLiteral("Sequence"), QStringLiteral("BIGINT"), QStringLiteral("0")},
         // Milliseconds since 1970 UTC by the writer's clock: only the pruning reads it.
         {QStringLiteral("ChangedAt"), QStringLiteral("BIGINT"), QStringLiteral("0")},
         {QStringLiteral("Origin"), QStringLiteral("TEXT"), QStringLiteral("''")},
         {QStringLiteral("Kind"), QStringLiteral("TEXT"), QStringLiteral("''")},
         {QStringLiteral("RecordId"), QStringLiteral("BIGINT"), QStringLiteral("0")}},
        {QStringLiteral("Sequence")}};
    return changes;
}

QString createSql() { return StationSchema::createTableSql(definition()); }

QString append(const QSqlDatabase& db, const QString& origin, const QList<RecordChange>& changes, const QDateTime& now)
{
    // With no rows to add there is no lock and no read: an empty transaction leaves the table
    // untouched.
    if (changes.isEmpty())
        return {};
    QSqlQuery query(db);
    // On the server, transactions number their rows one after the other, each after the
    // last one's commit: the lock is held to this transaction's end and lets readers be.
    if (isServer(db) && !query.exec(QStringLiteral("LOCK TABLE ") + table() + QStringLiteral(" IN EXCLUSIVE MODE")))
        return failure(QStringLiteral("locked for writing"), query);
    QString error;
    const std::optional<qint64> last = latest(db, error);
    if (!last)
        return error;
    if (!query.prepare(QStringLiteral("INSERT INTO ") + table() + " (" + q("Sequence") + ", " + q("ChangedAt") + ", " +
                       q("Origin") + ", " + q("Kind") + ", " + q("RecordId") + ") VALUES (?, ?, ?, ?, ?)"))
        return failure(QStringLiteral("recorded"), query);
    const qint64 stamp = now.toMSecsSinceEpoch();
    // Each row takes the next number after the highest stored; with last at 40 and three changes,
    // the rows get 41, 42 and 43.
    qint64 sequence = *last;
    for (const RecordChange& change : changes) {
        query.bindValue(0, ++sequence);
        query.bindValue(1, stamp);
        query.bindValue(2, origin);
        query.bindValue(3, change.kind);
        query.bindValue(4, change.id);
        if (!query.exec())
            return failure(QStringLiteral("recorded"), query);
    }
    // With last at 95 and five new rows numbered 96 to 100, 100/100 = 1 exceeds 95/100 = 0, so
    // this writer prunes; with rows 101 to 105 both sides give 1 and it does not.
    if (pruneDue(*last + 1, sequence)) {
        // Only rows older than this transaction's own: the newest number always stays.
        if (!query.prepare(QStringLiteral("DELETE FROM ") + table() + QStringLiteral(" WHERE ") + q("ChangedAt") +
                           QStringLiteral(" < ? AND ") + q("Sequence") + QStringLiteral(" <= ?")))
            return failure(QStringLiteral("pruned"), query);
        // The cut is taken from this writer's stamp, so a row written by a workstation whose clock
        // runs behind looks older and may go sooner.
        query.bindValue(0, stamp - KeepMs);
        query.bindValue(1, *last);
        if (!query.exec())
            return failure(QStringLiteral("pruned"), query);
    }
    // finish() releases the statement's result state before the caller commits.
    query.finish();
    return {};
}

std::optional<qint64> latest(const QSqlDatabase& db, QString& error)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    // COALESCE turns the NULL that MAX gives over an empty table into 0, so the first rows are
    // numbered from 1.
    if (!query.exec(QStringLiteral("SELECT COALESCE(MAX(") + q("Sequence") + QStringLiteral("), 0) FROM ") + table()) ||
        !query.next()) {
        error = failure(QStringLiteral("read"), query);
        return std::nullopt;
    }
    return query.value(0).toLongLong();
}

bool readAfter(const QSqlDatabase& db, qint64 after, int limit, QList<Row>& rows, QString& error, bool* busy)
{
    rows.clear();
    const auto failed = [&](const QSqlQuery& query) {
        error = failure(QStringLiteral("read"), query);
        if (busy)
            *busy = isBusy(db, query.lastError());
        return false;
    };
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.prepare(QStringLiteral("SELECT ") + q("Sequence") + ", " + q("Origin") + ", " + q("Kind") + ", " +
                       q("RecordId") + QStringLiteral(" FROM ") + table() + QStringLiteral(" WHERE ") + q("Sequence") +
                       QStringLiteral(" > ? ORDER BY ") + q("Sequence") + QStringLiteral(" LIMIT %1").arg(limit)))
        return failed(query);
    query.bindValue(0, after);
    if (!query.exec())
        return failed(query);
    while (query.next())
        rows << Row{query.value(0).toLongLong(), query.value(1).toString(),
                    RecordChange{query.value(2).toString(), query.value(3).toLongLong()}};
    // next() returns false on an error as well as at the end of the rows, so the query's error is
    // checked after the loop; rows collected before the error stay in 'rows'.
    if (query.lastError().isValid())
        return failed(query);
    return true;
}

}  // namespace ChangeTable
