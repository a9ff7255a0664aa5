/*
 * Keeps the station's I/O card line counts and line definitions in two station-database tables:
 * IOCards, keyed by card number, and IOLines, keyed by card and position. tables() describes both
 * tables for the schema. load() reads them into StationLines, dropping rows outside the card and
 * position ranges. setCardLineCount() and saveLine() check their input, report bad values through
 * the database's fail(), and write through upsert(). Every call first runs m_playout.beginCall()
 * and stops on a nonzero result.
 */
#include "components/hardware/HardwareLineStore.h"

#include "components/PlayoutInterface.h"
#include "components/StationDatabase.h"
#include "components/StationQuery.h"

#include <algorithm>

namespace {

using StationQuery::q;
using StationQuery::run;
using namespace Hardware3_FN;

// A trigger value may not exceed LineTrigger::AnyValue, so that value is the largest one stored.
constexpr int kMaxTriggerValue = LineTrigger::AnyValue;

// Builds the description used for every numeric column of both tables; LineName is the only TEXT
// column.
StationSchema::Column integer(const QString& name) { return {name, QStringLiteral("INTEGER"), QStringLiteral("0")}; }

// A trigger is accepted when its event type is 0 or more and each of its four values lies between
// 0 and kMaxTriggerValue.
bool validTrigger(const LineTrigger& trigger)
{
    if (trigger.eventType < 0)
        return false;
    for (int value : trigger.values)
        if (value < 0 || value > kMaxTriggerValue)
            return false;
    return true;
}

// Updates the row the key names, or adds it when there is none, in one transaction.
int upsert(const StationDatabase& db, const QString& table, const QStringList& keyColumns, const QVariantList& keys,
           const QStringList& columns, const QVariantList& values, const QString& what)
{
    StationTransaction transaction(db);
    // A nonzero result from begin() is an error code and is returned as it is.
    if (const int r = transaction.begin())
        return r;
    QStringList assignments;
    for (const QString& column : columns)
        assignments << StationDatabase::quoted(column) + QStringLiteral(" = ?");
    QStringList conditions;
    for (const QString& column : keyColumns)
        conditions << StationDatabase::quoted(column) + QStringLiteral(" = ?");
    QSqlQuery query(db.db());
    // The values are bound before the keys, matching the SET placeholders that come before the
    // WHERE ones. For saveLine that means name, mode, trigger type and the four values, then card
    // and position.
    if (!run(db, query,
             QStringLiteral("UPDATE ") + StationDatabase::quoted(table) + " SET " + assignments.join(", ") + " WHERE " +
                 conditions.join(" AND "),
             values + keys, what))
        return db.lastErrorNumber();
    // When the UPDATE touched no row, the row is inserted. Here the keys come first, matching the
    // column list keyColumns + columns.
    if (query.numRowsAffected() <= 0) {
        QStringList quoted;
        for (const QString& column : keyColumns + columns)
            quoted << StationDatabase::quoted(column);
        // One "?" is made for each column being inserted.
        const QString marks = QStringList(QList<QString>(quoted.size(), QStringLiteral("?"))).join(", ");
        if (!run(db, query,
                 QStringLiteral("INSERT INTO ") + StationDatabase::quoted(table) + " (" + quoted.join(", ") +
                     ") VALUES (" + marks + ')',
                 keys + values, what))
            return db.lastErrorNumber();
    }
    // The query is finished before the commit.
    query.finish();
    return transaction.commit();
}

}  // namespace

QList<StationSchema::Table> HardwareLineStore::tables()
{
    return {
        {QStringLiteral("IOCards"),
         {integer(QStringLiteral("CardNumber")), integer(QStringLiteral("LineCount"))},
         {QStringLiteral("CardNumber")}},
        {QStringLiteral("IOLines"),
         {integer(QStringLiteral("CardNumber")), integer(QStringLiteral("Position")),
          {QStringLiteral("LineName"), QStringLiteral("TEXT"), QStringLiteral("''")}, integer(QStringLiteral("Mode")),
          integer(QStringLiteral("TriggerType")), integer(QStringLiteral("TriggerValue1")),
          integer(QStringLiteral("TriggerValue2")), integer(QStringLiteral("TriggerValue3")),
          integer(QStringLiteral("TriggerValue4"))},
         {QStringLiteral("CardNumber"), QStringLiteral("Position")}},
    };
}

