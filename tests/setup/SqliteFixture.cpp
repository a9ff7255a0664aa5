/*
 * Runs each piece of work on its own uniquely named Qt SQLite connection and removes that
 * connection afterwards. exec switches the file to write-ahead mode and then stops at the first
 * failing statement. rows collects every column of every result row. columns takes the name field
 * of each table_info row.
 */
#include "setup/SqliteFixture.h"

#include <QAtomicInt>
#include <QDir>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>

namespace SqliteFixture {

namespace {

// Counter that gives each connection a new name, so two calls never share one.
QAtomicInt g_counter;

template <typename Work>
bool withDatabase(const QString& path, Work work)
{
    const QString name = QStringLiteral("sqlite-fixture-%1").arg(g_counter.fetchAndAddRelaxed(1));
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        if (db.open())
            ok = work(db);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

}  // namespace

bool exec(const QString& path, const QStringList& statements)
{
    return withDatabase(path, [&](QSqlDatabase& db) {
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("PRAGMA journal_mode=WAL")))
            return false;
        for (const QString& statement : statements)
            if (!q.exec(statement))
                return false;
        return true;
    });
}

QList<QVariantList> rows(const QString& path, const QString& sql)
{
    QList<QVariantList> result;
    withDatabase(path, [&](QSqlDatabase& db) {
        QSqlQuery q(db);
        if (!q.exec(sql))
            return false;
        while (q.next()) {
            QVariantList row;
            for (int i = 0; i < q.record().count(); ++i)
                row << q.value(i);
            result << row;
        }
        return true;
    });
    return result;
}

QStringList columns(const QString& path, const QString& table)
{
    QStringList names;
    // Field 1 of a table_info row is the column name. A table that does not exist gives no rows,
    // so the list is empty.
    for (const QVariantList& row : rows(path, QStringLiteral("PRAGMA table_info(\"%1\")").arg(table)))
        names << row.value(1).toString();
    return names;
}

QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

}  // namespace SqliteFixture
