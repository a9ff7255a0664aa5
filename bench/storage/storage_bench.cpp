// Storage benchmark: three reads of the Station Database through the playout views
// against the same job done by bare SQL on a plain connection to the same file, timed by
// Google Benchmark in one run. Usage:
//
//   storage_bench [--benchmark_... flags] STATION_FILE
//
// STATION_FILE is made by make_station. Each operation has an "api" and a "bare"
// benchmark doing identical work per iteration (the same days, carts or numbers, in the
// same order); the bare statements are prepared once and executed with bound values, as a
// program talking to the file directly would. At the end the ratio api / bare of each
// operation is printed beside the aim (below 1.5). Before anything is timed the answers of
// both sides are compared, so a fast wrong answer cannot pass. Exits non-zero only when a
// check or a benchmark fails, never because of a ratio.
#include "BenchStation.h"

#include "components/CartRecord.h"
#include "components/DayNumber.h"
#include "components/PlayRecord.h"
#include "components/PlayoutInterface.h"
#include "components/PlayoutAudio.h"
#include "components/PlayoutLogging.h"
#include "components/StationDatabase.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using namespace BenchStation;

// Gives the bare side its own named Qt connection to the file, apart from the one the playout
// interface holds.
const QString kBareConnection = QStringLiteral("storage-bench-bare");

// The same quoting the station uses, so the bare statements address its tables and columns as the
// API's would.
QString q(const char* name) { return StationDatabase::quoted(QString::fromLatin1(name)); }

// ---------------------------------------------------------------- the inputs

// Eight days spread over the year.
std::vector<int> benchDays()
{
    std::vector<int> days;
    // Days 3, 50, 97 and on to 332 after the first play day (44930 to 45259), all inside the 365
    // filled days.
    for (int i = 0; i < 8; ++i)
        days.push_back(kFirstDay + 3 + i * 47);
    return days;
}

// 64 carts spread over the whole numbering, dense block and later blocks alike.
std::vector<int> benchCarts()
{
    std::vector<int> carts;
    // Stepping the 0-based index by 1,563 from 777 modulo 100,000 reaches both parts of the
    // numbering: i = 0 gives index 777, cart 778; i = 63 gives index 99,246, which falls in block
    // 39 and maps to 103,001 + 246 = 103,247.
    for (int i = 0; i < 64; ++i)
        carts.push_back(cartNumber(static_cast<int>((i * 1563LL + 777) % kCartCount)));
    return carts;
}

// Sixteen starting numbers: inside the dense block (long walks), inside later blocks
// (walks of up to 1,000) and free numbers (answered at once).
std::vector<int> benchFromNumbers()
{
    // The last row holds free numbers: 60,001 and 60,050 lie in the gap after the dense run,
    // blockStart(5) - 1 is the last gap number before block 5, and kLastCart + 1 lies past every
    // cart.
    return {30001,          50001,           59001,           59991,
            blockStart(0),  blockStart(3) + 500, blockStart(7) + 999, blockStart(12) + 250,
            blockStart(18) + 750, blockStart(25), blockStart(31) + 100, blockStart(39) + 900,
            kDenseCarts + 1, kDenseCarts + 50, blockStart(5) - 1, kLastCart + 1};
}

// The answer the layout gives for a start number.
int expectedFreeCart(int from)
{
    // Every number up to 60,000 is taken and the dense run ends there, so the answer is 60,001.
    // For later numbers the loop finds the gap or block holding it: from 60,101, the start of
    // block 0, the answer is 61,101; from 65,600, just before block 5, it is 65,600 itself.
    if (from <= kDenseCarts)
        return kDenseCarts + 1;
    for (int b = 0; b < kBlockCount; ++b) {
        if (from < blockStart(b))
            return from;
        if (from < blockStart(b) + kBlockCarts)
            return blockStart(b) + kBlockCarts;
    }
    // Past the last block no number is taken, so the number itself is free.
    return from;
}

// ---------------------------------------------------------------- the two sides

struct Station {
    // Shared because PlayoutAudio and PlayoutLogging are both built on this one interface; main
    // creates all three and resets them together at the end.
    std::shared_ptr<PlayoutInterface> playout;
    std::unique_ptr<PlayoutAudio> audio;
    std::unique_ptr<PlayoutLogging> logging;
};

Station g_station;

// Looks up the connection main opened without opening it again; every call gives a handle to that
// same connection.
QSqlDatabase bare() { return QSqlDatabase::database(kBareConnection, false); }

