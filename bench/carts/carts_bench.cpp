// Cart search benchmark: the Reredurid browser's search (CartSearch, on its worker thread,
// rows handed to the main thread's event loop in batches) against the bare SQL query over
// the same file, for the time to the first batch and to the complete result. Usage:
//
//   carts_bench [--benchmark_... flags] STATION_FILE
//
// STATION_FILE is made on first use (150,000 carts, rows only; a minute or less) and reused
// while it holds that layout. Both sides do identical work per iteration: open a connection
// to the file, run the statement with bound values, read every column of the rows they
// need; the answers are compared before anything is timed. While the complete searches run,
// a 5 ms timer on the main thread records the longest gap between its ticks (max_gap_ms): the
// aim is that delivering rows never holds the event loop for 50 ms. At the end the ratio
// api / bare of each operation is printed beside the aim (below 2). Exits non-zero only
// when a check or a benchmark fails, never because of a ratio.
#include "components/CartRecord.h"
#include "components/CartSearch.h"
#include "components/PlayoutInterface.h"
#include "components/PlayoutGeneral.h"
#include "components/StationDatabase.h"
#include "components/StationSchema.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <unistd.h>

namespace {

constexpr int kCartCount = 150000;
const QString kLayoutSetting = QStringLiteral("CartsBenchLayout");
const QString kLayoutVersion = QStringLiteral("1");
const QString kBareConnection = QStringLiteral("carts-bench-bare");
constexpr double kAim = 2.0;
constexpr int kTickMs = 5;

QString g_file;

QString q(const QString& name) { return StationDatabase::quoted(name); }

int fail(const QString& text)
{
    std::fprintf(stderr, "carts_bench: %s\n", text.toLocal8Bit().constData());
    return 1;
}

// ---------------------------------------------------------------- the station

const QStringList kWords{"Blue", "River", "Night", "Summer", "Glass", "Morning", "Echo", "Paper", "Gold", "Line",
                         "Signal", "Harbour", "Quiet", "Electric", "North", "Field"};
const QStringList kFirstNames{"Anna", "Ben", "Carla", "Dev", "Eli", "Femi", "Greta", "Hugo", "Ines", "Jon"};
const QStringList kSurnames{"Abbott", "Brook", "Castell", "Dunmore", "Everard", "Fallon", "Garside", "Holt"};

CartRecord makeCart(int number, std::mt19937& random)
{
    const auto pick = [&random](const QStringList& list) { return list[random() % list.size()]; };
    CartRecord cart;
    cart.CartNumber = number;
    cart.FileName = QStringLiteral("/srv/audio/%1.wav").arg(number);
    cart.Description = pick(kWords) + ' ' + pick(kWords) + ' ' + pick(kWords);
    cart.DescriptionLine[0] = pick(kFirstNames) + ' ' + pick(kSurnames);
    if (number % 3 == 0)
        cart.DescriptionLine[1] = QStringLiteral("Album ") + pick(kWords);
    cart.Category = QStringLiteral("Music");
    cart.ProductTitle = pick(kWords) + ' ' + pick(kWords);
    cart.MusicTitle = cart.Description;
    cart.RecordLabel = pick(kSurnames) + QStringLiteral(" Records");
    cart.RecordNumber = QStringLiteral("CAT%1").arg(number * 7 % 100000);
    cart.Composer = pick(kFirstNames) + ' ' + pick(kSurnames);
    cart.Performer = cart.DescriptionLine[0];
    cart.Publisher = pick(kSurnames) + QStringLiteral(" Music");
    cart.CopyrightCode = QStringLiteral("XX-A%1").arg(number, 8, 10, QLatin1Char('0'));
    cart.Length = 20.0f + float(random() % 3000) / 10.0f;
    cart.End = cart.Length;
    cart.IntroEnd = 5.0f;
    cart.Extro = cart.Length - 4.0f - float(random() % 300) / 10.0f;
    if (random() % 4 == 0)
        cart.LastPlayDate[0] = QDateTime(QDate(2023, 1, 1).addDays(int(random() % 365)), QTime(10, 0));
    return cart;
}

long long cartCount(const QSqlDatabase& db)
{
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("SELECT COUNT(*) FROM ") + q(QStringLiteral("Carts"))) || !query.next())
        return -1;
    return query.value(0).toLongLong();
}

