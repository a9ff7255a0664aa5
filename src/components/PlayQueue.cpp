/*
 * Keeps plays bound for the Station Database in a local SQLite queue file and delivers them from a
 * worker thread. addPlay writes each play through the owning thread's File connection and wakes
 * the worker. The worker opens its own File on the same path and sends the oldest plays in batches
 * through PlayoutLogging. It deletes each stored play, moves plays refused for good to the Refused
 * table, and backs off while the database cannot take plays. open() must succeed before addPlay,
 * and start() runs the worker. The waiting count reaches listeners through waitingChanged on the
 * object's thread.
 */
#include "components/PlayQueue.h"

#include "components/PlayoutInterface.h"
#include "components/PlayoutLogging.h"
#include "components/StationDatabase.h"
#include "core/ConfigRoot.h"
#include "core/DiagnosticLog.h"
#include "core/ErrorReport.h"
#include "core/FaultPoint.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include <algorithm>

namespace {

using brGeneral::WriteDebugLine;

// Between tries while the Station Database cannot take plays: from one second, doubling,
// to half a minute.
constexpr int kFirstRetryMs = 1000;
constexpr int kLastRetryMs = 30000;
// These are the plays read per pass. sendWaiting ends after one batch, and work loops for the
// next.
constexpr int kBatch = 50;

// Each File gets a distinct connection name, because a Qt database connection is used only from
// the thread that created it.
QAtomicInt g_connections;

QJsonObject toJson(const PlayRecord& p)
{
    return {{"cart", p.CartNumber},      {"day", p.DayNumber},      {"time", p.TimeOfDay},
            {"played", p.PlayedDuration}, {"computer", p.ComputerNumber}, {"flags", p.Flags},
            {"user", p.User},            {"reference", p.PlayReference}, {"log", p.LogReference},
            {"player", p.Player},        {"hardware", p.Hardware},  {"id", p.PlayId}};
}

PlayRecord fromJson(const QJsonObject& o)
{
    PlayRecord p;
    p.CartNumber = o.value("cart").toInt();
    p.DayNumber = o.value("day").toInt();
    p.TimeOfDay = o.value("time").toDouble();
    p.PlayedDuration = o.value("played").toDouble();
    p.ComputerNumber = o.value("computer").toInt();
    p.Flags = o.value("flags").toInt();
    p.User = o.value("user").toString();
    p.PlayReference = o.value("reference").toString();
    p.LogReference = o.value("log").toString();
    p.Player = o.value("player").toString();
    p.Hardware = o.value("hardware").toString();
    p.PlayId = o.value("id").toString();
    return p;
}

// What the Station Database answers for a play that can never be stored as it is; any
// other failure (busy, unreachable, a lost connection) passes and the play is sent again.
bool refusedForGood(int code)
{
    // Any other failure code leaves the play waiting.
    return code == StationDatabaseError::CartOutOfRange || code == StationDatabaseError::InvalidValue;
}

}  // namespace

// One connection to the queue file, for the thread that made it.
class PlayQueue::File {
public:
    struct Row {
        qint64 sequence = 0;
        PlayRecord play;
    };

    explicit File(QString path)
        : m_path(std::move(path)), m_connection(QStringLiteral("havrel-playqueue-%1").arg(g_connections.fetchAndAddRelaxed(1)))
    {
    }
    // The inner scope drops this handle before removeDatabase, so the connection is no longer in
    // use when it is removed.
    ~File()
    {
        {
            QSqlDatabase db = QSqlDatabase::database(m_connection, false);
            if (db.isValid())
                db.close();
        }
        QSqlDatabase::removeDatabase(m_connection);
    }