// Names the eleven columns in the order a PlayRecord is built from them and sorts by time, so the
// rows line up with the API's answer element by element in checkAnswers.
QString playsSql()
{
    return QStringLiteral("SELECT ") + q("CartNumber") + ", " + q("PlayDay") + ", " + q("PlayTime") + ", " +
           q("PlayedDuration") + ", " + q("ComputerNumber") + ", " + q("Flags") + ", " + q("UserName") + ", " +
           q("PlayReference") + ", " + q("LogReference") + ", " + q("Player") + ", " + q("Hardware") + " FROM " +
           q("Plays") + " WHERE " + q("PlayDay") + " = ? ORDER BY " + q("PlayTime");
}

// SELECT * so the bare side fetches every column of the cart's row.
QString cartSql() { return QStringLiteral("SELECT * FROM ") + q("Carts") + " WHERE " + q("CartNumber") + " = ?"; }

QString picturesSql()
{
    return QStringLiteral("SELECT ") + q("FileName") + " FROM " + q("CartPictures") + " WHERE " + q("CartNumber") +
           " = ? ORDER BY " + q("Position");
}

// The first free number from 'from' up to 'to' in one statement: 'from' itself when it
// holds no cart, else the number after the first cart whose follower is missing.
QString freeCartSql()
{
    // Four placeholders: the first two take 'from' (the test, and the answer when it is free), the
    // third and fourth bound the walk. From 60,101 the walk starts at that cart and stops at
    // 61,100, whose follower is missing, giving 61,101; with no gap below 'to' the result is NULL.
    const QString carts = q("Carts");
    const QString number = q("CartNumber");
    return QStringLiteral("SELECT CASE WHEN NOT EXISTS (SELECT 1 FROM ") + carts + " WHERE " + number +
           " = ?) THEN ? ELSE (SELECT c." + number + " + 1 FROM " + carts + " c WHERE c." + number + " >= ? AND c." +
           number + " < ? AND NOT EXISTS (SELECT 1 FROM " + carts + " d WHERE d." + number + " = c." + number +
           " + 1) ORDER BY c." + number + " LIMIT 1) END";
}

std::unique_ptr<QSqlQuery> prepared(const QString& sql)
{
    // Forward-only, so the driver need not keep rows already read for scrolling back.
    auto query = std::make_unique<QSqlQuery>(bare());
    query->setForwardOnly(true);
    if (!query->prepare(sql)) {
        std::fprintf(stderr, "storage_bench: '%s' could not be prepared: %s\n", sql.toLocal8Bit().constData(),
                     query->lastError().text().toLocal8Bit().constData());
        // A null statement makes Bare::prepare return false, and main stops before anything is
        // checked or timed.
        return nullptr;
    }
    return query;
}

// The bare reads, each on its statement prepared once.
struct Bare {
    std::unique_ptr<QSqlQuery> plays, cart, pictures, freeCart;

    bool prepare()
    {
        // All four are prepared before anything is timed, so the benchmark loops only bind values
        // and execute.
        plays = prepared(playsSql());
        cart = prepared(cartSql());
        pictures = prepared(picturesSql());
        freeCart = prepared(freeCartSql());
        return plays && cart && pictures && freeCart;
    }

    // Rows read, every column fetched; -1 on a failure.
    int playsOfDay(int day, std::vector<PlayRecord>* out = nullptr)
    {
        // Precondition: prepare succeeded; the same statement is reused on each call with a new
        // bound day.
        plays->bindValue(0, day);
        if (!plays->exec())
            return -1;
        int rows = 0;
        while (plays->next()) {
            // Each column is read into a QVariant that is kept from being optimised away, so the
            // bare side does the full fetch even when no records are wanted; PlayRecords are built
            // only for the check.
            QVariant values[11];
            for (int i = 0; i < 11; ++i)
                values[i] = plays->value(i);
            benchmark::DoNotOptimize(values);
            if (out)
                out->push_back(PlayRecord{values[0].toInt(), values[1].toInt(), values[2].toDouble(),
                                          values[3].toDouble(), values[4].toInt(), values[5].toInt(),
                                          values[6].toString(), values[7].toString(), values[8].toString(),
                                          values[9].toString(), values[10].toString()});
            ++rows;
        }
        // finish frees the result set, so the next exec of this statement starts clean.
        plays->finish();
        return rows;
    }