// Makes the station unless the file already holds it; answers the station's playout.
std::shared_ptr<PlayoutInterface> openStation(const QString& file)
{
    const bool existed = QFileInfo::exists(file);
    auto playout = std::make_shared<PlayoutInterface>();
    if (playout->openStationFile(file, true) != 0) {
        fail(QStringLiteral("The station could not be opened: ") + playout->lastError());
        return nullptr;
    }
    PlayoutGeneral general(playout);
    QSqlDatabase db = playout->database().db();
    if (existed && general.setting(kLayoutSetting) == kLayoutVersion && cartCount(db) == kCartCount)
        return playout;

    std::fprintf(stderr, "carts_bench: making the station of %d carts in %s\n", kCartCount,
                 file.toLocal8Bit().constData());
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("DELETE FROM ") + q(QStringLiteral("Carts")))) {
        fail(query.lastError().text());
        return nullptr;
    }
    const StationSchema::Table& carts = StationSchema::table(QStringLiteral("Carts"));
    QStringList marks;
    for (qsizetype i = 0; i < carts.columns.size(); ++i)
        marks << QStringLiteral("?");
    if (!db.transaction()) {
        fail(db.lastError().text());
        return nullptr;
    }
    QSqlQuery insert(db);
    if (!insert.prepare(QStringLiteral("INSERT INTO ") + q(QStringLiteral("Carts")) + " (" +
                        StationSchema::columnList(carts) + ") VALUES (" + marks.join(QStringLiteral(", ")) + ')')) {
        fail(insert.lastError().text());
        return nullptr;
    }
    std::mt19937 random(20240601);
    for (int n = 1; n <= kCartCount; ++n) {
        // The columns hold empty text, never NULL.
        const QVariantList values = StationSchema::cartValues(makeCart(n, random));
        for (int i = 0; i < values.size(); ++i) {
            const bool nullText = values[i].metaType().id() == QMetaType::QString && values[i].toString().isNull();
            insert.bindValue(i, nullText ? QVariant(QStringLiteral("")) : values[i]);
        }
        if (!insert.exec()) {
            fail(insert.lastError().text());
            return nullptr;
        }
    }
    insert.finish();
    if (!db.commit()) {
        fail(db.lastError().text());
        return nullptr;
    }
    if (general.setSetting(kLayoutSetting, kLayoutVersion) != 0) {
        fail(playout->lastError());
        return nullptr;
    }
    return playout;
}

// ---------------------------------------------------------------- the operations

struct Operation {
    const char* name;
    const char* title;
    QString words;  // empty: every cart
};

const Operation kOperations[] = {
    {"Words", "two common words (about 7% of the carts)", QStringLiteral("river night")},
    {"Everything", "every cart (150,000 rows)", QString()},
};

const QStringList kRowColumns{"CartNumber", "Description", "DescriptionLine2", "DescriptionLine3",
                              "Length",     "IntroEnd",    "Extro",            "End",
                              "CopyrightCode", "Category", "LastPlayDate1",    "FileName"};
const QStringList kTextColumns{"Description", "DescriptionLine2", "DescriptionLine3", "Performer",
                               "MusicTitle",  "Composer",         "ProductTitle",     "RecordLabel",
                               "RecordNumber", "Publisher",       "CopyrightCode",    "RightsManagementRef"};

// The bare query: the statement a program would write for the same question.
struct BareQuery {
    QString sql;
    QVariantList values;
};

BareQuery bareQuery(const QString& text)
{
    BareQuery bare;
    QStringList columns;
    for (const QString& c : kRowColumns)
        columns << q(c);
    bare.sql = QStringLiteral("SELECT ") + columns.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") +
               q(QStringLiteral("Carts"));
    QStringList conditions;
    for (const QString& word : text.split(u' ', Qt::SkipEmptyParts)) {
        QStringList any;
        for (const QString& c : kTextColumns) {
            any << q(c) + QStringLiteral(" LIKE ? ESCAPE '\\'");
            bare.values << QString(u'%' + word + u'%');
        }
        conditions << u'(' + any.join(QStringLiteral(" OR ")) + u')';
    }
    if (!conditions.isEmpty())
        bare.sql += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    bare.sql += QStringLiteral(" ORDER BY ") + q(QStringLiteral("CartNumber"));
    return bare;
}

