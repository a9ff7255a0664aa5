/*
 * Writes and reads the Plays and ScheduledLog tables of the Station Database held by the shared
 * PlayoutInterface. Every method starts with beginCall, so without an open database the writers
 * return its error code and the readers answer an empty list or -1. The writers run their
 * statements inside one StationTransaction, return the code of the first failing step, and commit
 * only after every step succeeded. addPlay also rewrites the cart's last-play columns and play
 * count in that transaction and publishes the changes through it.
 */
#include "components/PlayoutLogging.h"

#include "core/DiagnosticLog.h"
#include "components/CartRecord.h"
#include "components/DayNumber.h"
#include "components/StationChanges.h"
#include "components/StationDatabase.h"
#include "components/StationQuery.h"
#include "components/StationSchema.h"

#include <QDateTime>

#include <cmath>

namespace {

using StationQuery::KeptQuery;
using StationQuery::q;
using StationQuery::run;
using StationSchema::columnList;

// Values are read by position, so their order must match columnList of the Plays table, which the
// SELECTs below use and the INSERT in addPlay binds in the same order.
PlayRecord playFromQuery(const QSqlQuery& query)
{
    PlayRecord p;
    p.CartNumber = query.value(0).toInt();
    p.DayNumber = query.value(1).toInt();
    p.TimeOfDay = query.value(2).toDouble();
    p.PlayedDuration = query.value(3).toDouble();
    p.ComputerNumber = query.value(4).toInt();
    p.Flags = query.value(5).toInt();
    p.User = query.value(6).toString();
    p.PlayReference = query.value(7).toString();
    p.LogReference = query.value(8).toString();
    p.Player = query.value(9).toString();
    p.Hardware = query.value(10).toString();
    p.PlayId = query.value(11).toString();
    return p;
}

}  // namespace

// Computer 0 sets the flag and any other number clears it, so a record reused for another computer
// does not keep a stale flag.
void PlayoutLogging::setLocation(PlayRecord& play, int computerNumber)
{
    play.ComputerNumber = computerNumber;
    if (computerNumber == 0)
        play.Flags |= PlayRecord::FlagComputerZero;
    else
        play.Flags &= ~PlayRecord::FlagComputerZero;
}

