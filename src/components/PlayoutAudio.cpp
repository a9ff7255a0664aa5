/*
 * Reads, writes and deletes cart records and their ordered picture lists in the Station Database
 * reached through the PlayoutInterface, and answers questions about which cart numbers are taken.
 * A public call first runs beginCall() and stops on any nonzero code it returns. changeCart,
 * deleteCart and holdCart share one path: beginCartChange opens a StationTransaction, holdCartRow
 * and readStoredCart with forChange lock the cart's row, the change is written, a StationChanges
 * notice is published, and commitWithFiles commits. With CartFiles, placeFiles moves the files and
 * notes the token in CartFileChanges inside that transaction, so after a failed commit
 * afterFailedCommit can look the token up and decide whether to undo.
 */
#include "components/PlayoutAudio.h"

#include "core/DiagnosticLog.h"
#include "core/FaultPoint.h"
#include "components/StationChanges.h"
#include "components/StationDatabase.h"
#include "components/StationQuery.h"
#include "components/StationSchema.h"

#include <QDateTime>

using StationQuery::KeptQuery;
using StationQuery::q;
using StationQuery::run;

// Always answers true: a missing Station Database is only logged here, not treated as a failure of
// initialisation.
bool PlayoutAudio::initialise()
{
    if (!m_playout->hasStationDatabase())
        brGeneral::WriteDebugLine(QStringLiteral("Playout Audio: no Station Database, carts are not available"));
    return true;
}

// 0 for a valid number; otherwise fail() records CartOutOfRange with a message and its code is
// returned, so callers can pass it straight on.
int PlayoutAudio::checkCartNumber(int number) const
{
    if (CartRecord::isValidCartNumber(number))
        return 0;
    return m_playout->database().fail(StationDatabaseError::CartOutOfRange,
                                      QStringLiteral("%1 is not a cart number").arg(number));
}

// A plain read with no transaction and no row lock; the order is beginCall, then the range check,
// then the read.
int PlayoutAudio::readCart(int number, CartRecord& record) const
{
    if (const int r = m_playout->beginCall())
        return r;
    if (const int r = checkCartNumber(number))
        return r;
    return readStoredCart(number, false, record);
}

// Only the last line assigns 'record', so on every failure the caller's record is left as it was.
int PlayoutAudio::readStoredCart(int number, bool forChange, CartRecord& record) const
{
    const StationDatabase& db = m_playout->database();
    // Both statements are built once, on the first call, and reused by every later call.
    static const QString cartSql = StationSchema::cartSelectSql();
    static const QString picturesSql = QStringLiteral("SELECT ") + q("FileName") + " FROM " + q("CartPictures") +
                                       " WHERE " + q("CartNumber") + " = ? ORDER BY " + q("Position");
    std::optional<CartRecord> found;
    QString problem;
    {
        // With forChange the database's row-lock clause is appended, so the row stays locked until
        // the caller's transaction ends.
        KeptQuery row(db, forChange ? cartSql + db.rowLockClause() : cartSql, {number},
                      QStringLiteral("read cart %1").arg(number));
        if (!row.ok())
            return db.lastErrorNumber();
        // No message is recorded for a missing cart; callers that treat it as a failure call
        // fail() themselves.
        if (!row.next())
            return StationDatabaseError::NoSuchCart;
        // The row's query ends with this block, before the pictures query runs on the same
        // connection; an empty result fills 'problem' with the reason.
        found = StationSchema::cartFromRow(row.query(), &problem);
    }
    if (!found)
        return db.fail(StationDatabaseError::InvalidRecord,
                       QStringLiteral("The stored record of cart %1 is damaged: %2").arg(number).arg(problem));
    KeptQuery pictures(db, picturesSql, {number}, QStringLiteral("read the pictures of cart %1").arg(number));
    if (!pictures.ok())
        return db.lastErrorNumber();
    // Pictures are appended in Position order, so their order in the list is the stored order.
    while (pictures.next())
        found->Pictures << pictures.value(0).toString();
    // The number comes from the argument, not from the row.
    found->CartNumber = number;
    record = std::move(*found);
    return 0;
}

// Every nonzero code from readCart, NoSuchCart included, becomes an absent result.
std::optional<CartRecord> PlayoutAudio::cart(int number) const
{
    CartRecord record;
    if (readCart(number, record) != 0)
        return std::nullopt;
    return record;
}

