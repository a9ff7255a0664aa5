#pragma once

#include <QSqlQuery>
#include <QString>
#include <QVariant>

class StationDatabase;

// The statements of the playout views on the Station Database: identifiers quoted for
// both engines, values bound in order, and a failure recorded through the database
// (StationDatabase::fail) with what the statement was to do.
namespace StationQuery {

// A quoted identifier; short, as every statement names many.
QString q(const char* name);

// A prepared statement with its values bound in order; false with the reason recorded
// through the database on failure.
bool run(const StationDatabase& db, QSqlQuery& query, const QString& sql, const QVariantList& values,
         const QString& what);

// One use of a statement the connection keeps prepared: every value bound anew, executed,
// and finished when the use ends, so that no read stays open on the file.
class KeptQuery {
public:
    KeptQuery(const StationDatabase& db, const QString& sql, const QVariantList& values, const QString& what);
    ~KeptQuery() { finish(); }
    KeptQuery(const KeptQuery&) = delete;
    KeptQuery& operator=(const KeptQuery&) = delete;

    // False when the statement could not be prepared or run (the reason recorded).
    bool ok() const { return m_query != nullptr; }
    bool next() { return m_query && m_query->next(); }
    const QSqlQuery& query() const { return *m_query; }
    QVariant value(int column) const { return m_query->value(column); }
    void finish()
    {
        if (m_query)
            m_query->finish();
        m_query = nullptr;
    }

private:
    QSqlQuery* m_query = nullptr;
};

}  // namespace StationQuery
