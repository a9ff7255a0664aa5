#include "reports/PlaySearch.h"

#include "components/PlayRecord.h"
#include "components/PlayoutInterface.h"
#include "components/SearchWorkers.h"
#include "components/SqlErrorText.h"
#include "components/StationDatabase.h"
#include "components/SuiteDatabase.h"
#include "core/DiagnosticLog.h"
#include "core/ErrorReport.h"

#include <QAtomicInt>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

namespace {

using brGeneral::WriteDebugLine;

QAtomicInt g_connectionCounter;

// A statement has only so many values: the carts of a day are read in parts.
constexpr qsizetype kCartsPerStatement = 500;

const QString kSearchProblem = QStringLiteral("searching the play logs");

QString q(const QString& name) { return StationDatabase::quoted(name); }

struct Source {
    QString file;
    QString connectString;
};

struct Outcome {
    int code = 0;
    QString description;
    bool stopped = false;
};

// The plays of one day in a time window and the cart range, by the PlaysByDay index: every
// column a play shows, or only those a counted play's record holds (the first five).
QString dayPlaysSql(bool recordColumnsOnly)
{
    const QString texts = recordColumnsOnly ? QString()
                                            : ", " + q("UserName") + ", " + q("PlayReference") + ", " +
                                                  q("LogReference") + ", " + q("Player") + ", " + q("Hardware");
    return QStringLiteral("SELECT ") + q("CartNumber") + ", " + q("PlayTime") + ", " + q("PlayedDuration") + ", " +
           q("ComputerNumber") + ", " + q("Flags") + texts + " FROM " + q("Plays") + " WHERE " + q("PlayDay") +
           " = ? AND " + q("PlayTime") + " >= ? AND " + q("PlayTime") + " <= ? AND " + q("CartNumber") +
           " >= ? AND " + q("CartNumber") + " <= ? ORDER BY " + q("PlayTime") + ", " + q("CartNumber");
}

const QString& dayPlaysSql(PlayRecordLayout layout)
{
    static const QString every = dayPlaysSql(false);
    static const QString recordColumns = dayPlaysSql(true);
    return layout ? recordColumns : every;
}

// The columns of a played cart, in PlayedCart's order.
const QStringList& cartColumns()
{
    static const QStringList columns{
        QStringLiteral("CartNumber"),   QStringLiteral("Description"),  QStringLiteral("DescriptionLine2"),
        QStringLiteral("ProductTitle"), QStringLiteral("MusicTitle"),   QStringLiteral("CopyrightCode"),
        QStringLiteral("Performer"),    QStringLiteral("Composer"),     QStringLiteral("Publisher"),
        QStringLiteral("RecordLabel"),  QStringLiteral("RecordNumber"), QStringLiteral("MusicDuration"),
        QStringLiteral("TotalDuration"), QStringLiteral("Length")};
    return columns;
}

QString cartsSql(qsizetype count)
{
    QStringList quoted;
    for (const QString& column : cartColumns())
        quoted << q(column);
    QStringList marks(count, QStringLiteral("?"));
    return QStringLiteral("SELECT ") + quoted.join(QStringLiteral(", ")) + " FROM " + q("Carts") + " WHERE " +
           q("CartNumber") + " IN (" + marks.join(QStringLiteral(", ")) + ")";
}

PlayedCart cartFrom(const QSqlQuery& query)
{
    PlayedCart cart;
    int at = 0;
    cart.CartNumber = query.value(at++).toInt();
    for (QString* text : {&cart.Description, &cart.DescriptionLine2, &cart.ProductTitle, &cart.MusicTitle,
                          &cart.CopyrightCode, &cart.Performer, &cart.Composer, &cart.Publisher, &cart.RecordLabel,
                          &cart.RecordNumber, &cart.MusicDuration, &cart.TotalDuration})
        *text = query.value(at++).toString();
    cart.Length = query.isNull(at) ? -1.0f : query.value(at).toFloat();
    return cart;
}

// A play of the day read, before its cart is looked at.
struct Candidate {
    FoundPlay play;
};

bool atLocation(const Candidate& candidate, int computer)
{
    if (computer == PlaySearchCriteria::AnyLocation)
        return true;
    if (candidate.play.ComputerNumber != computer)
        return false;
    return computer != 0 || (candidate.play.Flags & PlayRecord::FlagComputerZero) != 0;
}

// The search over one open connection, on whatever thread runs it.
class PlayReader {
public:
    PlayReader(const QSqlDatabase& db, const PlaySearchCriteria& criteria, PlayRecordLayout layout,
               const std::atomic<bool>& stop, std::function<void(PlayBatch&&)> deliver)
        : m_db(db), m_criteria(criteria), m_layout(layout), m_stop(stop), m_deliver(std::move(deliver))
    {
    }

