// Play logs benchmark. Usage:
//
//   playlogs_bench STATION_FILE WORK_DIR [REPETITIONS] [files|lists]
//
// The last argument runs only the files' or only the lists' part.
// 1. The play logs report's list (PlayLogsRun into PlayLogsModel: the play search on its
//    worker, the lines added on this thread as batches arrive) for a month and for the year
//    of the storage bench station, one line per play and collated, against the bare SQL
//    query that returns the same plays with the same cart columns (one statement a day on a
//    plain connection, every value read). Before timing, both sides must find the same
//    plays (per play: the same carts, days and times in order; collated: the same count for
//    every cart). While the list fills, a 5 ms timer on this thread records the longest gap
//    between its ticks. The memory the list holds per listed play is reported.
// 2. A year of reconciliation files (365 days) written by ReconciliationFiles::write against
//    a plain C loop writing the same bytes with snprintf and fwrite; the files of both must
//    be identical before anything is timed.
//
// Prints the median times and the ratios (aims: list below 1.5, files below 2, stall below
// 50 ms). Exits non-zero only when a check fails, never because of a figure.
#include "BenchStation.h"

#include "components/DayNumber.h"
#include "components/StationDatabase.h"
#include "core/CodePage.h"
#include "reports/AdvertLog_FN.h"
#include "reports/PlayLogsModel.h"
#include "reports/PlayLogsRun.h"
#include "reports/ReconciliationFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <map>
#include <vector>

namespace {

using namespace BenchStation;

QString q(const char* name) { return StationDatabase::quoted(QString::fromLatin1(name)); }

[[noreturn]] void die(const QString& why)
{
    std::fprintf(stderr, "playlogs_bench: %s\n", qPrintable(why));
    std::exit(1);
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

QString periodSettings(int firstDay, int days, bool collated)
{
    return QStringLiteral("PlayedStartD=\"%1\" PlayedStartT=\"0\" PlayedEndD=\"%2\" PlayedEndT=\"86399.99\"%3")
        .arg(firstDay)
        .arg(firstDay + days - 1)
        .arg(collated ? QStringLiteral(" Collate=\"1\"") : QString());
}

// ---------------------------------------------------------------- the list

struct ListRun {
    double ms = 0;
    double longestGapMs = 0;
    // The main thread's own CPU time in its busiest gap: a long gap with little of it was the
    // thread waiting for a core, not the list's work.
    double busiestGapCpuMs = 0;
};

double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

ListRun runList(const QString& station, PlayLogsModel& model, const QString& settings)
{
    PlayLogsRun run(model);
    run.setStationFile(station);
    bool ended = false;
    QObject::connect(&run, &PlayLogsRun::finished, [&] { ended = true; });
    QObject::connect(&run, &PlayLogsRun::failed, [&](const QString& why) { die("the run failed: " + why); });
    QElapsedTimer ticks;
    double longest = 0;
    double busiest = 0;
    double cpuAtTick = threadCpuMs();
    QTimer timer;
    timer.setInterval(5);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        longest = std::max(longest, double(ticks.nsecsElapsed()) / 1e6);
        const double cpu = threadCpuMs();
        busiest = std::max(busiest, cpu - cpuAtTick);
        cpuAtTick = cpu;
        ticks.restart();
    });
    QElapsedTimer clock;
    clock.start();
    ticks.start();
    timer.start();
    if (!run.start(settings))
        die("the run did not start: " + run.lastError());
    QEventLoop loop;
    QObject::connect(&run, &PlayLogsRun::finished, &loop, &QEventLoop::quit);
    if (!ended)
        loop.exec();
    return {double(clock.nsecsElapsed()) / 1e6, longest, busiest};
}

// What the bare query found: the plays in order, or the plays of each cart.
struct BareResult {
    std::vector<std::tuple<int, int, double>> plays;  // cart, day, time
    std::map<int, int> counts;
    double ms = 0;
};