// The record is validated before any transaction begins, so an invalid record touches nothing; the
// change ignores 'exists' and replaces the whole stored record.
int PlayoutAudio::writeCart(const CartRecord& record)
{
    if (const int r = m_playout->beginCall())
        return r;
    if (const int r = checkCartNumber(record.CartNumber))
        return r;
    if (const QString why = record.validate(); !why.isEmpty())
        return m_playout->database().fail(StationDatabaseError::InvalidRecord, why);
    return changeCart(record.CartNumber, [&record](CartRecord& stored, bool) {
        stored = record;
        return true;
    });
}

int PlayoutAudio::beginCartChange(int number, StationTransaction& transaction) const
{
    if (const int r = m_playout->beginCall())
        return r;
    if (const int r = checkCartNumber(number))
        return r;
    return transaction.begin();
}

// 'placed' turns true only when files were moved and their token noted, so '*files' is used at the
// commit only when 'files' was given.
int PlayoutAudio::commitWithFiles(int number, StationTransaction& transaction, const CartFiles* files,
                                  const CartRecord& record) const
{
    bool placed = false;
    if (files) {
        if (const int r = placeFiles(number, *files, record, placed))
            return r;
    }
    if (const int r = transaction.commit())
        return placed ? afterFailedCommit(*files, r) : r;
    return 0;
}

int PlayoutAudio::holdCartRow(int number, bool& added) const
{
    const StationDatabase& db = m_playout->database();
    QSqlQuery query(db.db());
    // A cart not stored yet gets its row first, so that the lock of the read below holds
    // it too: a second workstation adding the same cart waits, then changes what this one
    // stored instead of failing on the row's key.
    if (!run(db, query,
             QStringLiteral("INSERT INTO ") + q("Carts") + " (" + q("CartNumber") + ") VALUES (?) ON CONFLICT DO NOTHING",
             {number}, QStringLiteral("store cart %1").arg(number)))
        return db.lastErrorNumber();
    // ON CONFLICT DO NOTHING affects no row when the cart already exists: storing cart 120 anew
    // gives 1 and 'added' true, while a stored cart 120 gives 0 and 'added' false.
    added = query.numRowsAffected() > 0;
    return 0;
}

int PlayoutAudio::placeFiles(int number, const CartFiles& files, const CartRecord& stored, bool& placed) const
{
    const StationDatabase& db = m_playout->database();
    QString error;
    bool moved = false;
    if (!files.place(stored, error, moved))
        return db.fail(StationDatabaseError::ChangeStopped, error);
    // When place() moved nothing, no token is stored and 'placed' stays false, so a later failed
    // commit leaves no files to settle.
    if (!moved)
        return 0;
    // In the same transaction as the record, so it is stored exactly when the record is.
    QSqlQuery query(db.db());
    // ChangedAt is milliseconds since the epoch at the moment of noting.
    if (!run(db, query,
             QStringLiteral("INSERT INTO ") + q("CartFileChanges") + " (" + q("Token") + ", " + q("CartNumber") + ", " +
                 q("ChangedAt") + ") VALUES (?, ?, ?)",
             {files.token, number, QDateTime::currentMSecsSinceEpoch()},
             QStringLiteral("note the change of the files of cart %1").arg(number))) {
        // The files are already moved but their note could not be stored, so they are put back
        // before the error is returned.
        files.undo();
        return db.lastErrorNumber();
    }
    placed = true;
    FaultPoint::reached("cart-files-placed");
    return 0;
}

// Three outcomes: the token is found, so the commit took effect and 0 is answered; the token is
// missing, so the files are undone and 'failure' returned; the lookup fails, so the files stay as
// they are, the token is logged and 'failure' returned.
int PlayoutAudio::afterFailedCommit(const CartFiles& files, int failure) const
{
    const std::optional<bool> committed = fileChangeCommitted(files.token);
    if (committed && *committed)
        return 0;
    if (committed)
        files.undo();
    else
        brGeneral::WriteDebugLine(QStringLiteral("Playout Audio: whether the change %1 was stored cannot be told; "
                                                 "its files are settled at the cart's next change")
                                      .arg(files.token));
    return failure;
}