    bool open(QString& error)
    {
        QDir().mkpath(QFileInfo(m_path).absolutePath());
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
        db.setDatabaseName(m_path);
        // The writer and the worker share one file, so each waits up to 10 seconds for the other's
        // lock instead of failing at once.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
        QSqlQuery q(db);
        // Every play is on the disk before addPlay() returns.
        const bool ok = db.open() && q.exec(QStringLiteral("PRAGMA journal_mode=WAL")) &&
                        q.exec(QStringLiteral("PRAGMA synchronous=FULL")) &&
                        q.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS Waiting (Sequence INTEGER PRIMARY KEY "
                                              "AUTOINCREMENT, PlayId TEXT NOT NULL UNIQUE, Play TEXT NOT NULL)")) &&
                        q.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS Refused (Sequence INTEGER PRIMARY KEY "
                                              "AUTOINCREMENT, PlayId TEXT NOT NULL, Play TEXT NOT NULL, Reason TEXT NOT "
                                              "NULL, RefusedAt TEXT NOT NULL)"));
        // The message takes the query's error when there is one, otherwise the connection's.
        if (!ok)
            error = QStringLiteral("The queue of plays '%1' cannot be used: %2")
                        .arg(m_path, q.lastError().isValid() ? q.lastError().text() : db.lastError().text());
        return ok;
    }

    bool add(const PlayRecord& play, QString& error)
    {
        QSqlQuery q(db());
        // PlayId is UNIQUE, so adding an id that is already waiting fails and addPlay reports
        // QueueWriteFailed.
        q.prepare(QStringLiteral("INSERT INTO Waiting (PlayId, Play) VALUES (?, ?)"));
        q.addBindValue(play.PlayId);
        q.addBindValue(QString::fromUtf8(QJsonDocument(toJson(play)).toJson(QJsonDocument::Compact)));
        if (q.exec())
            return true;
        error = QStringLiteral("The play could not be written to the queue '%1': %2").arg(m_path, q.lastError().text());
        return false;
    }

    QList<Row> oldest(int limit)
    {
        QList<Row> rows;
        QSqlQuery q(db());
        // Sequence is an autoincrement key, so plays go out in the order they were added.
        q.prepare(QStringLiteral("SELECT Sequence, Play FROM Waiting ORDER BY Sequence LIMIT ?"));
        q.addBindValue(limit);
        if (!q.exec())
            return rows;
        while (q.next())
            rows << Row{q.value(0).toLongLong(), fromJson(QJsonDocument::fromJson(q.value(1).toString().toUtf8()).object())};
        return rows;
    }

    bool remove(qint64 sequence)
    {
        QSqlQuery q(db());
        q.prepare(QStringLiteral("DELETE FROM Waiting WHERE Sequence = ?"));
        q.addBindValue(sequence);
        return q.exec();
    }

    bool refuse(const Row& row, const QString& reason)
    {
        QSqlDatabase database = db();
        QSqlQuery q(database);
        // The copy and the delete share one transaction, so a play ends in exactly one table. Any
        // failure rolls back and leaves it waiting.
        const bool ok = database.transaction() &&
                        q.prepare(QStringLiteral("INSERT INTO Refused (PlayId, Play, Reason, RefusedAt) "
                                                 "SELECT PlayId, Play, ?, ? FROM Waiting WHERE Sequence = ?"));
        q.addBindValue(reason);
        q.addBindValue(QDateTime::currentDateTimeUtc().toString(Qt::ISODate));
        q.addBindValue(row.sequence);
        if (ok && q.exec() && remove(row.sequence) && database.commit())
            return true;
        database.rollback();
        return false;
    }

    int count()
    {
        QSqlQuery q(db());
        // Gives 0 also when the query fails.
        return q.exec(QStringLiteral("SELECT COUNT(*) FROM Waiting")) && q.next() ? q.value(0).toInt() : 0;
    }

    QList<PlayRecord> refused()
    {
        QList<PlayRecord> plays;
        QSqlQuery q(db());
        if (q.exec(QStringLiteral("SELECT Play FROM Refused ORDER BY Sequence"))) {
            while (q.next())
                plays << fromJson(QJsonDocument::fromJson(q.value(0).toString().toUtf8()).object());
        }
        return plays;
    }

private:
    QSqlDatabase db() const { return QSqlDatabase::database(m_connection, false); }

    QString m_path;
    QString m_connection;
};

PlayQueue::Station PlayQueue::stationOf(const PlayoutInterface& playout)
{
    if (!playout.hasStationDatabase())
        return {};
    const StationDatabase& database = playout.database();
    // A server database is reached by its database name, a local one by its file path. A Station
    // with neither is returned when there is no Station Database.
    return database.isServer() ? Station{{}, database.db().databaseName()} : Station{database.file(), {}};
}

QString PlayQueue::defaultFile() { return ConfigRoot::path() + QStringLiteral("/PlaysWaiting.db"); }

PlayQueue::PlayQueue(QString queueFile, QObject* parent) : QObject(parent), m_file(std::move(queueFile)) {}

PlayQueue::~PlayQueue() { stop(); }

bool PlayQueue::open()
{
    // m_writer is only replaced after a successful open. A failure leaves its message in
    // m_lastError.
    auto file = std::make_unique<File>(m_file);
    if (!file->open(m_lastError))
        return false;
    // Plays left in the file from earlier runs count as waiting from the start.
    m_waiting = file->count();
    m_writer = std::move(file);
    return true;
}

void PlayQueue::start(const Station& station)
{
    // Stopping first keeps a single worker, and m_stop is cleared only after the old one has
    // joined.
    stop();
    m_stop = false;
    m_worker = std::thread([this, station] { work(station); });
}