int PlayoutLogging::addPlay(const PlayRecord& play)
{
    if (const int r = m_playout->beginCall())
        return r;
    const StationDatabase& db = m_playout->database();
    if (!CartRecord::isValidCartNumber(play.CartNumber))
        return db.fail(StationDatabaseError::CartOutOfRange, QStringLiteral("%1 is not a cart number").arg(play.CartNumber));
    // Written as a negation so a NaN time, for which every comparison is false, is refused too;
    // the time must lie in [0, 86400) seconds and the duration must be finite.
    if (!(play.TimeOfDay >= 0.0 && play.TimeOfDay < 86400.0) || !std::isfinite(play.PlayedDuration))
        return db.fail(StationDatabaseError::InvalidValue, QStringLiteral("The time of the play is not a time of day"));

    StationTransaction transaction(db);
    if (const int r = transaction.begin())
        return r;
    QSqlQuery query(db.db());
    const QString what = QStringLiteral("log a play of cart %1").arg(play.CartNumber);
    // The check runs in the same transaction as the insert; on a match the transaction is rolled
    // back and 0 returned, so a resent play counts as a success and publishes nothing.
    if (!play.PlayId.isEmpty()) {
        // Sent again after a failure whose outcome was not known: it is stored already.
        if (!run(db, query, QStringLiteral("SELECT COUNT(*) FROM ") + q("Plays") + " WHERE " + q("PlayId") + " = ?",
                 {play.PlayId}, what))
            return db.lastErrorNumber();
        const bool stored = query.next() && query.value(0).toLongLong() > 0;
        // The result set is released before the same query object runs the next statement.
        query.finish();
        if (stored) {
            transaction.rollback();
            return 0;
        }
    }
    if (!run(db, query,
             QStringLiteral("INSERT INTO ") + q("Plays") + " (" +
                 columnList(StationSchema::table(QStringLiteral("Plays"))) +
                 ") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
             {play.CartNumber, play.DayNumber, play.TimeOfDay, play.PlayedDuration, play.ComputerNumber, play.Flags,
              play.User, play.PlayReference, play.LogReference, play.Player, play.Hardware, play.PlayId},
             what))
        return db.lastErrorNumber();

    // The cart's last plays and count, read and written under the same lock (the whole
    // file's on SQLite, the cart's row on the server).
    QStringList columns;
    // Columns come in pairs, LastPlayDateN then LastPlayByN for N from 1, with PlayCount last; if
    // LastPlayCount were 2 the list would be Date1, By1, Date2, By2, PlayCount, so slot i is read
    // at 2i and 2i+1 and the count at index 4.
    for (int i = 1; i <= CartRecord::LastPlayCount; ++i)
        columns << StationDatabase::quoted(QStringLiteral("LastPlayDate%1").arg(i))
                << StationDatabase::quoted(QStringLiteral("LastPlayBy%1").arg(i));
    columns << q("PlayCount");
    if (!run(db, query,
             QStringLiteral("SELECT ") + columns.join(QStringLiteral(", ")) + " FROM " + q("Carts") + " WHERE " +
                 q("CartNumber") + " = ?" + db.rowLockClause(),
             {play.CartNumber}, what))
        return db.lastErrorNumber();
    // When the cart has no row the play is still logged, but no cart columns are written and only
    // playAdded is published.
    if (query.next()) {
        CartRecord record;
        for (int i = 0; i < CartRecord::LastPlayCount; ++i) {
            record.LastPlayDate[i] = DayNumber::toDateTime(query.value(2 * i).toDouble());
            record.LastPlayBy[i] = query.value(2 * i + 1).toInt();
        }
        const int count = query.value(2 * CartRecord::LastPlayCount).toInt();
        query.finish();
        // The play's moment is its day at midnight plus TimeOfDay rounded to milliseconds: 3600.5
        // seconds gives 01:00:00.500.
        const QDateTime when =
            QDateTime(DayNumber::toDate(play.DayNumber), QTime(0, 0)).addMSecs(std::llround(play.TimeOfDay * 1000.0));
        // addLastPlay places the new play among the kept ones; every slot is then written back,
        // not only the changed one.
        record.addLastPlay(when, play.ComputerNumber);
        QStringList assignments;
        QVariantList bound;
        for (int i = 0; i < CartRecord::LastPlayCount; ++i) {
            assignments << columns[2 * i] + QStringLiteral(" = ?") << columns[2 * i + 1] + QStringLiteral(" = ?");
            bound << DayNumber::fromDateTime(record.LastPlayDate[i]) << record.LastPlayBy[i];
        }
        assignments << q("PlayCount") + QStringLiteral(" = ?");
        // The bound values follow the placeholders in order: the date and computer pairs, then the
        // incremented count for PlayCount, then the cart number for the WHERE clause.
        bound << count + 1 << play.CartNumber;
        if (!run(db, query,
                 QStringLiteral("UPDATE ") + q("Carts") + " SET " + assignments.join(QStringLiteral(", ")) + " WHERE " +
                     q("CartNumber") + " = ?",
                 bound, what))
            return db.lastErrorNumber();
        // Its last plays and count are shown wherever the cart is.
        transaction.publish(StationChanges::cartChanged(), play.CartNumber);
    }
    query.finish();
    // playAdded is published for every newly stored play, cartChanged above only when the cart row
    // was found.
    transaction.publish(StationChanges::playAdded(), play.CartNumber);
    return transaction.commit();
}

// Both time bounds are inclusive; the defaults of 0 and 86400 cover the whole day.
QList<PlayRecord> PlayoutLogging::playsOfDay(int dayNumber, double fromTime, double toTime) const
{
    QList<PlayRecord> list;
    if (m_playout->beginCall())
        return list;
    // In the order of the PlaysByDay index, so the rows come sorted from it.
    static const QString sql = QStringLiteral("SELECT ") + columnList(StationSchema::table(QStringLiteral("Plays"))) +
                               " FROM " + q("Plays") + " WHERE " + q("PlayDay") + " = ? AND " + q("PlayTime") +
                               " >= ? AND " + q("PlayTime") + " <= ? ORDER BY " + q("PlayTime") + ", " +
                               q("CartNumber");
    // The statement text is built once in the static string and reused on every call with new
    // bound values.
    KeptQuery query(m_playout->database(), sql, {dayNumber, fromTime, toTime},
                    QStringLiteral("read the plays of a day"));
    while (query.next())
        list << playFromQuery(query.query());
    return list;
}