// The empty row from holdCartRow is inserted before the read, so the row lock covers a new cart as
// well as a stored one.
int PlayoutAudio::changeCart(int number, const CartChange& change, CartRecord* stored, const CartFiles* files)
{
    StationTransaction transaction(m_playout->database());
    if (const int r = beginCartChange(number, transaction))
        return r;
    const StationDatabase& db = m_playout->database();
    const QString what = QStringLiteral("store cart %1").arg(number);
    bool added = false;
    if (const int r = holdCartRow(number, added))
        return r;
    QSqlQuery query(db.db());

    CartRecord record;
    record.CartNumber = number;
    // A row just added is empty, so it is not read: the change gets a fresh record holding only
    // the number, with 'exists' false.
    if (!added) {
        if (const int r = readStoredCart(number, true, record))
            return r == StationDatabaseError::NoSuchCart ? db.fail(r, QStringLiteral("There is no cart %1").arg(number)) : r;
    }
    if (!change(record, !added))
        return db.fail(StationDatabaseError::ChangeStopped, QStringLiteral("The change of cart %1 was stopped").arg(number));
    // The number is set again after the change, so a change cannot move the record to another
    // cart.
    record.CartNumber = number;
    if (const QString why = record.validate(); !why.isEmpty())
        return db.fail(StationDatabaseError::InvalidRecord, why);

    const StationSchema::Table& carts = StationSchema::table(QStringLiteral("Carts"));
    const QVariantList values = StationSchema::cartValues(record);
    QStringList assignments;
    QVariantList bound;
    // The values are taken by column position, skipping the key: for columns (CartNumber, A, B)
    // the statement sets A = ?, B = ?, and the number is bound last for the WHERE.
    for (int i = 0; i < carts.columns.size(); ++i) {
        if (carts.columns[i].name == QLatin1String("CartNumber"))
            continue;
        assignments << StationDatabase::quoted(carts.columns[i].name) + QStringLiteral(" = ?");
        bound << values[i];
    }
    bound << number;
    if (!run(db, query,
             QStringLiteral("UPDATE ") + q("Carts") + " SET " + assignments.join(QStringLiteral(", ")) + " WHERE " +
                 q("CartNumber") + " = ?",
             bound, what))
        return db.lastErrorNumber();
    // Pictures are replaced as a whole: every stored one is deleted, then the list is inserted
    // with positions 1 to N.
    if (!run(db, query, QStringLiteral("DELETE FROM ") + q("CartPictures") + " WHERE " + q("CartNumber") + " = ?",
             {number}, what))
        return db.lastErrorNumber();
    for (int i = 0; i < record.Pictures.size(); ++i) {
        if (!run(db, query,
                 QStringLiteral("INSERT INTO ") + q("CartPictures") + " (" + q("CartNumber") + ", " + q("Position") +
                     ", " + q("FileName") + ") VALUES (?, ?, ?)",
                 {number, i + 1, record.Pictures[i]}, what))
            return db.lastErrorNumber();
    }
    // The statement's results are released before the notice and the commit.
    query.finish();
    transaction.publish(added ? StationChanges::cartAdded() : StationChanges::cartChanged(), number);
    // With files, placeFiles runs here, after the record is written and before the commit, while
    // the row is still locked.
    if (const int r = commitWithFiles(number, transaction, files, record))
        return r;
    // 'stored' is filled only after a successful commit.
    if (stored)
        *stored = std::move(record);
    return 0;
}

int PlayoutAudio::deleteCart(int number, const CartFiles* files)
{
    StationTransaction transaction(m_playout->database());
    if (const int r = beginCartChange(number, transaction))
        return r;
    const StationDatabase& db = m_playout->database();
    // The record as it is (its files go with it); a damaged one is deleted all the same,
    // its files left where they are.
    CartRecord record;
    const int read = readStoredCart(number, true, record);
    // A missing cart counts as already deleted: 0 is answered with nothing published and no commit
    // made.
    if (read == StationDatabaseError::NoSuchCart)
        return 0;
    // A damaged record is deleted all the same; place() is given an empty record in its place.
    if (read == StationDatabaseError::InvalidRecord)
        record = CartRecord{};
    else if (read)
        return read;
    QSqlQuery query(db.db());
    const QString what = QStringLiteral("delete cart %1").arg(number);
    if (!run(db, query, QStringLiteral("DELETE FROM ") + q("CartPictures") + " WHERE " + q("CartNumber") + " = ?",
             {number}, what) ||
        !run(db, query, QStringLiteral("DELETE FROM ") + q("Carts") + " WHERE " + q("CartNumber") + " = ?", {number},
             what))
        return db.lastErrorNumber();
    // The affected row count is that of the Carts delete, the last statement run, so the notice is
    // published only when a cart row was actually removed.
    if (query.numRowsAffected() > 0)
        transaction.publish(StationChanges::cartDeleted(), number);
    query.finish();
    return commitWithFiles(number, transaction, files, record);
}