    Outcome run()
    {
        m_sinceDelivery.start();
        for (int day = m_criteria.startDay; day <= m_criteria.endDay; ++day) {
            m_batch.day = day;
            QList<Candidate> candidates;
            if (!readDay(day, candidates) || !readNewCarts(candidates))
                return m_outcome;
            if (!keepPlays(day, candidates))
                return m_outcome;
        }
        m_batch.percent = 100.0;
        flush();
        return m_outcome;
    }

private:
    bool fail(const QString& description, const QSqlError& error)
    {
        m_outcome.code = StationDatabaseError::QueryFailed;
        m_outcome.description = description + sqlErrorText(error);
        return false;
    }

    bool stopping()
    {
        if (m_stop.load(std::memory_order_relaxed))
            m_outcome.stopped = true;
        return m_outcome.stopped;
    }

    bool readDay(int day, QList<Candidate>& candidates)
    {
        const double from = day == m_criteria.startDay ? m_criteria.startTime : 0.0;
        const double to = day == m_criteria.endDay ? m_criteria.endTime : PlaySearchCriteria::EndOfDay;
        QSqlQuery query(m_db);
        query.setForwardOnly(true);
        bool ok = query.prepare(dayPlaysSql(m_layout));
        for (const QVariant& value : {QVariant(day), QVariant(from), QVariant(to), QVariant(m_criteria.firstCart),
                                      QVariant(m_criteria.lastCart)})
            query.addBindValue(value);
        ok = ok && query.exec();
        while (ok && query.next()) {
            Candidate candidate;
            FoundPlay& play = candidate.play;
            play.CartNumber = query.value(0).toInt();
            play.DayNumber = day;
            play.TimeOfDay = query.value(1).toDouble();
            play.PlayedDuration = query.value(2).toDouble();
            play.ComputerNumber = query.value(3).toInt();
            play.Flags = query.value(4).toInt();
            if (!m_layout) {
                play.User = query.value(5).toString();
                play.PlayReference = query.value(6).toString();
                play.LogReference = query.value(7).toString();
                play.Player = query.value(8).toString();
                play.Hardware = query.value(9).toString();
            }
            if (atLocation(candidate, m_criteria.computer))
                candidates << candidate;
        }
        if (!ok || query.lastError().isValid())
            return fail(QStringLiteral("The plays could not be read: "), query.lastError());
        return true;
    }

    bool known(int cart) const
    {
        return m_delivered.contains(cart) || m_missing.contains(cart) || m_waiting.contains(cart);
    }

