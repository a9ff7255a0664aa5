#pragma once

#include "components/ChangeTable.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>

// What one poll of a change feed did.
struct ChangePoll {
    // Rows read (this connection's own included, which are not told again).
    int rows = 0;
    // More rows were waiting than one poll reads: poll again soon.
    bool more = false;
    // The database was busy with another workstation's write: nothing read, try later.
    bool busy = false;
    // Why the poll failed; empty when it did not.
    QString error;

    bool failed() const { return !error.isEmpty(); }
};

// The changes of one connection to a suite database, told as Qt signals to whoever
// listens in this program: at once for the changes this connection commits, and for
// those other connections (other workstations, other programs) commit when poll() reads
// them from the database's change table (see ChangeTable). Each connection has its own
// origin, so that a poll passes over the rows it wrote itself (already told at their
// commit) and every listener hears of each change once.
//
// A writer hands the changes of its transaction to record() as the transaction's last
// step, and to announce() once it has committed; a rolled-back change is never told.
// The database's own class (StationChanges, DirectoryChanges) says which signals a kind
// of change raises.
class ChangeFeed : public QObject {
    Q_OBJECT
public:
    // Rows one poll reads at most, so that a poll never holds up its thread for long.
    static constexpr int PollRows = 500;
    // How long a poll of a SQLite file waits for another workstation's write.
    static constexpr int PollBusyWaitMs = 200;

    // The feed of the connection of that name (Qt SQL's connection name).
    explicit ChangeFeed(const QString& connectionName, QObject* parent = nullptr);

    QString origin() const { return m_origin; }
    // The clock the rows are stamped by (empty: the system clock).
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

    // The connection was opened: the changes already stored are history, the feed tells
    // those made from now on. False (with 'error') when the change table cannot be read;
    // the first poll then starts the feed.
    bool startFromLatest(QString* error = nullptr);
    // Inside the writer's transaction, as its last step: writes the changes to the change
    // table. Empty, or what went wrong (the transaction is then to be rolled back).
    QString record(const QList<RecordChange>& changes);
    // After the commit: tells this program's listeners.
    void announce(const QList<RecordChange>& changes);
    // Reads the changes committed since the last poll and tells those of other
    // connections. A closed connection polls nothing.
    ChangePoll poll();

Q_SIGNALS:
    // Rows were pruned before this connection read them (it was away longer than the
    // change table keeps them): what a listener shows may be out of date.
    void changesMissed();

protected:
    // Raises the signal of one kind of change for these records (in the order of their
    // changes, each once).
    virtual void tell(const QString& kind, const QList<qint64>& ids) = 0;

private:
    QSqlDatabase database() const;
    bool isOpen() const;
    // Tells the changes in runs of one kind, keeping the order in which they were made.
    void tellInRuns(const QList<RecordChange>& changes);
    ChangePoll readNewRows();

    QString m_connection;
    QString m_origin;
    std::function<QDateTime()> m_clock;
    qint64 m_lastSeen = 0;
    bool m_started = false;
};