QList<PlayRecord> PlayoutLogging::plays(int firstDay, int lastDay, int firstCart, int lastCart) const
{
    QList<PlayRecord> list;
    if (m_playout->beginCall())
        return list;
    const StationDatabase& db = m_playout->database();
    QSqlQuery query(db.db());
    // Forward-only, since the rows are read once in order; on a failed run the list stays empty
    // and lastError holds the reason.
    query.setForwardOnly(true);
    if (!run(db, query,
             QStringLiteral("SELECT ") + columnList(StationSchema::table(QStringLiteral("Plays"))) + " FROM " +
                 q("Plays") + " WHERE " + q("PlayDay") + " >= ? AND " + q("PlayDay") + " <= ? AND " + q("CartNumber") +
                 " >= ? AND " + q("CartNumber") + " <= ? ORDER BY " + q("PlayDay") + ", " + q("PlayTime") + ", " +
                 q("CartNumber"),
             {firstDay, lastDay, firstCart, lastCart}, QStringLiteral("read the plays")))
        return list;
    while (query.next())
        list << playFromQuery(query);
    return list;
}

int PlayoutLogging::addScheduledItems(const QList<ScheduledItem>& items)
{
    if (const int r = m_playout->beginCall())
        return r;
    const StationDatabase& db = m_playout->database();
    // Cart number 0 is accepted for items without a cart; every item is checked before the
    // transaction starts, so one invalid item means none is stored.
    for (const ScheduledItem& item : items) {
        if (item.CartNumber != 0 && !CartRecord::isValidCartNumber(item.CartNumber))
            return db.fail(StationDatabaseError::CartOutOfRange,
                           QStringLiteral("%1 is not a cart number").arg(item.CartNumber));
    }
    StationTransaction transaction(db);
    if (const int r = transaction.begin())
        return r;
    QSqlQuery query(db.db());
    const QString sql = QStringLiteral("INSERT INTO ") + q("ScheduledLog") + " (" +
                        columnList(StationSchema::table(QStringLiteral("ScheduledLog"))) +
                        ") VALUES (?, ?, ?, ?, ?, ?, ?)";
    // An empty list still begins and commits a transaction, and the commit's result is returned.
    for (const ScheduledItem& item : items) {
        if (!run(db, query, sql,
                 {item.DayNumber, item.TimeOfDay, item.CartNumber, item.ItemType, item.Description, item.Duration,
                  item.Reference},
                 QStringLiteral("add to the scheduled log")))
            return db.lastErrorNumber();
    }
    query.finish();
    return transaction.commit();
}

int PlayoutLogging::scheduledItemCount() const
{
    // -1 keeps a failure apart from an empty log, which gives 0.
    if (m_playout->beginCall())
        return -1;
    const StationDatabase& db = m_playout->database();
    QSqlQuery query(db.db());
    if (!run(db, query, QStringLiteral("SELECT COUNT(*) FROM ") + q("ScheduledLog"), {},
             QStringLiteral("count the scheduled log")) ||
        !query.next())
        return -1;
    return static_cast<int>(query.value(0).toLongLong());
}

QList<ScheduledItem> PlayoutLogging::scheduledItems() const
{
    QList<ScheduledItem> list;
    if (m_playout->beginCall())
        return list;
    const StationDatabase& db = m_playout->database();
    QSqlQuery query(db.db());
    query.setForwardOnly(true);
    if (!run(db, query,
             QStringLiteral("SELECT ") + columnList(StationSchema::table(QStringLiteral("ScheduledLog"))) + " FROM " +
                 q("ScheduledLog") + " ORDER BY " + q("ItemDay") + ", " + q("ItemTime"),
             {}, QStringLiteral("read the scheduled log")))
        return list;
    // The braced values fill ScheduledItem's members in declaration order, which must match the
    // column order of the ScheduledLog table.
    while (query.next())
        list << ScheduledItem{query.value(0).toInt(),    query.value(1).toDouble(), query.value(2).toInt(),
                              query.value(3).toInt(),    query.value(4).toString(), query.value(5).toDouble(),
                              query.value(6).toString()};
    return list;
}

int PlayoutLogging::removeAllScheduledItems()
{
    if (const int r = m_playout->beginCall())
        return r;
    const StationDatabase& db = m_playout->database();
    StationTransaction transaction(db);
    if (const int r = transaction.begin())
        return r;
    QSqlQuery query(db.db());
    if (!run(db, query, QStringLiteral("DELETE FROM ") + q("ScheduledLog"), {},
             QStringLiteral("empty the scheduled log")))
        return db.lastErrorNumber();
    query.finish();
    // The line is logged before the commit, so it appears even when the commit then fails.
    brGeneral::WriteDebugLine(QStringLiteral("All items removed from the Scheduled Log"));
    return transaction.commit();
}