    // The cart's columns and pictures; false when it is missing or on a failure.
    bool readCart(int number, QSqlRecord* row = nullptr, QStringList* pictureList = nullptr)
    {
        cart->bindValue(0, number);
        if (!cart->exec() || !cart->next())
            return false;
        // Every column of the row is read, the counterpart of the full record the API side fills.
        const int columns = cart->record().count();
        for (int i = 0; i < columns; ++i) {
            QVariant value = cart->value(i);
            benchmark::DoNotOptimize(value);
        }
        if (row)
            *row = cart->record();
        // The cart statement is finished before the pictures are read, so only one of the two
        // holds a result at a time.
        cart->finish();
        pictures->bindValue(0, number);
        if (!pictures->exec())
            return false;
        while (pictures->next()) {
            QString file = pictures->value(0).toString();
            benchmark::DoNotOptimize(file);
            if (pictureList)
                *pictureList << file;
        }
        pictures->finish();
        return true;
    }

    std::optional<int> firstFreeCart(int from, int to)
    {
        // Binds 'from' to the first three placeholders and 'to' to the fourth, as freeCartSql lays
        // them out; a NULL answer, no gap below 'to', gives nullopt.
        freeCart->bindValue(0, from);
        freeCart->bindValue(1, from);
        freeCart->bindValue(2, from);
        freeCart->bindValue(3, to);
        if (!freeCart->exec() || !freeCart->next() || freeCart->isNull(0))
            return std::nullopt;
        const int answer = freeCart->value(0).toInt();
        freeCart->finish();
        return answer;
    }
};

Bare g_bare;

// ---------------------------------------------------------------- the check

bool check(bool ok, const QString& what)
{
    // Prints only on failure and passes the result through, so callers can collect many checks
    // with &=.
    if (!ok)
        std::fprintf(stderr, "storage_bench: check failed: %s\n", what.toLocal8Bit().constData());
    return ok;
}

// Both sides give the same answers (this also warms both connections' caches).
bool checkAnswers()
{
    // Combined with &= rather than && so every check runs and each disagreement is printed, not
    // just the first.
    bool ok = true;
    for (int day : benchDays()) {
        std::vector<PlayRecord> bareRows;
        g_bare.playsOfDay(day, &bareRows);
        const QList<PlayRecord> apiRows = g_station.logging->playsOfDay(day);
        // std::equal with four iterators also requires both lists to be the same length, and an
        // empty API answer fails, so a day without plays cannot pass as agreement.
        ok &= check(!apiRows.isEmpty() && std::equal(apiRows.begin(), apiRows.end(), bareRows.begin(), bareRows.end()),
                    QStringLiteral("the plays of day %1 (API %2, bare %3)").arg(day).arg(apiRows.size()).arg(bareRows.size()));
    }
    for (int number : benchCarts()) {
        QSqlRecord row;
        QStringList pictures;
        const bool found = g_bare.readCart(number, &row, &pictures);
        CartRecord record;
        const int code = g_station.audio->readCart(number, record);
        // The cart is compared by number, description and picture list, and the picture count is
        // also held against the layout: a cart numbered 30 must have exactly one picture.
        ok &= check(found && code == 0 && record.CartNumber == number &&
                        record.Description == row.value(QStringLiteral("Description")).toString() &&
                        record.Pictures == pictures && pictures.size() == pictureCount(number),
                    QStringLiteral("cart %1 (API code %2)").arg(number).arg(code));
    }
    for (int from : benchFromNumbers()) {
        const std::optional<int> api = g_station.audio->firstFreeCart(from, CartRecord::MaxCartNumber);
        const std::optional<int> direct = g_bare.firstFreeCart(from, CartRecord::MaxCartNumber);
        // Both answers must match each other and expectedFreeCart, so a query that is wrong the
        // same way on both sides still fails.
        ok &= check(api && direct && *api == *direct && *api == expectedFreeCart(from),
                    QStringLiteral("the first free cart from %1 (API %2, bare %3, expected %4)")
                        .arg(from)
                        .arg(api.value_or(-1))
                        .arg(direct.value_or(-1))
                        .arg(expectedFreeCart(from)));
    }
    return ok;
}

// ---------------------------------------------------------------- the benchmarks

void playsOfDayApi(benchmark::State& state)
{
    // Built before the timed loop so making the list is not measured; one iteration reads all
    // eight days.
    const std::vector<int> days = benchDays();
    for (auto _ : state) {
        for (int day : days) {
            QList<PlayRecord> plays = g_station.logging->playsOfDay(day);
            if (plays.isEmpty()) {
                // SkipWithError marks the run as failed and the loop must then be left at once;
                // the reporter later counts the run as an error.
                state.SkipWithError("no plays read");
                return;
            }
            benchmark::DoNotOptimize(plays);
        }
    }
    // Items are days read, so items per second is the rate of whole-day reads.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(days.size()));
}