BareResult runBare(const QString& station, int firstDay, int days, bool keep)
{
    QElapsedTimer clock;
    clock.start();
    BareResult result;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("playlogs-bare"));
        db.setDatabaseName(station);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (!db.open())
            die("the bare connection failed: " + db.lastError().text());
        QSqlQuery query(db);
        query.setForwardOnly(true);
        // The same plays and cart columns the list shows, one day at a time.
        const QString sql = QStringLiteral("SELECT p.") + q("CartNumber") + ", p." + q("PlayTime") + ", p." +
                            q("PlayedDuration") + ", p." + q("ComputerNumber") + ", p." + q("Flags") + ", p." +
                            q("UserName") + ", p." + q("PlayReference") + ", p." + q("LogReference") + ", p." +
                            q("Player") + ", p." + q("Hardware") + ", c." + q("Description") + ", c." +
                            q("DescriptionLine2") + ", c." + q("Length") + " FROM " + q("Plays") + " p JOIN " +
                            q("Carts") + " c ON c." + q("CartNumber") + " = p." + q("CartNumber") + " WHERE p." +
                            q("PlayDay") + " = ? ORDER BY p." + q("PlayTime") + ", p." + q("CartNumber");
        if (!query.prepare(sql))
            die("the bare statement failed: " + query.lastError().text());
        for (int day = firstDay; day < firstDay + days; ++day) {
            query.addBindValue(day);
            if (!query.exec())
                die("the bare query failed: " + query.lastError().text());
            while (query.next()) {
                const int cart = query.value(0).toInt();
                const double time = query.value(1).toDouble();
                for (int i = 2; i < 13; ++i)
                    (void)query.value(i);
                if (keep) {
                    result.plays.emplace_back(cart, day, time);
                    ++result.counts[cart];
                }
            }
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("playlogs-bare"));
    result.ms = double(clock.nsecsElapsed()) / 1e6;
    return result;
}

void checkSame(const PlayLogsModel& model, const BareResult& bare, bool collated, const QString& what)
{
    if (collated) {
        std::map<int, int> counts;
        for (int row = 0; row < model.rowCount(); ++row)
            counts[model.cartAt(row)] = model.countAt(row);
        if (counts != bare.counts)
            die(what + ": the collated list and the bare query count different plays");
        return;
    }
    if (std::size_t(model.rowCount()) != bare.plays.size())
        die(what + QStringLiteral(": %1 lines against %2 plays").arg(model.rowCount()).arg(bare.plays.size()));
    for (int row = 0; row < model.rowCount(); ++row) {
        const auto& [cart, day, time] = bare.plays[std::size_t(row)];
        // The list keeps times to the millisecond.
        const int seconds = int(std::min<long long>(std::llround(time * 1000.0), 86399999) / 1000);
        if (model.cartAt(row) != cart || model.dayAt(row) != day || model.secondsAt(row) != seconds)
            die(what + QStringLiteral(": line %1 differs from the bare query").arg(row));
    }
}

void benchList(const QString& station, const QString& label, int firstDay, int days, bool collated, int repetitions)
{
    const QString what = label + (collated ? " collated" : " per play");
    {
        PlayLogsModel model;
        runList(station, model, periodSettings(firstDay, days, collated));
        checkSame(model, runBare(station, firstDay, days, true), collated, what);
        if (!collated)
            std::printf("%-22s memory held by the list: %.1f bytes per listed play (%d plays)\n", qPrintable(what),
                        double(model.memoryUsed()) / model.rowCount(), model.rowCount());
    }
    std::vector<double> api, bare;
    double longestGap = 0;
    double busiestGap = 0;
    for (int i = 0; i < repetitions; ++i) {
        PlayLogsModel model;
        const ListRun run = runList(station, model, periodSettings(firstDay, days, collated));
        api.push_back(run.ms);
        longestGap = std::max(longestGap, run.longestGapMs);
        busiestGap = std::max(busiestGap, run.busiestGapCpuMs);
        bare.push_back(runBare(station, firstDay, days, false).ms);
    }
    std::printf("%-22s api %9.1f ms  bare %9.1f ms  ratio %.2f (aim below 1.5)  longest stall %.1f ms (aim below 50)"
                "  most main-thread CPU between two ticks %.1f ms\n",
                qPrintable(what), median(api), median(bare), median(api) / median(bare), longestGap, busiestGap);
}

// ---------------------------------------------------------------- the files

QList<AdvertLog_FN::ReconciliationLine> yearOfLines(int perDay)
{
    QList<AdvertLog_FN::ReconciliationLine> lines;
    lines.reserve(qsizetype(perDay) * kDays);
    for (int d = 0; d < kDays; ++d) {
        for (int i = 0; i < perDay; ++i) {
            const int seconds = int(qint64(i) * 86400 / perDay);
            lines << AdvertLog_FN::ReconciliationLine{
                kFirstDay + d,
                QStringLiteral("%1:%2:%3")
                    .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
                    .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
                    .arg(seconds % 60, 2, 10, QLatin1Char('0')),
                1 + (i * 7919) % 60000,
                QStringLiteral("Advert %1 for the spring sale").arg(i % 97),
                15.0 + (i % 50) * 0.7,
                QStringLiteral("P%1-%2").arg(d).arg(i)};
        }
    }
    return lines;
}

struct PlainLine {
    int day;
    char time[9];
    int cart;
    char description[31];  // already in the code page, at most 30 bytes
    double played;
    std::string reference;
};

