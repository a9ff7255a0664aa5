// Match search benchmark: the import wizard's search of the Reredurid for 50 items (one pass
// over every cart on the cart search's worker, rows compared on the main thread) against the
// bare SQL query reading the same columns of every cart and comparing the same 50 items, on
// the station of bench/run-carts.sh. Prints the ratio of the medians (aim: below 1.5) and the
// longest gap between the main thread's 10 ms ticks during the search (aim: below 50 ms).
//
//   match_bench STATION_FILE [REPETITIONS]

#include "components/PlayoutInterface.h"
#include "components/PlayoutGeneral.h"
#include "components/PlayoutAudio.h"
#include "components/StationDatabase.h"
#include "import/ImportMatchSearch.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

QList<ImportMatchSearch::Item> items()
{
    QList<ImportMatchSearch::Item> list;
    const char* words[] = {"river", "night", "blue", "summer", "morning", "line", "song", "road", "light", "rain"};
    for (int i = 0; i < 50; ++i)
        list << ImportMatchSearch::Item{QString::fromLatin1(words[i % 10]) + (i >= 10 ? QString::number(i) : QString()),
                                        i % 3 == 0 ? QStringLiteral("Anna") : QString(), QString()};
    return list;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

// One match search; answers its time in ms and the number of matches; 'gap' gets the longest
// gap between ticks of the main thread's 10 ms timer.
double runSearch(const PlayoutGeneral& general, int cartCount, int& matches, double& gap)
{
    ImportMatchSearch search;
    matches = 0;
    QObject::connect(&search, &ImportMatchSearch::matchFound, [&matches](int, const QString&) { ++matches; });
    QEventLoop loop;
    QObject::connect(&search, &ImportMatchSearch::ended, &loop, &QEventLoop::quit);
    QElapsedTimer tick;
    QTimer ticker;
    gap = 0;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        gap = std::max(gap, double(tick.nsecsElapsed()) / 1e6);
        tick.restart();
    });
    ticker.start(10);
    QElapsedTimer timer;
    timer.start();
    tick.start();
    if (!search.start(general, items(), cartCount))
        return -1;
    loop.exec();
    return double(timer.nsecsElapsed()) / 1e6;
}

// The reference: the same columns of every cart, read and compared with the same items.
double runBare(const QString& file, int& matches)
{
    matches = 0;
    QElapsedTimer timer;
    timer.start();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("match-bench-bare"));
        db.setDatabaseName(file);
        if (!db.open())
            return -1;
        QSqlQuery query(db);
        query.setForwardOnly(true);
        if (!query.exec(QStringLiteral("SELECT \"CartNumber\", \"Description\", \"DescriptionLine2\", "
                                       "\"DescriptionLine3\", \"Length\" FROM \"Carts\" ORDER BY \"CartNumber\"")))
            return -1;
        const QList<ImportMatchSearch::Item> list = items();
        while (query.next()) {
            CartSearchRow row;
            row.CartNumber = query.value(0).toInt();
            row.Description = query.value(1).toString();
            row.DescriptionLine2 = query.value(2).toString();
            row.DescriptionLine3 = query.value(3).toString();
            row.Length = query.value(4).toFloat();
            if (row.Length < 0)
                continue;
            for (const ImportMatchSearch::Item& item : list)
                if (ImportMatchSearch::cartMatches(row, item))
                    ++matches;
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("match-bench-bare"));
    return double(timer.nsecsElapsed()) / 1e6;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "Usage: match_bench STATION_FILE [REPETITIONS]\n");
        return 2;
    }
    const QString file = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
    const int repetitions = argc > 2 ? std::max(1, atoi(argv[2])) : 5;
    auto playout = std::make_shared<PlayoutInterface>();
    if (playout->openStationFile(file, false) != 0) {
        std::fprintf(stderr, "match_bench: %s cannot be opened\n", argv[1]);
        return 1;
    }
    PlayoutGeneral general(playout);
    PlayoutAudio audio(playout);
    const int cartCount = int(audio.cartNumbers(CartRecord::MinCartNumber, CartRecord::MaxCartNumber).size());
    std::vector<double> api, bare;
    double worstGap = 0;
    for (int i = 0; i < repetitions; ++i) {
        int apiMatches = 0, bareMatches = 0;
        double gap = 0;
        api.push_back(runSearch(general, cartCount, apiMatches, gap));
        bare.push_back(runBare(file, bareMatches));
        worstGap = std::max(worstGap, gap);
        if (api.back() < 0 || bare.back() < 0 || apiMatches != bareMatches) {
            std::fprintf(stderr, "match_bench: the search failed or disagrees with the bare query (%d, %d matches)\n",
                         apiMatches, bareMatches);
            return 1;
        }
    }
    const double ratio = median(api) / median(bare);
    std::printf("match search of 50 items over %d carts: api %.1f ms  bare %.1f ms  ratio %.2f - %s\n", cartCount,
                median(api), median(bare), ratio, ratio < 1.5 ? "within the aim (1.5)" : "ABOVE the aim (1.5)");
    std::printf("longest gap between the main thread's 10 ms ticks: %.1f ms - %s\n", worstGap,
                worstGap < 50 ? "within the aim (50 ms)" : "ABOVE the aim (50 ms)");
    return 0;
}
