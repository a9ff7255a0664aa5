/*
 * Describes the Station Database's tables and indexes as data, builds that data once, and turns it
 * into SQL text for creating tables, adding columns and creating or dropping indexes. The Carts
 * table has no hand-written column list: its columns come from CartRecord's field names, and each
 * column's type and default come from the kind of that field's default value. cartValues and
 * cartFromRow convert between a CartRecord and a Carts row, storing dates as DayNumber values.
 * Both use the Carts column order, which is also the order cartSelectSql selects in, so a row can
 * be read by position.
 */
#include "components/StationSchema.h"

#include "components/ChangeTable.h"
#include "components/DayNumber.h"
#include "components/StationDatabase.h"
#include "components/hardware/HardwareLineStore.h"

#include <QMetaType>

namespace StationSchema {

namespace {

const QString kText = QStringLiteral("TEXT");
const QString kInteger = QStringLiteral("INTEGER");
const QString kBigInt = QStringLiteral("BIGINT");
const QString kReal = QStringLiteral("REAL");
const QString kDouble = QStringLiteral("DOUBLE PRECISION");

// Text columns default to the empty SQL string literal, so a NOT NULL column can still be added to
// a table that already has rows.
Column text(const QString& name) { return {name, kText, QStringLiteral("''")}; }
Column integer(const QString& name, int value = 0) { return {name, kInteger, QString::number(value)}; }
// Used for times and date-times, which are stored as day numbers with a fraction of the day.
Column real8(const QString& name) { return {name, kDouble, QStringLiteral("0")}; }

// How a cart field is kept in its column: dates as day numbers, date-times as day numbers
// with the fraction of the day, colours as BIGINT (they use the top bit), markers as REAL.
Column cartColumn(const QString& field, const QVariant& defaultValue)
{
    // The column follows the kind of the field's default value. For example, a QDate field becomes
    // INTEGER with default 0, and a QDateTime field becomes DOUBLE PRECISION with default 0.
    switch (defaultValue.metaType().id()) {
    case QMetaType::QString:
        return text(field);
    case QMetaType::Int:
        return integer(field, defaultValue.toInt());
    case QMetaType::LongLong:
        return {field, kBigInt, QString::number(defaultValue.toLongLong())};
    case QMetaType::Double:
        return {field, kReal, QString::number(defaultValue.toDouble())};
    case QMetaType::QDate:
        // A date is stored as its integer day number. The default of 0 is read back by cartFromRow
        // as a null QDate.
        return integer(field, 0);
    case QMetaType::QDateTime:
        return real8(field);
    // Any other kind, including an invalid QVariant for a field with no default in the map, is
    // stored as TEXT with an empty default.
    default:
        return text(field);
    }
}

QList<Column> cartColumns()
{
    // A default-constructed record supplies one sample value per field, and its type decides the
    // column.
    const QVariantMap defaults = CartRecord().toVariantMap();
    QList<Column> columns;
    // The columns keep the order of CartRecord::fieldNames(). cartValues, columnList and
    // cartFromRow all depend on that order.
    for (const QString& field : CartRecord::fieldNames()) {
        if (field == QLatin1String("Pictures"))
            continue;
        columns << cartColumn(field, defaults.value(field));
    }
    return columns;
}

QList<Table> makeTables()
{
    QList<Table> t;
    t << Table{QStringLiteral("SchemaVersion"), {integer(QStringLiteral("Version"))}, {}};
    t << Table{QStringLiteral("Computers"),
               {integer(QStringLiteral("ComputerNumber")), text(QStringLiteral("ComputerName"))},
               {QStringLiteral("ComputerNumber")}};
    // The Carts primary key assumes that CartRecord has a field named CartNumber among its fields.
    t << Table{QStringLiteral("Carts"), cartColumns(), {QStringLiteral("CartNumber")}};
    // Keyed by cart and position, so a cart holds one picture per position.
    t << Table{QStringLiteral("CartPictures"),
               {integer(QStringLiteral("CartNumber")), integer(QStringLiteral("Position")),
                text(QStringLiteral("FileName"))},
               {QStringLiteral("CartNumber"), QStringLiteral("Position")}};
    // Plays has no primary key. Plays sent twice are kept out by the unique partial index
    // PlaysById.
    t << Table{QStringLiteral("Plays"),
               {integer(QStringLiteral("CartNumber")), integer(QStringLiteral("PlayDay")),
                real8(QStringLiteral("PlayTime")), real8(QStringLiteral("PlayedDuration")),
                integer(QStringLiteral("ComputerNumber")), integer(QStringLiteral("Flags")),
                text(QStringLiteral("UserName")), text(QStringLiteral("PlayReference")),
                text(QStringLiteral("LogReference")), text(QStringLiteral("Player")),
                text(QStringLiteral("Hardware")),
                // The workstation's own id of the play (see PlayQueue): a play sent again
                // after a failure is stored once. Empty for plays logged without one.
                text(QStringLiteral("PlayId"))},
               {}};
    t << Table{QStringLiteral("ScheduledLog"),
               {integer(QStringLiteral("ItemDay")), real8(QStringLiteral("ItemTime")),
                integer(QStringLiteral("CartNumber")), integer(QStringLiteral("ItemType")),
                text(QStringLiteral("Description")), real8(QStringLiteral("Duration")),
                text(QStringLiteral("ItemReference"))},
               {}};
    t << Table{QStringLiteral("StationSettings"),
               {text(QStringLiteral("SettingName")), text(QStringLiteral("SettingValue"))},
               {QStringLiteral("SettingName")}};
    // A cart's files changed together with its record leave a journal beside them; the
    // token of each such change is stored by the transaction that stores the record, so
    // that a change cut off half way can be told committed or not afterwards.
    t << Table{QStringLiteral("CartFileChanges"),
               {text(QStringLiteral("Token")), integer(QStringLiteral("CartNumber")),
                {QStringLiteral("ChangedAt"), QStringLiteral("BIGINT"), QStringLiteral("0")}},
               {QStringLiteral("Token")}};
    // Tables defined by other components are appended after the station's own tables.
    t << ChangeTable::definition();
    t << HardwareLineStore::tables();
    return t;
}

}  // namespace

const QList<Table>& tables()
{
    // Built on the first call only. C++ guarantees that a function-local static is initialised
    // once, even when several threads call at the same time. The returned reference stays valid
    // for the life of the program.
    static const QList<Table> all = makeTables();
    return all;
}

const QList<Index>& indexes()
{
    // The reports ask for the plays of one day at a time, and of a cart range over days.
    // The plays of a day are listed by time and then cart, so the index holds that order
    // whole and the listing needs no sort of its own.
    static const QList<Index> all{
        {QStringLiteral("PlaysByDay"),
         QStringLiteral("Plays"),
         {QStringLiteral("PlayDay"), QStringLiteral("PlayTime"), QStringLiteral("CartNumber")},
         3,
         false,
         {}},
        {QStringLiteral("PlaysByCart"), QStringLiteral("Plays"), {QStringLiteral("CartNumber"), QStringLiteral("PlayDay")},
         2, false, {}},
        {QStringLiteral("ScheduledLogByTime"), QStringLiteral("ScheduledLog"),
         {QStringLiteral("ItemDay"), QStringLiteral("ItemTime")}, 2, false, {}},
        {QStringLiteral("PlaysById"), QStringLiteral("Plays"), {QStringLiteral("PlayId")}, 6, true,
         StationDatabase::quoted(QStringLiteral("PlayId")) + QStringLiteral(" <> ''")},
    };
    // The sinceVersion numbers are 3, 2, 2 and 6. When a database's recorded schema version is
    // older than an index's number, that index is dropped and created again. PlaysById is unique
    // only over plays whose PlayId is not empty, so any number of plays logged without an id can
    // share the empty value.
    return all;
}

const Table& table(const QString& name)
{
    // A linear search by exact, case-sensitive name.
    for (const Table& t : tables()) {
        if (t.name == name)
            return t;
    }
    // An unknown name stops debug builds here. Release builds get the first table of the list
    // back.
    Q_ASSERT_X(false, "StationSchema::table", "unknown table");
    return tables().front();
}

// Every column is NOT NULL with its default. For example, the Computers table (names shown
// unquoted) becomes: CREATE TABLE IF NOT EXISTS Computers (ComputerNumber INTEGER NOT NULL DEFAULT
// 0, ComputerName TEXT NOT NULL DEFAULT '', PRIMARY KEY (ComputerNumber)).
QString createTableSql(const Table& table)
{
    QStringList parts;
    for (const Column& column : table.columns)
        parts << StationDatabase::quoted(column.name) + ' ' + column.type + QStringLiteral(" NOT NULL DEFAULT ") +
                     column.defaultValue;
    if (!table.primaryKey.isEmpty()) {
        QStringList keys;
        for (const QString& key : table.primaryKey)
            keys << StationDatabase::quoted(key);
        parts << QStringLiteral("PRIMARY KEY (") + keys.join(QStringLiteral(", ")) + ')';
    }
    // IF NOT EXISTS leaves an existing table untouched, so columns defined later reach that table
    // only through addColumnSql.
    return QStringLiteral("CREATE TABLE IF NOT EXISTS ") + StationDatabase::quoted(table.name) + " (" +
           parts.join(QStringLiteral(", ")) + ')';
}

// The column is added with the same NOT NULL and default as in createTableSql, so rows that
// already exist take the default value.
QString addColumnSql(const Table& table, const Column& column)
{
    return QStringLiteral("ALTER TABLE ") + StationDatabase::quoted(table.name) + QStringLiteral(" ADD COLUMN ") +
           StationDatabase::quoted(column.name) + ' ' + column.type + QStringLiteral(" NOT NULL DEFAULT ") +
           column.defaultValue;
}

QString createIndexSql(const Index& index)
{
    QStringList columns;
    for (const QString& c : index.columns)
        columns << StationDatabase::quoted(c);
    // For example, PlaysById (names shown unquoted) becomes: CREATE UNIQUE INDEX IF NOT EXISTS
    // PlaysById ON Plays (PlayId) WHERE PlayId <> ''.
    return QStringLiteral("CREATE ") + (index.unique ? QStringLiteral("UNIQUE ") : QString())
           + QStringLiteral("INDEX IF NOT EXISTS ") + StationDatabase::quoted(index.name) + QStringLiteral(" ON ")
           + StationDatabase::quoted(index.table) + " (" + columns.join(QStringLiteral(", ")) + ')'
           + (index.where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + index.where);
}

QString dropIndexSql(const Index& index)
{
    // IF EXISTS lets an index be dropped and remade on a database that never had it.
    return QStringLiteral("DROP INDEX IF EXISTS ") + StationDatabase::quoted(index.name);
}

QString columnList(const Table& table, const QString& alias)
{
    QStringList names;
    for (const Column& column : table.columns)
        names << (alias.isEmpty() ? QString() : alias + '.') + StationDatabase::quoted(column.name);
    return names.join(QStringLiteral(", "));
}

// Builds one value per Carts column, in column order, ready to bind by position. A column whose
// field is missing from the map adds an invalid QVariant.
QVariantList cartValues(const CartRecord& record)
{
    const QVariantMap map = record.toVariantMap();
    QVariantList values;
    for (const Column& column : table(QStringLiteral("Carts")).columns) {
        const QVariant value = map.value(column.name);
        // The switch is on the kind of the record's value. QDate and QDateTime values become day
        // numbers, matching the INTEGER and DOUBLE PRECISION columns that cartColumn chose for
        // them.
        switch (value.metaType().id()) {
        case QMetaType::QDate:
            values << DayNumber::fromDate(value.toDate());
            break;
        case QMetaType::QDateTime:
            values << DayNumber::fromDateTime(value.toDateTime());
            break;
        default:
            values << value;
        }
    }
    return values;
}

QString cartSelectSql()
{
    // The statement has a single positional placeholder, which the caller binds to the cart
    // number.
    return QStringLiteral("SELECT ") + columnList(table(QStringLiteral("Carts"))) + QStringLiteral(" FROM ") +
           StationDatabase::quoted(QStringLiteral("Carts")) + QStringLiteral(" WHERE ") +
           StationDatabase::quoted(QStringLiteral("CartNumber")) + QStringLiteral(" = ?");
}

std::optional<CartRecord> cartFromRow(const QSqlQuery& row, QString* problem)
{
    // The kind of each column's field, worked out once: a cart is read often.
    static const QList<int> kinds = [] {
        const QVariantMap defaults = CartRecord().toVariantMap();
        QList<int> list;
        for (const Column& column : table(QStringLiteral("Carts")).columns)
            list << defaults.value(column.name).metaType().id();
        return list;
    }();
    const QList<Column>& columns = table(QStringLiteral("Carts")).columns;
    QVariantMap map;
    // Reads the row by position, so the row must come from a query with cartSelectSql's column
    // order.
    for (int at = 0; at < columns.size(); ++at) {
        // A NULL column leaves its field out of the map, and CartRecord::fromVariantMap decides
        // what that field gets.
        if (row.isNull(at))
            continue;
        const QString& name = columns[at].name;
        const QVariant value = row.value(at);
        switch (kinds[at]) {
        case QMetaType::QDate: {
            bool ok = false;
            const int day = value.toInt(&ok);
            // Day 0 is the stored default, so it becomes a null QDate rather than the date of day
            // 0. A value that is not an integer is passed on unchanged for fromVariantMap to
            // judge.
            if (ok)
                map.insert(name, day == 0 ? QDate() : DayNumber::toDate(day));
            else
                map.insert(name, value);
            break;
        }
        case QMetaType::QDateTime: {
            bool ok = false;
            const double when = value.toDouble(&ok);
            // The whole part of the stored number is the day and the fraction is the time of day.
            // Zero is not treated as a special case here, unlike for dates.
            if (ok)
                map.insert(name, DayNumber::toDateTime(when));
            else
                map.insert(name, value);
            break;
        }
        default:
            map.insert(name, value);
        }
    }
    return CartRecord::fromVariantMap(map, problem);
}

}  // namespace StationSchema