void PlayQueue::stop()
{
    {
        const std::lock_guard lock(m_mutex);
        // Setting the flags under the mutex keeps the worker's wait from missing them between its
        // check and its wait.
        m_stop = true;
        m_woken = true;
    }
    m_wake.notify_all();
    if (m_worker.joinable())
        m_worker.join();
}

int PlayQueue::addPlay(const PlayRecord& play)
{
    if (!m_writer) {
        brGeneral::setCurrentError(QueueNotOpen, QStringLiteral("The queue of plays is not open"));
        return QueueNotOpen;
    }
    PlayRecord queued = play;
    // A fresh id lets plays that arrive without one pass the Waiting table's UNIQUE constraint.
    if (queued.PlayId.isEmpty())
        queued.PlayId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    QString error;
    if (!m_writer->add(queued, error)) {
        brGeneral::setCurrentError(QueueWriteFailed, error);
        return QueueWriteFailed;
    }
    FaultPoint::reached("play-queued");
    // The count rises only once the row is written.
    countChanged(++m_waiting);
    {
        const std::lock_guard lock(m_mutex);
        m_woken = true;
    }
    m_wake.notify_all();
    return 0;
}

QList<PlayRecord> PlayQueue::refused() const { return m_writer ? m_writer->refused() : QList<PlayRecord>{}; }

bool PlayQueue::waitUntilStored(int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    // Runs the event loop in slices of up to 20 ms while plays wait. The last processEvents
    // delivers signals queued just before the count reached 0.
    while (m_waiting.load() > 0 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QCoreApplication::processEvents();
    return m_waiting.load() == 0;
}

void PlayQueue::countChanged(int count)
{
    // Told on the object's thread, wherever the count changed.
    QMetaObject::invokeMethod(this, [this, count] { Q_EMIT waitingChanged(count); }, Qt::QueuedConnection);
}

void PlayQueue::sleep(int ms)
{
    std::unique_lock lock(m_mutex);
    // Returns on a wake-up, on stop or on timeout. Clearing m_woken makes the next sleep wait
    // again.
    m_wake.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_woken || m_stop.load(); });
    m_woken = false;
}

void PlayQueue::work(Station station)
{
    File file(m_file);
    QString error;
    if (!file.open(error)) {
        WriteDebugLine(QStringLiteral("Play queue: ") + error);
        return;
    }
    std::shared_ptr<PlayoutInterface> playout;
    int retryMs = 0;
    while (!m_stop) {
        // With nothing waiting, the worker sleeps a day, and addPlay or stop wakes it sooner.
        if (file.count() == 0) {
            retryMs = 0;
            sleep(24 * 3600 * 1000);
            continue;
        }
        if (sendWaiting(file, playout, station)) {
            retryMs = 0;
            continue;
        }
        playout.reset();  // opened afresh at the next try
        // The delay runs 1000, 2000, 4000, 8000, 16000, then 30000 ms, where 32000 is clamped.
        retryMs = std::clamp(retryMs * 2, kFirstRetryMs, kLastRetryMs);
        sleep(retryMs);
    }
    playout.reset();
}

bool PlayQueue::sendWaiting(File& file, std::shared_ptr<PlayoutInterface>& playout, const Station& station)
{
    if (!playout) {
        playout = std::make_shared<PlayoutInterface>();
        // An empty file name means the station is a server.
        const int opened = station.file.isEmpty() ? playout->openStationServer(station.connectString)
                                                  : playout->openStationFile(station.file, false);
        if (opened != 0) {
            WriteDebugLine(QStringLiteral("Play queue: the Station Database cannot be opened: ") + playout->lastError());
            return false;
        }
    }
    PlayoutLogging logging(playout);
    for (const File::Row& row : file.oldest(kBatch)) {
        // Returns true so work does not back off, and its loop then sees m_stop.
        if (m_stop)
            return true;
        const int code = logging.addPlay(row.play);
        // A passing failure ends the batch with this play and all later ones still waiting, so
        // their order holds.
        if (code != 0 && !refusedForGood(code)) {
            WriteDebugLine(QStringLiteral("Play queue: the play of cart %1 waits: %2")
                               .arg(row.play.CartNumber)
                               .arg(playout->lastError()));
            return false;
        }
        if (code == 0) {
            FaultPoint::reached("play-stored");
            file.remove(row.sequence);
        } else {
            const QString reason = playout->lastError();
            file.refuse(row, reason);
            QMetaObject::invokeMethod(
                this, [this, play = row.play, reason] { Q_EMIT playRefused(play, reason); }, Qt::QueuedConnection);
        }
        // The count is read back from the file, so plays added meanwhile by addPlay are counted
        // too.
        m_waiting = file.count();
        countChanged(m_waiting);
    }
    return true;
}
