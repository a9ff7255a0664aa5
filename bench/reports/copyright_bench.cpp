// Copyright report benchmark: a collated year of the copyright report (the play search day by
// day on its worker, every play kept in the plays file, the plays counted per cart and the
// list filled on the main thread) against the bare SQL query giving the same counts and the
// same cart details, on the storage benchmark's station. The answers are compared first:
// every cart's count and details. Prints the ratio of the medians (aim: below 1.5) and the
// longest gap between the main thread's 5 ms ticks while the report runs (aim: below 50 ms).
//
//   copyright_bench STATION_FILE [REPETITIONS]

#include "reports/CopyrightReport.h"
#include "reports/CopyrightReportSettings.h"
#include "components/StationDatabase.h"

#include "../storage/BenchStation.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// One collated row: the cart, its plays and the details the list shows of it.
struct CountedCart {
    PlayedCart cart;
    int plays = 0;
    bool operator==(const CountedCart&) const = default;
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

CopyrightReportSettings yearSettings()
{
    CopyrightReportSettings settings;
    settings.startDay = BenchStation::kFirstDay;
    settings.startTime = 0.0;
    settings.endDay = BenchStation::kFirstDay + BenchStation::kDays - 1;
    settings.endTime = CopyrightReportSettings::EndOfDay;
    settings.collate = true;
    return settings;
}

// The report's rows, read after its run.
std::vector<CountedCart> rowsOf(CopyrightReport& report)
{
    const CopyrightReportModel& model = report.model();
    std::vector<CountedCart> rows;
    rows.reserve(size_t(model.rowCount()));
    for (int i = 0; i < model.rowCount(); ++i)
        rows.push_back({model.cartOf(i).value_or(PlayedCart{}), model.row(i).plays});
    return rows;
}

// One collated year through the report; answers its time in ms (negative on failure). 'gap'
// gets the longest gap between ticks of the main thread's 5 ms timer.
double runReport(const QString& file, std::vector<CountedCart>& rows, double& gap)
{
    CopyrightReport report;
    report.setStationFile(file);
    QEventLoop loop;
    QObject::connect(&report, &CopyrightReport::runningChanged, &loop, [&loop](bool running) {
        if (!running)
            loop.quit();
    });
    QElapsedTimer tick;
    QTimer ticker;
    gap = 0;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        gap = std::max(gap, double(tick.nsecsElapsed()) / 1e6);
        tick.restart();
    });
    ticker.start(5);
    QElapsedTimer timer;
    timer.start();
    tick.start();
    if (!report.run(yearSettings()))
        return -1;
    loop.exec();
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    ticker.stop();
    rows = rowsOf(report);
    report.close();
    return ms;
}

QString q(const QString& name) { return StationDatabase::quoted(name); }

// The reference: one statement counting the year's plays of every existing cart, with the
// same columns of each cart, in cart order.
QString bareSql()
{
    QStringList columns;
    for (const char* column : {"CartNumber", "Description", "DescriptionLine2", "ProductTitle", "MusicTitle",
                               "CopyrightCode", "Performer", "Composer", "Publisher", "RecordLabel", "RecordNumber",
                               "MusicDuration", "TotalDuration", "Length"})
        columns << "c." + q(QString::fromLatin1(column));
    return "SELECT " + columns.join(", ") + ", p.n FROM " + q("Carts") + " c JOIN (SELECT " + q("CartNumber") +
           ", COUNT(*) AS n FROM " + q("Plays") + " WHERE " + q("PlayDay") + " >= ? AND " + q("PlayDay") +
           " <= ? GROUP BY " + q("CartNumber") + ") p ON p." + q("CartNumber") + " = c." + q("CartNumber") +
           " ORDER BY c." + q("CartNumber");
}

double runBare(const QString& file, std::vector<CountedCart>& rows)
{
    rows.clear();
    QElapsedTimer timer;
    timer.start();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("copyright-bench-bare"));
        db.setDatabaseName(file);
        if (!db.open())
            return -1;
        QSqlQuery query(db);
        query.setForwardOnly(true);
        const CopyrightReportSettings year = yearSettings();
        if (!query.prepare(bareSql()))
            return -1;
        query.addBindValue(year.startDay);
        query.addBindValue(year.endDay);
        if (!query.exec())
            return -1;
        while (query.next()) {
            CountedCart row;
            int at = 0;
            row.cart.CartNumber = query.value(at++).toInt();
            for (QString* text : {&row.cart.Description, &row.cart.DescriptionLine2, &row.cart.ProductTitle,
                                  &row.cart.MusicTitle, &row.cart.CopyrightCode, &row.cart.Performer,
                                  &row.cart.Composer, &row.cart.Publisher, &row.cart.RecordLabel,
                                  &row.cart.RecordNumber, &row.cart.MusicDuration, &row.cart.TotalDuration})
                *text = query.value(at++).toString();
            row.cart.Length = query.isNull(at) ? -1.0f : query.value(at).toFloat();
            row.plays = query.value(++at).toInt();
            rows.push_back(std::move(row));
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("copyright-bench-bare"));
    return double(timer.nsecsElapsed()) / 1e6;
}

long long playsOf(const std::vector<CountedCart>& rows)
{
    long long total = 0;
    for (const CountedCart& row : rows)
        total += row.plays;
    return total;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "Usage: copyright_bench STATION_FILE [REPETITIONS]\n");
        return 2;
    }
    const QString file = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
    const int repetitions = argc > 2 ? std::max(1, atoi(argv[2])) : 3;
    std::vector<double> api, bare;
    double worstGap = 0;
    long long plays = 0;
    size_t carts = 0;
    for (int i = 0; i < repetitions; ++i) {
        std::vector<CountedCart> apiRows, bareRows;
        double gap = 0;
        api.push_back(runReport(file, apiRows, gap));
        bare.push_back(runBare(file, bareRows));
        worstGap = std::max(worstGap, gap);
        if (api.back() < 0 || bare.back() < 0 || apiRows != bareRows) {
            std::fprintf(stderr,
                         "copyright_bench: the report failed or disagrees with the bare query (%zu and %zu carts, "
                         "%lld and %lld plays)\n",
                         apiRows.size(), bareRows.size(), playsOf(apiRows), playsOf(bareRows));
            return 1;
        }
        plays = playsOf(apiRows);
        carts = apiRows.size();
        std::printf("run %d: report %.0f ms  bare %.0f ms  longest gap %.1f ms\n", i + 1, api.back(), bare.back(), gap);
        std::fflush(stdout);
    }
    const double ratio = median(api) / median(bare);
    std::printf("collated year, %lld plays of %zu carts: report %.0f ms  bare %.0f ms  ratio %.2f - %s\n", plays, carts,
                median(api), median(bare), ratio, ratio < 1.5 ? "within the aim (1.5)" : "ABOVE the aim (1.5)");
    std::printf("longest gap between the main thread's 5 ms ticks: %.1f ms - %s\n", worstGap,
                worstGap < 50 ? "within the aim (50 ms)" : "ABOVE the aim (50 ms)");
    return 0;
}