// Locks the cart like changeCart but writes no record and publishes no notice; only work() decides
// whether to commit.
int PlayoutAudio::holdCart(int number, const std::function<bool()>& work)
{
    StationTransaction transaction(m_playout->database());
    if (const int r = beginCartChange(number, transaction))
        return r;
    const StationDatabase& db = m_playout->database();
    bool added = false;
    if (const int r = holdCartRow(number, added))
        return r;
    CartRecord record;
    if (!added) {
        // A missing cart is fine here, since the point is to hold the number while the files are
        // settled.
        if (const int r = readStoredCart(number, true, record); r && r != StationDatabaseError::NoSuchCart)
            return r;
    }
    if (!work())
        return db.fail(StationDatabaseError::ChangeStopped, QStringLiteral("The files of cart %1 could not be settled").arg(number));
    // The empty row that only held the lock is removed before the commit, so no empty cart is left
    // behind.
    if (added) {
        // The row only held the number for this transaction.
        QSqlQuery query(db.db());
        if (!run(db, query, QStringLiteral("DELETE FROM ") + q("Carts") + " WHERE " + q("CartNumber") + " = ?",
                 {number}, QStringLiteral("settle cart %1").arg(number)))
            return db.lastErrorNumber();
    }
    return transaction.commit();
}

// Counts the token's rows in CartFileChanges; absent when beginCall fails or the count cannot be
// read.
std::optional<bool> PlayoutAudio::fileChangeCommitted(const QString& token) const
{
    if (m_playout->beginCall())
        return std::nullopt;
    static const QString sql =
        QStringLiteral("SELECT COUNT(*) FROM ") + q("CartFileChanges") + " WHERE " + q("Token") + " = ?";
    KeptQuery query(m_playout->database(), sql, {token}, QStringLiteral("look for the file change %1").arg(token));
    if (!query.ok() || !query.next())
        return std::nullopt;
    return query.value(0).toLongLong() > 0;
}

// Answers whether the delete ran; a token with no stored note still gives true.
bool PlayoutAudio::forgetFileChange(const QString& token)
{
    if (m_playout->beginCall())
        return false;
    const StationDatabase& db = m_playout->database();
    QSqlQuery query(db.db());
    return run(db, query, QStringLiteral("DELETE FROM ") + q("CartFileChanges") + " WHERE " + q("Token") + " = ?",
               {token}, QStringLiteral("forget the file change %1").arg(token));
}

// Also false when beginCall fails or the number is out of range, as well as when no row has it.
bool PlayoutAudio::cartExists(int number) const
{
    if (m_playout->beginCall() || !CartRecord::isValidCartNumber(number))
        return false;
    static const QString sql =
        QStringLiteral("SELECT COUNT(*) FROM ") + q("Carts") + " WHERE " + q("CartNumber") + " = ?";
    KeptQuery query(m_playout->database(), sql, {number}, QStringLiteral("look for cart %1").arg(number));
    return query.next() && query.value(0).toLongLong() > 0;
}

std::optional<int> PlayoutAudio::firstFreeCart(int from, int to) const
{
    if (m_playout->beginCall() || checkCartNumber(from) || checkCartNumber(to))
        return std::nullopt;
    if (from > to)
        return std::nullopt;
    // A free 'from' is answered at once; lastErrorNumber tells a failed lookup apart from a free
    // number.
    if (!cartExists(from))
        return m_playout->lastErrorNumber() ? std::nullopt : std::optional<int>(from);
    // The first cart in the range whose follower is missing: a walk of the key's index
    // that stops at the first gap.
    static const QString sql = QStringLiteral("SELECT c.") + q("CartNumber") + " FROM " + q("Carts") + " c WHERE c." +
                               q("CartNumber") + " >= ? AND c." + q("CartNumber") + " < ? AND NOT EXISTS (SELECT 1 FROM " +
                               q("Carts") + " d WHERE d." + q("CartNumber") + " = c." + q("CartNumber") +
                               " + 1) ORDER BY c." + q("CartNumber") + " LIMIT 1";
    // 'from' is stored here, so the lowest stored c with c + 1 missing gives the first free
    // number: with carts 5, 6, 7 and 9 and the range 5 to 10, c is 7 and 8 is answered; c must be
    // below 'to', so c + 1 never exceeds 'to', and with 5 to 10 all stored no row is found.
    KeptQuery query(m_playout->database(), sql, {from, to}, QStringLiteral("find a free cart"));
    if (!query.next())
        return std::nullopt;
    return query.value(0).toInt() + 1;
}

