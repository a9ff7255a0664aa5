#pragma once

#include "components/RecordChange.h"
#include "components/StationSchema.h"

#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <optional>

// The change table of a suite database (the Station Database and the Directory each hold
// one): a row for every record a committed transaction changed, numbered by an increasing
// sequence, so that every workstation learns of the others' changes by reading the rows
// after the last one it read.
//
// The rows are written by the transaction that makes the change, so they become visible
// with the data they report and vanish with it when it is rolled back. The sequence runs
// in the order of commit: the writer takes the table's write lock (SQLite's transaction
// already holds the whole file's; on the server a lock on the table that only one
// transaction holds at a time) and numbers its rows from the highest stored, so a reader
// that has seen number n never finds a lower number committed later. Rows older than
// KeepMs are pruned now and then by a writer; the newest row always stays, so numbers are
// never given twice.
namespace ChangeTable {

// Every PruneEvery-th number a writer gives, it removes the rows older than KeepMs.
constexpr qint64 PruneEvery = 100;
constexpr qint64 KeepMs = 24LL * 60 * 60 * 1000;

struct Row {
    qint64 sequence = 0;
    QString origin;
    RecordChange change;
};

QString name();
// The table as the Station Database's schema lists it.
const StationSchema::Table& definition();
// Creates the table when it is missing (for databases that do not list it in a schema).
QString createSql();

// Inside the writer's transaction, as its last step before the commit: the changes as
// rows of 'origin', stamped 'now'. Empty, or what went wrong (the caller rolls back).
QString append(const QSqlDatabase& db, const QString& origin, const QList<RecordChange>& changes, const QDateTime& now);

// The highest number stored (0 for an empty table); absent, with 'error', when it cannot
// be read.
std::optional<qint64> latest(const QSqlDatabase& db, QString& error);

// The rows numbered above 'after', lowest first, at most 'limit' of them. False with
// 'error' when they cannot be read; 'busy' then says whether another workstation's write
// held a SQLite file past the connection's busy timeout.
bool readAfter(const QSqlDatabase& db, qint64 after, int limit, QList<Row>& rows, QString& error, bool* busy = nullptr);

}  // namespace ChangeTable