    // Reads the carts of these plays not met before in this search, in a few statements.
    bool readNewCarts(const QList<Candidate>& candidates)
    {
        QList<int> unknown;
        QSet<int> listed;
        for (const Candidate& candidate : candidates) {
            const int cart = candidate.play.CartNumber;
            if (!known(cart) && !listed.contains(cart)) {
                listed.insert(cart);
                unknown << cart;
            }
        }
        for (qsizetype from = 0; from < unknown.size(); from += kCartsPerStatement) {
            const QList<int> part = unknown.mid(from, kCartsPerStatement);
            QSqlQuery query(m_db);
            query.setForwardOnly(true);
            bool ok = query.prepare(cartsSql(part.size()));
            for (int cart : part)
                query.addBindValue(cart);
            ok = ok && query.exec();
            while (ok && query.next()) {
                PlayedCart cart = cartFrom(query);
                m_waiting.insert(cart.CartNumber, std::move(cart));
            }
            if (!ok || query.lastError().isValid())
                return fail(QStringLiteral("The played carts could not be read: "), query.lastError());
        }
        for (int cart : std::as_const(unknown)) {
            if (!m_waiting.contains(cart))
                m_missing.insert(cart);
        }
        return true;
    }

    bool keepPlays(int day, const QList<Candidate>& candidates)
    {
        const double days = m_criteria.dayCount();
        const qsizetype n = candidates.size();
        for (qsizetype i = 0; i < n; ++i) {
            if (stopping())
                return false;
            const FoundPlay& play = candidates[i].play;
            if (m_missing.contains(play.CartNumber))
                continue;
            if (const auto waiting = m_waiting.constFind(play.CartNumber); waiting != m_waiting.cend()) {
                m_batch.carts << *waiting;
                m_waiting.erase(waiting);
                m_delivered.insert(play.CartNumber);
            }
            keep(play);
            m_batch.percent = (day - m_criteria.startDay + double(i) / double(n)) / days * 100.0;
            if (m_batch.keptPlays() >= PlaySearch::BatchPlays || m_sinceDelivery.elapsed() >= PlaySearch::BatchIntervalMs)
                flush();
        }
        m_batch.percent = (day - m_criteria.startDay + 1) / days * 100.0;
        if (m_sinceDelivery.elapsed() >= PlaySearch::BatchIntervalMs)
            flush();
        return !stopping();
    }

    void keep(const FoundPlay& play)
    {
        if (!m_layout) {
            m_batch.plays << play;
            return;
        }
        ++m_batch.counts[play.CartNumber];
        m_batch.records += m_layout(play);
        ++m_batch.recordCount;
    }

    void flush()
    {
        PlayBatch next;
        next.day = m_batch.day;
        next.percent = m_batch.percent;
        m_deliver(std::exchange(m_batch, std::move(next)));
        m_sinceDelivery.restart();
    }

    QSqlDatabase m_db;
    const PlaySearchCriteria m_criteria;
    const PlayRecordLayout m_layout;
    const std::atomic<bool>& m_stop;
    std::function<void(PlayBatch&&)> m_deliver;
    Outcome m_outcome;
    PlayBatch m_batch;
    QElapsedTimer m_sinceDelivery;
    // Carts met so far: handed over, not on the Reredurid, and read but not yet handed over.
    QSet<int> m_delivered;
    QSet<int> m_missing;
    QHash<int, PlayedCart> m_waiting;
};

Outcome searchPlays(const Source& source, const PlaySearchCriteria& criteria, PlayRecordLayout layout,
                    const std::atomic<bool>& stop, const std::function<void(PlayBatch&&)>& deliver)
{
    const bool server = source.file.isEmpty();
    if (!server && !QFileInfo(source.file).isFile())
        return {StationDatabaseError::NotFound, QStringLiteral("No Station Database found at '%1'").arg(source.file)};
    // The search only reads, beside the workstations that write.
    SuiteDatabase database(QStringLiteral("havrel-playsearch-%1").arg(g_connectionCounter.fetchAndAddRelaxed(1)));
    const bool opened = server ? database.openServer(source.connectString)
                               : database.openFile(source.file, SuiteDatabase::Access::ReadBesideWriters);
    if (!opened)
        return {StationDatabaseError::OpenFailed,
                QStringLiteral("The Station Database could not be opened: ") + database.errorText()};
    return PlayReader(database.db(), criteria, layout, stop, deliver).run();
}

QString describeCriteria(const PlaySearchCriteria& c)
{
    return QStringLiteral("carts %1 to %2, day %3 at %4 to day %5 at %6, location %7")
        .arg(c.firstCart)
        .arg(c.lastCart)
        .arg(c.startDay)
        .arg(c.startTime)
        .arg(c.endDay)
        .arg(c.endTime)
        .arg(c.computer);
}

}  // namespace