// Runs the bare query on a connection of its own, reading every column of up to 'limit'
// rows (0: all); answers the cart numbers when asked.
int runBare(const QString& text, int limit, QList<int>* numbers = nullptr)
{
    int rows = 0;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kBareConnection);
        db.setDatabaseName(g_file);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(StationDatabase::BusyTimeoutMs));
        if (!db.open())
            return -1;
        QSqlQuery query(db);
        query.setForwardOnly(true);
        const BareQuery bare = bareQuery(text);
        if (!query.prepare(bare.sql))
            return -1;
        for (const QVariant& value : bare.values)
            query.addBindValue(value);
        if (!query.exec())
            return -1;
        while ((limit == 0 || rows < limit) && query.next()) {
            for (int i = 0; i < kRowColumns.size(); ++i)
                benchmark::DoNotOptimize(query.value(i));
            if (numbers)
                *numbers << query.value(0).toInt();
            ++rows;
        }
        query.finish();
    }
    QSqlDatabase::removeDatabase(kBareConnection);
    return rows;
}

struct ApiRun {
    bool ok = false;
    double firstBatchMs = 0;
    double completeMs = 0;
    double maxGapMs = 0;
    // The batches as they came: a model keeps them shared, without copying a row.
    QList<QList<CartSearchRow>> batches;
    qsizetype rows = 0;
    int cart(qsizetype at) const
    {
        for (const QList<CartSearchRow>& batch : batches) {
            if (at < batch.size())
                return batch[at].CartNumber;
            at -= batch.size();
        }
        return 0;
    }
};

// One search through 'search', the rows kept on the main thread as a list view's model
// would keep them. With 'firstOnly' it stops at the first batch.
ApiRun runApi(CartSearch& search, const QString& text, bool firstOnly)
{
    ApiRun run;
    CartSearchCriteria criteria;
    criteria.setText(text);
    QEventLoop loop;
    QElapsedTimer clock;
    QElapsedTimer sinceTick;
    QTimer ticker;
    ticker.setInterval(kTickMs);
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        run.maxGapMs = std::max(run.maxGapMs, sinceTick.nsecsElapsed() / 1e6);
        sinceTick.restart();
    });
    QObject::connect(&search, &CartSearch::rowsFound, [&](const QList<CartSearchRow>& rows) {
        if (run.batches.isEmpty())
            run.firstBatchMs = clock.nsecsElapsed() / 1e6;
        run.batches << rows;
        run.rows += rows.size();
        if (firstOnly)
            loop.quit();
    });
    QObject::connect(&search, &CartSearch::finished, [&] {
        run.completeMs = clock.nsecsElapsed() / 1e6;
        run.ok = true;
        loop.quit();
    });
    QObject::connect(&search, &CartSearch::failed, [&] { loop.quit(); });
    if (!firstOnly) {
        ticker.start();
        sinceTick.start();
    }
    clock.start();
    if (!search.start(criteria))
        return run;
    loop.exec();
    // The gap up to the end counts too.
    if (!firstOnly)
        run.maxGapMs = std::max(run.maxGapMs, sinceTick.nsecsElapsed() / 1e6);
    if (firstOnly) {
        run.ok = run.rows > 0;
        search.stop();
    }
    return run;
}

double g_largestGapMs = 0;

// A browser just opened: a new CartSearch for each search.
void apiFirst(benchmark::State& state, const Operation* op)
{
    for (auto _ : state) {
        CartSearch search;
        search.setStationFile(g_file);
        const ApiRun run = runApi(search, op->words, true);
        if (!run.ok) {
            state.SkipWithError("the search failed");
            return;
        }
        state.SetIterationTime(run.firstBatchMs / 1000.0);
    }
}

// One CartSearch for every search, as the browser keeps one; the rows of one search are
// dropped before the next starts, as the browser's list is cleared.
void apiAll(benchmark::State& state, const Operation* op)
{
    CartSearch search;
    search.setStationFile(g_file);
    double maxGap = 0;
    for (auto _ : state) {
        const ApiRun run = runApi(search, op->words, false);
        if (!run.ok) {
            state.SkipWithError("the search failed");
            return;
        }
        state.SetIterationTime(run.completeMs / 1000.0);
        maxGap = std::max(maxGap, run.maxGapMs);
    }
    state.counters["max_gap_ms"] = maxGap;
    g_largestGapMs = std::max(g_largestGapMs, maxGap);
}

// The same search on the calling thread (as havrel carts runs it): the cost of making the
// rows, without the hand-over between threads.
void runAll(benchmark::State& state, const Operation* op)
{
    CartSearch search;
    search.setStationFile(g_file);
    CartSearchCriteria criteria;
    criteria.setText(op->words);
    for (auto _ : state) {
        qsizetype rows = 0;
        if (search.run(criteria, [&rows](const QList<CartSearchRow>& batch) {
                rows += batch.size();
                return true;
            }) != 0) {
            state.SkipWithError("the search failed");
            return;
        }
        benchmark::DoNotOptimize(rows);
    }
}

