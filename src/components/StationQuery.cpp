/*
 * Runs the playout views' statements on the Station Database. run prepares and executes a caller's
 * query. KeptQuery uses one the connection keeps prepared. Both turn a null text into an empty one
 * before binding, and both record a failure through StationDatabase::fail.
 */
#include "components/StationQuery.h"

#include "components/StationDatabase.h"

#include <QSqlError>

namespace StationQuery {

namespace {

QString sqlError(const QSqlQuery& query)
{
    const QSqlError e = query.lastError();
    QString text = e.databaseText().trimmed();
    // The database's own message is preferred; the driver's text is used only when that is empty.
    if (text.isEmpty())
        text = e.driverText().trimmed();
    return text;
}

// A null text would be bound as SQL NULL; the columns hold empty text instead.
QVariant boundValue(const QVariant& value)
{
    if (value.metaType().id() == QMetaType::QString && value.toString().isNull())
        return QStringLiteral("");
    return value;
}

bool recordFailure(const StationDatabase& db, const QSqlQuery& query, const QString& what)
{
    db.fail(StationDatabaseError::QueryFailed,
            QStringLiteral("The Station Database could not %1: %2").arg(what, sqlError(query)));
    return false;
}

}  // namespace

QString q(const char* name) { return StationDatabase::quoted(QString::fromLatin1(name)); }

bool run(const StationDatabase& db, QSqlQuery& query, const QString& sql, const QVariantList& values,
         const QString& what)
{
    if (!query.prepare(sql))
        return recordFailure(db, query, what);
    // Values are bound in list order, one for each placeholder.
    for (const QVariant& value : values)
        query.addBindValue(boundValue(value));
    if (!query.exec())
        return recordFailure(db, query, what);
    return true;
}

KeptQuery::KeptQuery(const StationDatabase& db, const QString& sql, const QVariantList& values, const QString& what)
    : m_query(db.prepared(sql, what))
{
    if (!m_query)
        return;
    // Binding by position overwrites the previous use's values on the kept statement.
    for (int i = 0; i < values.size(); ++i)
        m_query->bindValue(i, boundValue(values[i]));
    if (!m_query->exec()) {
        // A failed run finishes the statement and drops the pointer. ok() is then false and the
        // destructor's finish() does nothing.
        recordFailure(db, *m_query, what);
        m_query->finish();
        m_query = nullptr;
    }
}

}  // namespace StationQuery
