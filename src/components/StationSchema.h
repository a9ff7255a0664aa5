#pragma once

#include "components/CartRecord.h"

#include <QList>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

// The tables of the Station Database, as data: the opens create and upgrade from it, and
// the playout views read and write through the same column lists.
namespace StationSchema {

struct Column {
    QString name;
    QString type;          // INTEGER, BIGINT, REAL, DOUBLE PRECISION or TEXT
    QString defaultValue;  // an SQL literal
};

struct Table {
    QString name;
    QList<Column> columns;
    QStringList primaryKey;
};

struct Index {
    QString name;
    QString table;
    QStringList columns;
    // The schema version that gave the index these columns: a database recorded as older
    // has its index of this name dropped and made anew when it is brought up to date.
    int sinceVersion = 2;
    // A unique index over the rows the condition (an SQL expression) holds for; all rows
    // when it is empty.
    bool unique = false;
    QString where;
};

const QList<Table>& tables();
const QList<Index>& indexes();
const Table& table(const QString& name);

QString createTableSql(const Table& table);
QString addColumnSql(const Table& table, const Column& column);
QString createIndexSql(const Index& index);
QString dropIndexSql(const Index& index);

// The column list of a table, quoted and joined by ", " (prefixed with 'alias.' when given).
QString columnList(const Table& table, const QString& alias = {});

// The Carts row of a record (pictures are kept in CartPictures), in the order of the
// Carts table's columns.
QVariantList cartValues(const CartRecord& record);
// The statement that reads one cart's row (its number bound): every Carts column, in the
// table's order, which is the order cartFromRow reads them in.
QString cartSelectSql();
// The record of the current row of cartSelectSql(), its columns read by position; absent
// when a stored value cannot be a field's value.
std::optional<CartRecord> cartFromRow(const QSqlQuery& row, QString* problem = nullptr);

}  // namespace StationSchema