void playsOfDayBare(benchmark::State& state)
{
    const std::vector<int> days = benchDays();
    for (auto _ : state) {
        for (int day : days) {
            // Zero rows counts as a failure, just as an empty list does on the API side.
            if (g_bare.playsOfDay(day) <= 0) {
                state.SkipWithError("no plays read");
                return;
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(days.size()));
}

void firstFreeCartApi(benchmark::State& state)
{
    const std::vector<int> froms = benchFromNumbers();
    for (auto _ : state) {
        for (int from : froms) {
            // Searches up to the highest cart number the record type allows, the same bound the
            // check used.
            std::optional<int> free = g_station.audio->firstFreeCart(from, CartRecord::MaxCartNumber);
            if (!free) {
                state.SkipWithError("no free cart found");
                return;
            }
            benchmark::DoNotOptimize(free);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(froms.size()));
}

void firstFreeCartBare(benchmark::State& state)
{
    const std::vector<int> froms = benchFromNumbers();
    for (auto _ : state) {
        for (int from : froms) {
            std::optional<int> free = g_bare.firstFreeCart(from, CartRecord::MaxCartNumber);
            if (!free) {
                state.SkipWithError("no free cart found");
                return;
            }
            benchmark::DoNotOptimize(free);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(froms.size()));
}

void cartReadApi(benchmark::State& state)
{
    const std::vector<int> carts = benchCarts();
    for (auto _ : state) {
        for (int number : carts) {
            // A fresh record for each read, so each read fills a record from empty.
            CartRecord record;
            if (g_station.audio->readCart(number, record) != 0) {
                state.SkipWithError("a cart could not be read");
                return;
            }
            benchmark::DoNotOptimize(record);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(carts.size()));
}

void cartReadBare(benchmark::State& state)
{
    const std::vector<int> carts = benchCarts();
    for (auto _ : state) {
        for (int number : carts) {
            // No row or picture list is kept here; only the fetch work inside readCart is timed.
            if (!g_bare.readCart(number)) {
                state.SkipWithError("a cart could not be read");
                return;
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(carts.size()));
}

// ---------------------------------------------------------------- the ratios

struct Operation {
    // The registered prefix: each operation is registered as name/api and name/bare, and
    // printRatios looks the times up under those same names.
    const char* name;
    const char* title;
    void (*api)(benchmark::State&);
    void (*bare)(benchmark::State&);
};

// The titles are printed left-aligned in 48 characters by printRatios; about 13,700 follows from
// 5,000,000 plays over 365 days.
const Operation kOperations[] = {
    {"PlaysOfDay", "plays of one day (8 days, ~13,700 plays each)", playsOfDayApi, playsOfDayBare},
    {"FirstFreeCart", "first empty cart from a number (16 numbers)", firstFreeCartApi, firstFreeCartBare},
    {"CartRead", "cart read with its pictures (64 carts)", cartReadApi, cartReadBare},
};

// Compared with the CPU-time ratio only; a ratio at or above it is labelled but never changes the
// exit status.
constexpr double kAim = 1.5;

// The console output, plus each benchmark's times kept for the ratios: the median of the
// repetitions when there are several, else the single run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    using ConsoleReporter::ConsoleReporter;

    // real and cpu collect one time per plain run; the median fields are set only when the library
    // reports a median aggregate, which happens when repetitions are asked for.
    struct Times {
        std::vector<double> real, cpu;
        std::optional<double> medianReal, medianCpu;
    };

    void ReportRuns(const std::vector<Run>& runs) override
    {
        // The console output is printed unchanged first, so this reporter only adds bookkeeping.
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // An errored run, such as one stopped by SkipWithError, makes main exit 1 and adds no
            // time.
            if (run.error_occurred) {
                failed = true;
                continue;
            }
            // Keyed by the registered benchmark name, e.g. "PlaysOfDay/api", so repetitions and
            // aggregates of one benchmark share an entry.
            Times& times = results[run.run_name.function_name];
            if (run.run_type == Run::RT_Iteration) {
                // The adjusted times are per iteration in the benchmark's unit, milliseconds as
                // registered in main.
                times.real.push_back(run.GetAdjustedRealTime());
                times.cpu.push_back(run.GetAdjustedCPUTime());
            } else if (run.aggregate_name == "median") {
                times.medianReal = run.GetAdjustedRealTime();
                times.medianCpu = run.GetAdjustedCPUTime();
            }
        }
    }

    // Takes the list by value so sorting leaves the stored list alone. An odd count takes the
    // middle: {3, 1, 2} gives 2; an even count averages the two middles: {4, 1, 3, 2} gives 2.5;
    // an empty list gives 0.
    static double median(std::vector<double> values)
    {
        if (values.empty())
            return 0.0;
        std::sort(values.begin(), values.end());
        const size_t n = values.size();
        return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
    }
    std::pair<double, double> time(const std::string& name)
    {
        // operator[] creates an empty entry for a name never reported, and its times then come out
        // as 0.
        const Times& t = results[name];
        // The library's median is used when present; otherwise the median of the plain runs, which
        // for a single run is that run's time.
        return {t.medianReal.value_or(median(t.real)), t.medianCpu.value_or(median(t.cpu))};
    }

    std::map<std::string, Times> results;
    bool failed = false;
};

void printRatios(RatioReporter& reporter)
{
    std::printf("\nRatios api / bare (medians; aim: below %.1f)\n", kAim);
    for (const Operation& op : kOperations) {
        const auto [apiReal, apiCpu] = reporter.time(std::string(op.name) + "/api");
        const auto [bareReal, bareCpu] = reporter.time(std::string(op.name) + "/bare");
        // A zero time, from a benchmark that never ran or was filtered out, is printed as not
        // measured instead of being divided by.
        if (apiCpu <= 0 || bareCpu <= 0) {
            std::printf("  %-48s not measured\n", op.title);
            continue;
        }
        // CPU time decides the verdict and wall-clock is shown beside it: e.g. 3.0 ms api over 2.5
        // ms bare gives 1.20, within the aim.
        const double ratio = apiCpu / bareCpu;
        std::printf("  %-48s api %9.3f ms  bare %9.3f ms  ratio %.2f (wall-clock %.2f) - %s\n", op.title, apiCpu,
                    bareCpu, ratio, apiReal / bareReal, ratio < kAim ? "within the aim" : "ABOVE the aim");
    }
}

int fail(const QString& text)
{
    std::fprintf(stderr, "storage_bench: %s\n", text.toLocal8Bit().constData());
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Takes out the --benchmark_ flags it knows and lowers argc, so what remains must be the
    // program's name and the station file.
    benchmark::Initialize(&argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "Usage: storage_bench [--benchmark_... flags] STATION_FILE\n");
        return 2;
    }
    const QString file = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
    if (!QFileInfo::exists(file))
        return fail(QStringLiteral("'%1' does not exist; make it with make_station").arg(file));

    g_station.playout = std::make_shared<PlayoutInterface>();
    // Opened without the create flag, so a file that is not a station fails here instead of being
    // made.
    if (g_station.playout->openStationFile(file, false) != 0)
        return fail(QStringLiteral("The station could not be opened: ") + g_station.playout->lastError());
    g_station.audio = std::make_unique<PlayoutAudio>(g_station.playout);
    g_station.logging = std::make_unique<PlayoutLogging>(g_station.playout);

    {
        // The block lets this local handle go before the connection is used by name through
        // bare().
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kBareConnection);
        db.setDatabaseName(file);
        // The same busy timeout as the station's own connection, so both sides wait alike when the
        // file is locked.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(StationDatabase::BusyTimeoutMs));
        if (!db.open())
            return fail(QStringLiteral("The bare connection could not be opened: ") + db.lastError().text());
    }
    if (!g_bare.prepare())
        return 1;
    // Runs before registration: on any disagreement no benchmark is registered or run.
    if (!checkAnswers())
        return fail(QStringLiteral("the API and the bare SQL disagree; nothing measured"));

    for (const Operation& op : kOperations) {
        // Each operation is registered as a pair, its api benchmark followed by its bare one,
        // under the names the reporter keys by.
        benchmark::RegisterBenchmark((std::string(op.name) + "/api").c_str(), op.api)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string(op.name) + "/bare").c_str(), op.bare)
            ->Unit(benchmark::kMillisecond);
    }
    // Coloured only on a terminal, like the library's own console output.
    RatioReporter reporter(isatty(fileno(stdout)) ? benchmark::ConsoleReporter::OO_ColorTabular
                                                  : benchmark::ConsoleReporter::OO_Tabular);
    // The reporter receives every result here, so the ratios can only be printed once all
    // benchmarks have run.
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    printRatios(reporter);

    std::fflush(stdout);
    // The connections go before Qt's own statics do.
    g_bare = Bare();
    // The prepared statements in g_bare were destroyed just before, because Qt reports a
    // connection still in use when queries on it remain at removal.
    QSqlDatabase::removeDatabase(kBareConnection);
    g_station = Station();
    // The exit status follows only errored runs, never the ratios.
    return reporter.failed ? 1 : 0;
}
