#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

// Direct access to database files, beside the code under test, to prepare fixtures and
// look at what was stored.
namespace SqliteFixture {

// Creates (or opens) the file in write-ahead mode and runs the statements; false on failure.
bool exec(const QString& path, const QStringList& statements);

// The rows of a query, each as its values; empty on failure.
QList<QVariantList> rows(const QString& path, const QString& sql);

// The names of a table's columns, in order.
QStringList columns(const QString& path, const QString& table);

// The file names in a folder, sorted.
QStringList filesIn(const QString& folder);

}  // namespace SqliteFixture
