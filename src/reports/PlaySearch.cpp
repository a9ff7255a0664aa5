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

// A day's part of the period is half open: from its start up to, not including, its end.
const QString kDayWindow = QStringLiteral(" WHERE ") + q("PlayDay") + " = ? AND " + q("PlayTime") + " >= ? AND " +
                          q("PlayTime") + " < ? AND " + q("CartNumber") + " >= ? AND " + q("CartNumber") + " <= ?";

// The plays of one day in a time window and the cart range, by the PlaysByDay index.
const QString& dayPlaysSql()
{
    static const QString sql = QStringLiteral("SELECT ") + q("CartNumber") + ", " + q("PlayTime") + ", " +
                               q("PlayedDuration") + ", " + q("ComputerNumber") + ", " + q("Flags") + ", " +
                               q("UserName") + ", " + q("PlayReference") + ", " + q("LogReference") + ", " +
                               q("Player") + ", " + q("Hardware") + " FROM " + q("Plays") + kDayWindow +
                               " ORDER BY " + q("PlayTime") + ", " + q("CartNumber");
    return sql;
}

// How many plays of one day's window each cart has at a location, counted by the database
// by the same rules as atLocation() below; the computer is the last value bound.
QString dayCountsSql(int computer)
{
    QString location;
    if (computer != PlaySearchCriteria::AnyLocation)
        location = " AND " + q("ComputerNumber") + " = ?";
    if (computer == 0)
        location += " AND (" + q("Flags") + " & " + QString::number(PlayRecord::FlagComputerZero) + ") <> 0";
    return QStringLiteral("SELECT ") + q("CartNumber") + ", COUNT(*) FROM " + q("Plays") + kDayWindow + location +
           " GROUP BY " + q("CartNumber") + " ORDER BY " + q("CartNumber");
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

// Each existing cart in the range with its details and how many plays it has on the days
// between two days, whole days at any location. The database counts these by the PlaysByCart
// index alone, cart after cart, so a long period costs one pass over the index rather than a
// sort a day; a deleted cart's plays drop out in the join.
const QString& wholeDaysCountsSql()
{
    static const QString sql = []() -> QString {
        QStringList quoted;
        for (const QString& column : cartColumns())
            quoted << "c." + q(column);
        return QStringLiteral("SELECT ") + quoted.join(QStringLiteral(", ")) + ", p.n FROM " + q("Carts") +
               " c JOIN (SELECT " + q("CartNumber") + ", COUNT(*) AS n FROM " + q("Plays") + " WHERE " +
               q("PlayDay") + " >= ? AND " + q("PlayDay") + " <= ? AND " + q("CartNumber") + " >= ? AND " +
               q("CartNumber") + " <= ? GROUP BY " + q("CartNumber") + ") p ON p." + q("CartNumber") + " = c." +
               q("CartNumber") + " ORDER BY c." + q("CartNumber");
    }();
    return sql;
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

bool atLocation(const FoundPlay& play, int computer)
{
    if (computer == PlaySearchCriteria::AnyLocation)
        return true;
    if (play.ComputerNumber != computer)
        return false;
    return computer != 0 || (play.Flags & PlayRecord::FlagComputerZero) != 0;
}

// A day's plays of one cart counted by the database.
struct CartCount {
    int cart = 0;
    int plays = 0;
};

// The search over one open connection, on whatever thread runs it.
class PlayReader {
public:
    PlayReader(const QSqlDatabase& db, const PlaySearchCriteria& criteria, bool counting,
               const std::atomic<bool>& stop, std::function<void(PlayBatch&&)> deliver)
        : m_db(db), m_criteria(criteria), m_counting(counting), m_stop(stop), m_deliver(std::move(deliver))
    {
    }

    Outcome run()
    {
        m_sinceDelivery.start();
        if (m_counting && m_criteria.computer == PlaySearchCriteria::AnyLocation && m_criteria.dayCount() > 2)
            countEndsAndWholeDays();
        else
            walkDays();
        if (m_outcome.code != 0 || m_outcome.stopped)
            return m_outcome;
        m_batch.percent = 100.0;
        flush();
        return m_outcome;
    }

private:
    void walkDays()
    {
        for (int day = m_criteria.startDay; day <= m_criteria.endDay; ++day) {
            startDay(day, day);
            if (!(m_counting ? countDay(day) : searchDay(day)))
                return;
        }
    }

    // The period's first and last days are counted within their times, the whole days
    // between in one statement: a day at a time, each day's count would be a sort of its
    // plays handing back about as many rows, since a cart is seldom played twice a day.
    void countEndsAndWholeDays()
    {
        const int first = m_criteria.startDay;
        const int last = m_criteria.endDay;
        startDay(first, first);
        if (!countDay(first))
            return;
        startDay(first + 1, last - 1);
        flush();  // the status names the days being counted while the statement runs
        QList<CartCount> counts;
        if (!readWholeDaysCounts(first + 1, last - 1, counts) || !readNewCarts(cartsOf(counts)) ||
            !keepCounts(counts, 1.0, last - first - 1.0))
            return;
        startDay(last, last);
        countDay(last);
    }

    void startDay(int day, int throughDay)
    {
        m_batch.day = day;
        m_batch.throughDay = throughDay;
    }

    bool searchDay(int day)
    {
        QList<FoundPlay> plays;
        if (!readDay(day, plays))
            return false;
        QList<int> carts;
        carts.reserve(plays.size());
        for (const FoundPlay& play : std::as_const(plays))
            carts << play.CartNumber;
        return readNewCarts(carts) && keepPlays(day, plays);
    }

    bool countDay(int day)
    {
        QList<CartCount> counts;
        return readDayCounts(day, counts) && readNewCarts(cartsOf(counts)) &&
               keepCounts(counts, day - m_criteria.startDay, 1.0) && endDay(day);
    }

    static QList<int> cartsOf(const QList<CartCount>& counts)
    {
        QList<int> carts;
        carts.reserve(counts.size());
        for (const CartCount& count : counts)
            carts << count.cart;
        return carts;
    }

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

    // Binds the day, its time window and the cart range (kDayWindow's values).
    void bindDayWindow(QSqlQuery& query, int day) const
    {
        const double from = day == m_criteria.startDay ? m_criteria.startTime : 0.0;
        const double to = m_criteria.endBefore(day);
        for (const QVariant& value : {QVariant(day), QVariant(from), QVariant(to), QVariant(m_criteria.firstCart),
                                      QVariant(m_criteria.lastCart)})
            query.addBindValue(value);
    }

    bool readDay(int day, QList<FoundPlay>& plays)
    {
        QSqlQuery query(m_db);
        query.setForwardOnly(true);
        bool ok = query.prepare(dayPlaysSql());
        bindDayWindow(query, day);
        ok = ok && query.exec();
        while (ok && query.next()) {
            FoundPlay play;
            play.CartNumber = query.value(0).toInt();
            play.DayNumber = day;
            play.TimeOfDay = query.value(1).toDouble();
            play.PlayedDuration = query.value(2).toDouble();
            play.ComputerNumber = query.value(3).toInt();
            play.Flags = query.value(4).toInt();
            play.User = query.value(5).toString();
            play.PlayReference = query.value(6).toString();
            play.LogReference = query.value(7).toString();
            play.Player = query.value(8).toString();
            play.Hardware = query.value(9).toString();
            if (atLocation(play, m_criteria.computer))
                plays << play;
        }
        if (!ok || query.lastError().isValid())
            return fail(QStringLiteral("The plays could not be read: "), query.lastError());
        return true;
    }

    bool readDayCounts(int day, QList<CartCount>& counts)
    {
        QSqlQuery query(m_db);
        query.setForwardOnly(true);
        const bool prepared = query.prepare(dayCountsSql(m_criteria.computer));
        bindDayWindow(query, day);
        if (m_criteria.computer != PlaySearchCriteria::AnyLocation)
            query.addBindValue(m_criteria.computer);
        return readCounts(query, prepared, counts);
    }

    // The carts' details come with their counts: those not met before wait to be handed over.
    bool readWholeDaysCounts(int firstDay, int lastDay, QList<CartCount>& counts)
    {
        QSqlQuery query(m_db);
        query.setForwardOnly(true);
        const bool prepared = query.prepare(wholeDaysCountsSql());
        for (const int value : {firstDay, lastDay, m_criteria.firstCart, m_criteria.lastCart})
            query.addBindValue(value);
        const int countColumn = int(cartColumns().size());
        return readCounts(query, prepared, counts, [&](int cart) {
            if (!known(cart))
                m_waiting.insert(cart, cartFrom(query));
            return query.value(countColumn).toInt();
        });
    }

    // Reads rows of a cart number and its count, leaving early when the search is stopped.
    bool readCounts(QSqlQuery& query, bool prepared, QList<CartCount>& counts,
                    const std::function<int(int cart)>& countOf = {})
    {
        bool ok = prepared && query.exec();
        while (ok && !stopping() && query.next()) {
            const int cart = query.value(0).toInt();
            counts << CartCount{cart, countOf ? countOf(cart) : query.value(1).toInt()};
        }
        if (!ok || query.lastError().isValid())
            return fail(QStringLiteral("The plays could not be counted: "), query.lastError());
        return !stopping();
    }

    bool known(int cart) const
    {
        return m_delivered.contains(cart) || m_missing.contains(cart) || m_waiting.contains(cart);
    }

    // Reads the carts among these not met before in this search, in a few statements.
    bool readNewCarts(const QList<int>& carts)
    {
        QList<int> unknown;
        QSet<int> listed;
        for (const int cart : carts) {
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

    // False for a cart no longer on the Reredurid; a cart met for the first time has its
    // details handed over with the batch.
    bool takeCart(int cart)
    {
        if (m_missing.contains(cart))
            return false;
        if (const auto waiting = m_waiting.constFind(cart); waiting != m_waiting.cend()) {
            m_batch.carts << *waiting;
            m_waiting.erase(waiting);
            m_delivered.insert(cart);
        }
        return true;
    }

    // Hands the batch on when it is full or due, with the share of the period done: 'days'
    // days of it (a fraction counts part of a day).
    void progress(double days)
    {
        m_batch.percent = days / m_criteria.dayCount() * 100.0;
        if (m_batch.keptPlays() >= PlaySearch::BatchPlays || m_sinceDelivery.elapsed() >= PlaySearch::BatchIntervalMs)
            flush();
    }

    bool endDay(int day)
    {
        m_batch.percent = (day - m_criteria.startDay + 1) / double(m_criteria.dayCount()) * 100.0;
        if (m_sinceDelivery.elapsed() >= PlaySearch::BatchIntervalMs)
            flush();
        return !stopping();
    }

    bool keepPlays(int day, const QList<FoundPlay>& plays)
    {
        for (qsizetype i = 0; i < plays.size(); ++i) {
            if (stopping())
                return false;
            if (!takeCart(plays[i].CartNumber))
                continue;
            m_batch.plays << plays[i];
            progress(day - m_criteria.startDay + double(i) / double(plays.size()));
        }
        return endDay(day);
    }

    // Adds the counts of 'days' days of the period that begin 'daysBefore' days into it.
    bool keepCounts(const QList<CartCount>& counts, double daysBefore, double days)
    {
        for (qsizetype i = 0; i < counts.size(); ++i) {
            if (stopping())
                return false;
            if (!takeCart(counts[i].cart))
                continue;
            m_batch.counts[counts[i].cart] += counts[i].plays;
            m_batch.countedPlays += counts[i].plays;
            progress(daysBefore + days * double(i) / double(counts.size()));
        }
        return true;
    }

    void flush()
    {
        PlayBatch next;
        next.day = m_batch.day;
        next.throughDay = m_batch.throughDay;
        next.percent = m_batch.percent;
        m_deliver(std::exchange(m_batch, std::move(next)));
        m_sinceDelivery.restart();
    }

    QSqlDatabase m_db;
    const PlaySearchCriteria m_criteria;
    const bool m_counting;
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

Outcome searchPlays(const Source& source, const PlaySearchCriteria& criteria, bool counting,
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
    return PlayReader(database.db(), criteria, counting, stop, deliver).run();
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

bool PlaySearch::start(const PlaySearchCriteria& criteria) { return startSearch(criteria, false); }

bool PlaySearch::startCounting(const PlaySearchCriteria& criteria) { return startSearch(criteria, true); }

bool PlaySearch::startSearch(const PlaySearchCriteria& criteria, bool counting)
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
    m_workers->start([self, source, criteria, counting](const std::shared_ptr<SearchWorker>& worker, quint64 generation) {
        const Outcome outcome = searchPlays(source, criteria, counting, worker->stop, [&](PlayBatch&& batch) {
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