// The reference: the same files by a plain loop over prepared lines.
void writePlain(const ReconciliationSettings& settings, const std::vector<PlainLine>& lines)
{
    const QByteArray code = CodePage::encode(settings.stationCode);
    std::FILE* file = nullptr;
    int day = -1;
    char buffer[256];
    for (const PlainLine& line : lines) {
        if (line.day != day) {
            if (file)
                std::fclose(file);
            day = line.day;
            file = std::fopen(qPrintable(AdvertLog_FN::filePath(settings, day)), "wb");
            if (!file)
                die("the plain loop could not create a file");
        }
        const int n = std::snprintf(buffer, sizeof buffer, "%-8s|%-4s|%8d|%-30s|%4ld|%s\r\n", line.time,
                                    code.constData(), line.cart, line.description, std::lround(line.played),
                                    line.reference.c_str());
        std::fwrite(buffer, 1, std::size_t(n), file);
    }
    if (file)
        std::fclose(file);
}

std::vector<PlainLine> plainLines(const QList<AdvertLog_FN::ReconciliationLine>& lines)
{
    std::vector<PlainLine> plain;
    plain.reserve(std::size_t(lines.size()));
    for (const auto& line : lines) {
        PlainLine p{line.day, {}, line.cart, {}, line.playedSeconds, CodePage::encode(line.reference).toStdString()};
        std::snprintf(p.time, sizeof p.time, "%s", qPrintable(line.time));
        std::snprintf(p.description, sizeof p.description, "%s", CodePage::encode(line.description).left(30).constData());
        plain.push_back(std::move(p));
    }
    return plain;
}

QByteArray folderBytes(const QString& folder)
{
    QByteArray all;
    for (const QString& name : QDir(folder).entryList(QDir::Files, QDir::Name)) {
        QFile file(folder + '/' + name);
        if (!file.open(QIODevice::ReadOnly))
            die("cannot read " + file.fileName());
        all += name.toLatin1() + '\n' + file.readAll();
    }
    return all;
}

void benchFiles(const QString& work, int perDay, int repetitions)
{
    const ReconciliationSettings api{work + "/rec-api", "HDR", "yyyyMMdd", "BNCH"};
    const ReconciliationSettings plain{work + "/rec-plain", "HDR", "yyyyMMdd", "BNCH"};
    QDir().mkpath(plain.folder);
    const QList<AdvertLog_FN::ReconciliationLine> lines = yearOfLines(perDay);
    const std::vector<PlainLine> prepared = plainLines(lines);
    if (ReconciliationFiles::write(api, lines).files.size() != kDays)
        die("the files were not all written");
    writePlain(plain, prepared);
    if (folderBytes(api.folder) != folderBytes(plain.folder))
        die("the reconciliation files differ from the plain loop's");
    // The layout alone, the lines of each day to its file's bytes, to tell it from the writes.
    QList<QList<AdvertLog_FN::ReconciliationLine>> days(kDays);
    for (const auto& line : lines)
        days[line.day - kFirstDay] << line;
    std::vector<double> apiMs, plainMs, layoutMs;
    for (int i = 0; i < repetitions; ++i) {
        QElapsedTimer clock;
        clock.start();
        qsizetype laidOut = 0;
        for (const auto& day : days)
            laidOut += AdvertLog_FN::fileBytes(api, day).size();
        layoutMs.push_back(double(clock.nsecsElapsed()) / 1e6);
        if (laidOut == 0)
            die("nothing was laid out");
        clock.restart();
        ReconciliationFiles::write(api, lines);
        apiMs.push_back(double(clock.nsecsElapsed()) / 1e6);
        clock.restart();
        writePlain(plain, prepared);
        plainMs.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    std::printf("%-22s api %9.1f ms  plain %7.1f ms  ratio %.2f (aim below 2); %d lines a day; the layout alone "
                "%.1f ms\n",
                "reconciliation, a year", median(apiMs), median(plainMs), median(apiMs) / median(plainMs), perDay,
                median(layoutMs));
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() < 2)
        die("usage: playlogs_bench STATION_FILE WORK_DIR [REPETITIONS] [files|lists]");
    const QString station = args[0];
    const QString work = args[1];
    const int repetitions = args.size() > 2 ? std::max(1, args[2].toInt()) : 3;
    if (!QFile::exists(station))
        die("no station at " + station + " (make it with bench/run-storage.sh or make_station)");
    QDir().mkpath(work);

    const QString only = args.value(3);
    if (only != QLatin1String("lists"))
        benchFiles(work, 2000, repetitions);
    if (only == QLatin1String("files"))
        return 0;
    const int month = kFirstDay + 31;  // February
    benchList(station, "a month", month, 28, false, repetitions);
    benchList(station, "a month", month, 28, true, repetitions);
    benchList(station, "a year", kFirstDay, kDays, false, repetitions);
    benchList(station, "a year", kFirstDay, kDays, true, repetitions);
    return 0;
}