// Absent both after the last cart and on a failure.
std::optional<int> PlayoutAudio::nextCartNumber(int after) const
{
    if (m_playout->beginCall())
        return std::nullopt;
    static const QString sql = QStringLiteral("SELECT ") + q("CartNumber") + " FROM " + q("Carts") + " WHERE " +
                               q("CartNumber") + " > ? ORDER BY " + q("CartNumber") + " LIMIT 1";
    KeptQuery query(m_playout->database(), sql, {after}, QStringLiteral("find the next cart"));
    if (!query.next())
        return std::nullopt;
    return query.value(0).toInt();
}

// Both bounds are included; an empty list means no carts in the range or a failure.
QList<int> PlayoutAudio::cartNumbers(int from, int to) const
{
    QList<int> numbers;
    if (m_playout->beginCall())
        return numbers;
    const StationDatabase& db = m_playout->database();
    QSqlQuery query(db.db());
    // Forward-only is enough for the single pass over the rows.
    query.setForwardOnly(true);
    if (!run(db, query,
             QStringLiteral("SELECT ") + q("CartNumber") + " FROM " + q("Carts") + " WHERE " + q("CartNumber") +
                 " >= ? AND " + q("CartNumber") + " <= ? ORDER BY " + q("CartNumber"),
             {from, to}, QStringLiteral("list the carts")))
        return numbers;
    while (query.next())
        numbers << query.value(0).toInt();
    return numbers;
}

double PlayoutAudio::cartDuration(int number) const
{
    if (m_playout->beginCall() || !CartRecord::isValidCartNumber(number))
        return -1.0;
    static const QString sql =
        QStringLiteral("SELECT ") + q("Length") + " FROM " + q("Carts") + " WHERE " + q("CartNumber") + " = ?";
    KeptQuery query(m_playout->database(), sql, {number},
                    QStringLiteral("read the length of cart %1").arg(number));
    if (!query.next())
        return -1.0;
    const double length = query.value(0).toDouble();
    // A negative stored Length is reported as -1, the same as a missing cart or an invalid number.
    return length >= 0.0 ? length : -1.0;
}

int PlayoutAudio::eraseLastPlays(int number)
{
    if (const int r = m_playout->beginCall())
        return r;
    if (const int r = checkCartNumber(number))
        return r;
    const StationDatabase& db = m_playout->database();
    QStringList assignments;
    QVariantList bound;
    // Two assignments per play, date and who, each bound to zero: for i from 1 to LastPlayCount
    // that gives twice as many assignments, with the number bound last.
    for (int i = 1; i <= CartRecord::LastPlayCount; ++i) {
        assignments << StationDatabase::quoted(QStringLiteral("LastPlayDate%1").arg(i)) + QStringLiteral(" = ?")
                    << StationDatabase::quoted(QStringLiteral("LastPlayBy%1").arg(i)) + QStringLiteral(" = ?");
        bound << 0.0 << 0;
    }
    bound << number;
    StationTransaction transaction(db);
    if (const int r = transaction.begin())
        return r;
    QSqlQuery query(db.db());
    if (!run(db, query,
             QStringLiteral("UPDATE ") + q("Carts") + " SET " + assignments.join(QStringLiteral(", ")) + " WHERE " +
                 q("CartNumber") + " = ?",
             bound, QStringLiteral("erase the last plays of cart %1").arg(number)))
        return db.lastErrorNumber();
    // No row updated means no such cart; the error is returned without a commit and no notice is
    // published.
    if (query.numRowsAffected() == 0)
        return db.fail(StationDatabaseError::NoSuchCart, QStringLiteral("There is no cart %1").arg(number));
    query.finish();
    transaction.publish(StationChanges::cartChanged(), number);
    return transaction.commit();
}