// Cards with no IOCards row keep the default line count in StationLines, and lines with no IOLines
// row are absent from its map.
std::optional<StationLines> HardwareLineStore::load() const
{
    if (m_playout.beginCall())
        return std::nullopt;
    const StationDatabase& db = m_playout.database();
    StationLines lines;
    QSqlQuery query(db.db());
    if (!run(db, query, QStringLiteral("SELECT ") + q("CardNumber") + ", " + q("LineCount") + " FROM " + q("IOCards"),
             {}, QStringLiteral("read the I/O cards")))
        return std::nullopt;
    while (query.next()) {
        const int card = query.value(0).toInt();
        // Card numbers outside 1 to CardCount are skipped, and stored counts are clamped to 0 to
        // LinesPerCard.
        if (card >= 1 && card <= CardCount)
            lines.lineCounts[std::size_t(card - 1)] = std::clamp(query.value(1).toInt(), 0, LinesPerCard);
    }
    if (!run(db, query,
             QStringLiteral("SELECT ") + q("CardNumber") + ", " + q("Position") + ", " + q("LineName") + ", " + q("Mode") +
                 ", " + q("TriggerType") + ", " + q("TriggerValue1") + ", " + q("TriggerValue2") + ", " +
                 q("TriggerValue3") + ", " + q("TriggerValue4") + " FROM " + q("IOLines"),
             {}, QStringLiteral("read the I/O lines")))
        return std::nullopt;
    while (query.next()) {
        const int card = query.value(0).toInt();
        const int position = query.value(1).toInt();
        // Rows whose card or position is out of range are skipped rather than failing the whole
        // load.
        if (card < 1 || card > CardCount || position < 1 || position > LinesPerCard)
            continue;
        LineDefinition line;
        line.name = query.value(2).toString();
        line.mode = query.value(3).toInt();
        line.trigger.eventType = query.value(4).toInt();
        for (int i = 0; i < 4; ++i)
            line.trigger.values[std::size_t(i)] = query.value(5 + i).toInt();
        // The row is keyed by its overall line number, which lineAt() works out from the card and
        // position.
        lines.lines.insert(lineAt(card, position), line);
    }
    query.finish();
    return lines;
}

// Answers the code from beginCall(), from fail() or from upsert().
int HardwareLineStore::setCardLineCount(int card, int count)
{
    if (const int r = m_playout.beginCall())
        return r;
    const StationDatabase& db = m_playout.database();
    // Both checks run before anything is written, so a bad card number or count leaves the table
    // unchanged.
    if (card < 1 || card > CardCount)
        return db.fail(StationDatabaseError::InvalidValue,
                       QStringLiteral("%1 is not an I/O card (they are numbered 1 to %2)").arg(card).arg(CardCount));
    if (count < 0 || count > LinesPerCard)
        return db.fail(StationDatabaseError::InvalidValue,
                       QStringLiteral("A card has 0 to %1 lines, not %2").arg(LinesPerCard).arg(count));
    return upsert(db, QStringLiteral("IOCards"), {QStringLiteral("CardNumber")}, {card}, {QStringLiteral("LineCount")},
                  {count}, QStringLiteral("store the line count of I/O card %1").arg(card));
}

int HardwareLineStore::saveLine(int line, const LineDefinition& definition)
{
    if (const int r = m_playout.beginCall())
        return r;
    const StationDatabase& db = m_playout.database();
    // The line number is turned into a card and position, which form the row's key.
    const std::optional<LineAddress> address = addressOf(line);
    if (!address)
        return db.fail(StationDatabaseError::InvalidValue,
                       QStringLiteral("%1 is not an I/O line (they are numbered 1 to %2)").arg(line).arg(MaxLine));
    if (definition.mode < 0)
        return db.fail(StationDatabaseError::InvalidValue, QStringLiteral("A line's mode cannot be negative"));
    if (!validTrigger(definition.trigger))
        return db.fail(StationDatabaseError::InvalidValue,
                       QStringLiteral("A trigger has an event type of 0 or more and values from 0 to %1")
                           .arg(kMaxTriggerValue));
    // The four trigger values are stored in TriggerValue1 to TriggerValue4, in that order.
    const auto& v = definition.trigger.values;
    return upsert(db, QStringLiteral("IOLines"), {QStringLiteral("CardNumber"), QStringLiteral("Position")},
                  {address->card, address->position},
                  {QStringLiteral("LineName"), QStringLiteral("Mode"), QStringLiteral("TriggerType"),
                   QStringLiteral("TriggerValue1"), QStringLiteral("TriggerValue2"), QStringLiteral("TriggerValue3"),
                   QStringLiteral("TriggerValue4")},
                  {definition.name, definition.mode, definition.trigger.eventType, v[0], v[1], v[2], v[3]},
                  QStringLiteral("store I/O line %1").arg(line));
}

// The message comes from the playout interface, which reports the failure of the last call.
QString HardwareLineStore::lastError() const { return m_playout.lastError(); }