void bareFirst(benchmark::State& state, const Operation* op)
{
    for (auto _ : state) {
        if (runBare(op->words, CartSearch::FirstBatchRows) < 0) {
            state.SkipWithError("the bare query failed");
            return;
        }
    }
}

void bareAll(benchmark::State& state, const Operation* op)
{
    for (auto _ : state) {
        if (runBare(op->words, 0) < 0) {
            state.SkipWithError("the bare query failed");
            return;
        }
    }
}

// Both sides must find the same carts before their times mean anything.
bool checkAnswers()
{
    for (const Operation& op : kOperations) {
        QList<int> bare;
        if (runBare(op.words, 0, &bare) <= 0)
            return false;
        CartSearch search;
        search.setStationFile(g_file);
        const ApiRun api = runApi(search, op.words, false);
        if (!api.ok || api.rows != bare.size())
            return false;
        for (qsizetype i = 0; i < bare.size(); ++i)
            if (api.cart(i) != bare[i])
                return false;
        std::printf("%s: %lld carts found by both\n", op.name, static_cast<long long>(bare.size()));
    }
    return true;
}

// ---------------------------------------------------------------- the ratios

class RatioReporter : public benchmark::ConsoleReporter {
public:
    using ConsoleReporter::ConsoleReporter;

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred) {
                failed = true;
                continue;
            }
            auto& times = results[run.run_name.function_name];
            if (run.run_type == Run::RT_Iteration)
                times.all.push_back(run.GetAdjustedRealTime());
            else if (run.aggregate_name == "median")
                times.median = run.GetAdjustedRealTime();
        }
    }

    double time(const std::string& name)
    {
        auto& t = results[name];
        if (t.median)
            return *t.median;
        std::vector<double> values = t.all;
        if (values.empty())
            return 0.0;
        std::sort(values.begin(), values.end());
        const size_t n = values.size();
        return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
    }

    struct Times {
        std::vector<double> all;
        std::optional<double> median;
    };
    std::map<std::string, Times> results;
    bool failed = false;
};

void printRatios(RatioReporter& reporter)
{
    std::printf("\nRatios api / bare (medians of the wall-clock times; aim: below %.1f)\n", kAim);
    for (const Operation& op : kOperations) {
        for (const char* part : {"first", "all"}) {
            const double api = reporter.time(std::string(op.name) + "/" + part + "/api");
            const double bare = reporter.time(std::string(op.name) + "/" + part + "/bare");
            if (api <= 0 || bare <= 0) {
                std::printf("  %-12s %-6s not measured\n", op.name, part);
                continue;
            }
            std::printf("  %-44s %-14s api %9.3f ms  bare %9.3f ms  ratio %.2f - %s\n", op.title,
                        std::string(part) == "first" ? "first batch" : "complete", api, bare, api / bare,
                        api / bare < kAim ? "within the aim" : "ABOVE the aim");
        }
    }
    std::printf("Longest gap between the main thread's %d ms ticks during a complete search: %.1f ms - %s\n", kTickMs,
                g_largestGapMs, g_largestGapMs < 50.0 ? "within the aim (50 ms)" : "ABOVE the aim (50 ms)");
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "Usage: carts_bench [--benchmark_... flags] STATION_FILE\n");
        return 2;
    }
    g_file = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
    {
        // The station is made (or checked) and closed again: the searches open their own.
        std::shared_ptr<PlayoutInterface> playout = openStation(g_file);
        if (!playout)
            return 1;
    }
    if (!checkAnswers())
        return fail(QStringLiteral("the search and the bare SQL disagree; nothing measured"));

    for (const Operation& op : kOperations) {
        const std::string name(op.name);
        benchmark::RegisterBenchmark((name + "/first/api").c_str(), apiFirst, &op)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime();
        benchmark::RegisterBenchmark((name + "/first/bare").c_str(), bareFirst, &op)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark((name + "/all/api").c_str(), apiAll, &op)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime();
        benchmark::RegisterBenchmark((name + "/all/bare").c_str(), bareAll, &op)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark((name + "/all/run").c_str(), runAll, &op)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
    RatioReporter reporter(isatty(fileno(stdout)) ? benchmark::ConsoleReporter::OO_ColorTabular
                                                  : benchmark::ConsoleReporter::OO_Tabular);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    printRatios(reporter);
    std::fflush(stdout);
    return reporter.failed ? 1 : 0;
}
