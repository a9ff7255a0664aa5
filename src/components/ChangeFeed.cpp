#include "components/ChangeFeed.h"

#include "core/DiagnosticLog.h"

#include <QSqlQuery>
#include <QUuid>
#include <QVariant>

ChangeFeed::ChangeFeed(const QString& connectionName, QObject* parent)
    : QObject(parent), m_connection(connectionName), m_origin(QUuid::createUuid().toString(QUuid::WithoutBraces))
{
}

QSqlDatabase ChangeFeed::database() const { return QSqlDatabase::database(m_connection, false); }

bool ChangeFeed::isOpen() const { return QSqlDatabase::contains(m_connection) && database().isOpen(); }

bool ChangeFeed::startFromLatest(QString* error)
{
    m_started = false;
    QString why;
    const std::optional<qint64> latest = isOpen() ? ChangeTable::latest(database(), why) : std::nullopt;
    if (!latest) {
        if (error)
            *error = why;
        return false;
    }
    m_lastSeen = *latest;
    m_started = true;
    return true;
}

QString ChangeFeed::record(const QList<RecordChange>& changes)
{
    return ChangeTable::append(database(), m_origin, changes, m_clock ? m_clock() : QDateTime::currentDateTimeUtc());
}

void ChangeFeed::announce(const QList<RecordChange>& changes) { tellInRuns(changes); }

void ChangeFeed::tellInRuns(const QList<RecordChange>& changes)
{
    QString kind;
    QList<qint64> ids;
    const auto flush = [&] {
        if (!ids.isEmpty())
            tell(kind, ids);
        ids.clear();
    };
    for (const RecordChange& change : changes) {
        if (change.kind != kind) {
            flush();
            kind = change.kind;
        }
        if (!ids.contains(change.id))
            ids << change.id;
    }
    flush();
}

ChangePoll ChangeFeed::poll()
{
    if (!isOpen())
        return {};
    const QSqlDatabase db = database();
    if (db.driverName() != QLatin1String("QSQLITE"))
        return readNewRows();
    // A reader of a file in write-ahead-log mode never waits; with the rollback journal it
    // waits while another workstation commits. The poll runs on the window's thread: it
    // waits a moment only, and tries again next time.
    QSqlQuery pragma(db);
    const int kept = pragma.exec(QStringLiteral("PRAGMA busy_timeout")) && pragma.next() ? pragma.value(0).toInt() : -1;
    pragma.exec(QStringLiteral("PRAGMA busy_timeout = %1").arg(PollBusyWaitMs));
    const ChangePoll result = readNewRows();
    if (kept >= 0)
        pragma.exec(QStringLiteral("PRAGMA busy_timeout = %1").arg(kept));
    return result;
}

ChangePoll ChangeFeed::readNewRows()
{
    ChangePoll result;
    if (!m_started) {
        startFromLatest(&result.error);
        return result;
    }
    QList<ChangeTable::Row> rows;
    if (!ChangeTable::readAfter(database(), m_lastSeen, PollRows, rows, result.error, &result.busy)) {
        if (result.busy)
            result.error.clear();
        return result;
    }
    result.rows = int(rows.size());
    result.more = result.rows >= PollRows;
    if (rows.isEmpty())
        return result;
    // Numbers are given without gaps: a gap is rows pruned before this connection read them.
    const bool missed = rows.constFirst().sequence > m_lastSeen + 1;
    // Moved on before anything is told, so that a listener that polls again reads on.
    m_lastSeen = rows.constLast().sequence;
    if (missed) {
        brGeneral::WriteDebugLine(QStringLiteral("Change notifications: changes were pruned before they were read"));
        Q_EMIT changesMissed();
    }
    QList<RecordChange> others;
    for (const ChangeTable::Row& row : std::as_const(rows)) {
        if (row.origin != m_origin)
            others << row.change;
    }
    tellInRuns(others);
    return result;
}