PlaySearch::PlaySearch(QObject* parent) : QObject(parent), m_workers(std::make_unique<SearchWorkers>(MaxBatchesInFlight))
{
}

PlaySearch::~PlaySearch() = default;

bool PlaySearch::setStation(const PlayoutInterface& playout)
{
    if (!playout.hasStationDatabase()) {
        m_lastError = QStringLiteral("No Station Database is open");
        return false;
    }
    const StationDatabase& database = playout.database();
    if (database.isServer())
        setStationServer(database.db().databaseName());
    else
        setStationFile(database.file());
    return true;
}

void PlaySearch::setStationFile(const QString& file)
{
    m_file = file;
    m_connectString.clear();
}

void PlaySearch::setStationServer(const QString& connectString)
{
    m_file.clear();
    m_connectString = connectString;
}

bool PlaySearch::start(const PlaySearchCriteria& criteria) { return startSearch(criteria, nullptr); }

bool PlaySearch::startCounting(const PlaySearchCriteria& criteria, PlayRecordLayout layout)
{
    return layout && startSearch(criteria, layout);
}

bool PlaySearch::startSearch(const PlaySearchCriteria& criteria, PlayRecordLayout layout)
{
    if (m_running)
        stop();
    if (m_file.isEmpty() && m_connectString.isEmpty()) {
        m_lastError = QStringLiteral("No Station Database was given to search");
        return false;
    }
    m_count = 0;
    m_lastError.clear();
    m_running = true;
    WriteDebugLine(QStringLiteral("Play search - searching: ") + describeCriteria(criteria));

    const Source source{m_file, m_connectString};
    // The worker reaches this object only through queued calls, which are dropped with it;
    // m_workers joins the thread before any of that happens.
    PlaySearch* self = this;
    m_workers->start([self, source, criteria, layout](const std::shared_ptr<SearchWorker>& worker, quint64 generation) {
        const Outcome outcome = searchPlays(source, criteria, layout, worker->stop, [&](PlayBatch&& batch) {
            worker->waitForRoom();
            QMetaObject::invokeMethod(
                self, [self, generation, worker, batch = std::move(batch)] { self->deliver(generation, batch, *worker); },
                Qt::QueuedConnection);
        });
        QMetaObject::invokeMethod(
            self,
            [self, generation, outcome] { self->end(generation, outcome.code, outcome.description, outcome.stopped); },
            Qt::QueuedConnection);
    });
    return true;
}

void PlaySearch::stop()
{
    if (!m_running)
        return;
    m_workers->stopCurrent();
    m_running = false;
    WriteDebugLine(QStringLiteral("Play search - stopped after %1 plays").arg(m_count));
    Q_EMIT stopped(m_count);
}

void PlaySearch::deliver(quint64 generation, const PlayBatch& batch, SearchWorker& worker)
{
    if (!m_workers->batchTaken(generation, worker) || !m_running)
        return;
    m_count += batch.keptPlays();
    Q_EMIT playsFound(batch);
}

void PlaySearch::end(quint64 generation, int code, const QString& description, bool wasStopped)
{
    if (!m_workers->ended(generation) || !m_running)
        return;
    m_running = false;
    if (code != 0) {
        m_lastError = description;
        brGeneral::setCurrentError(code, description);
        Q_EMIT failed(brGeneral::ErrorTextFromErr(kSearchProblem, code));
        return;
    }
    if (wasStopped) {
        WriteDebugLine(QStringLiteral("Play search - stopped after %1 plays").arg(m_count));
        Q_EMIT stopped(m_count);
        return;
    }
    WriteDebugLine(QStringLiteral("Play search - %1 plays found").arg(m_count));
    Q_EMIT finished(m_count);
}
