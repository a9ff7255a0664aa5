/*
 * Checks how PlayLogsChartData turns the plays that a PlayLogsModel receives into chart bars. A
 * list of single plays gives plays per day, or per hour for a single day, stacked by location; a
 * collated list gives its most played carts. The chart is built on the fixture's model and follows
 * it as it changes. Each test therefore drives only the model (reset, addPlays, sort, settle) and
 * the chart's period, then reads counts, labels and the list rows behind a bar. Signal counters
 * check which change a batch reports: changed cells, a new location, a full rebuild or a new top
 * list.
 */
#include "reports/PlayLogsChartData.h"
#include "reports/PlayLogsModel.h"
#include "support/TestEnvironment.h"


#include <algorithm>

namespace {

using Cell = PlayLogsChartData::Cell;
using CartBar = PlayLogsChartData::CartBar;

constexpr int kDay = 46083;  // Monday 2 March 2026

// Every play lasts 30 s. The computer number is the location that the play's bar stacks under.
FoundPlay playOf(int cart, int day, double time, int computer)
{
    FoundPlay play;
    play.CartNumber = cart;
    play.DayNumber = day;
    play.TimeOfDay = time;
    play.PlayedDuration = 30.0;
    play.ComputerNumber = computer;
    return play;
}

// A batch as the play search hands it over, with the details of every cart in it.
PlayBatch batchOf(const QList<FoundPlay>& plays)
{
    PlayBatch batch;
    batch.plays = plays;
    QList<int> carts;
    for (const FoundPlay& play : plays) {
        // A cart's details are added once, at its first play, however many plays it has.
        if (!carts.contains(play.CartNumber)) {
            carts << play.CartNumber;
            batch.carts << PlayedCart{play.CartNumber, QStringLiteral("Cart %1").arg(play.CartNumber)};
        }
    }
    return batch;
}

class PlayLogsChartDataTest : public HavrelTest {
protected:
    PlayLogsModel model;
    // The chart takes the model when it is constructed, so it must be declared after the model.
    PlayLogsChartData chart{model};

    // The plays counted in each day or hour of a location, bar by bar.
    QList<int> bars(int location) const
    {
        // Reads bucket by bucket, so the list has one count for each day or hour of the period.
        QList<int> counts;
        for (int bucket = 0; bucket < chart.bucketCount(); ++bucket)
            counts << chart.plays(location, bucket);
        return counts;
    }
};

}  // namespace

TEST_F(PlayLogsChartDataTest, PlaysAreCountedPerDayStackedByLocationAndEachBatchChangesOnlyItsBars)
{
    // reset(false) starts a list of single plays. The period of three days gives one bar per day.
    model.reset(false);
    chart.setPeriod(kDay, kDay + 2);
    ASSERT_EQ(chart.kind(), PlayLogsChartData::Kind::PlaysPerDay);
    ASSERT_EQ(chart.bucketCount(), 3);
    EXPECT_EQ(chart.bucketLabel(0), QLocale().toString(QDate(2026, 3, 2), QStringLiteral("d MMM")));
    EXPECT_EQ(chart.bucketLabel(2), QLocale().toString(QDate(2026, 3, 4), QStringLiteral("d MMM")));

    QList<int> added;
    QList<QList<Cell>> changed;
    int rebuilt = 0;
    QObject::connect(&chart, &PlayLogsChartData::locationAdded, [&](int location) { added << location; });
    QObject::connect(&chart, &PlayLogsChartData::cellsChanged, [&](const QList<Cell>& cells) { changed << cells; });
    QObject::connect(&chart, &PlayLogsChartData::rebuilt, [&] { ++rebuilt; });
    // Location indices follow first appearance: computer 2 is index 0 and computer 5 is index 1.
    // Each is announced once through locationAdded.
    model.addPlays(batchOf({playOf(10, kDay, 100, 2), playOf(11, kDay, 200, 5), playOf(10, kDay + 1, 300, 2)}));
    EXPECT_EQ(chart.locations(), (QList<int>{2, 5})) << "locations stack in the order first met";
    EXPECT_EQ(bars(0), (QList<int>{1, 1, 0}));
    EXPECT_EQ(bars(1), (QList<int>{1, 0, 0}));
    EXPECT_EQ(added, (QList<int>{0, 1}));

    changed.clear();
    // Two plays of computer 5 on the third day and one of computer 2 on the first day. Cell {1, 2}
    // goes from 0 to 2 and cell {0, 0} from 1 to 2. Both arrive in a single cellsChanged, in the
    // order the batch meets them.
    model.addPlays(batchOf({playOf(12, kDay + 2, 10, 5), playOf(12, kDay + 2, 20, 5), playOf(10, kDay, 30, 2)}));
    EXPECT_EQ(bars(0), (QList<int>{2, 1, 0}));
    EXPECT_EQ(bars(1), (QList<int>{1, 0, 2}));
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed.first(), (QList<Cell>{{1, 2}, {0, 0}})) << "only the bars the batch counts in change, each once";
    EXPECT_EQ(added.size(), 2) << "no new location";
    EXPECT_EQ(rebuilt, 0) << "a batch never lays the chart out again";
    // The highest bar is the tallest stack: the first day holds 2 + 1 = 3 plays.
    EXPECT_EQ(chart.highestBar(), 3);

    // Resetting empties the bars and the locations.
    model.reset(false);
    EXPECT_EQ(bars(0), (QList<int>{0, 0, 0}));
    EXPECT_TRUE(chart.locations().isEmpty());
    EXPECT_EQ(chart.bucketCount(), 3) << "a new run keeps the period until it is given another";
}

TEST_F(PlayLogsChartDataTest, AListOfOneDayIsCountedPerHour)
{
    model.reset(false);
    // A period of a single day switches the chart to 24 hourly bars, labelled 00 to 23.
    chart.setPeriod(kDay, kDay);
    ASSERT_EQ(chart.kind(), PlayLogsChartData::Kind::PlaysPerHour);
    ASSERT_EQ(chart.bucketCount(), 24);
    EXPECT_EQ(chart.bucketLabel(0), "00");
    EXPECT_EQ(chart.bucketLabel(23), "23");

    const struct {
        double time;
        int hour;
    } cases[] = {{0.0, 0}, {3599.4, 0}, {3600.0, 1}, {12 * 3600 + 59 * 60 + 59, 12}, {86399.99, 23}};
    for (const auto& c : cases) {
        const int before = chart.plays(0, c.hour);
        model.addPlays(batchOf({playOf(10, kDay, c.time, 1)}));
        EXPECT_EQ(chart.plays(0, c.hour), before + 1) << c.time;
    }
    int total = 0;
    for (int hour = 0; hour < 24; ++hour)
        total += chart.plays(0, hour);
    // The five plays land in the bars with none counted twice or lost.
    EXPECT_EQ(total, int(std::size(cases)));
}

TEST_F(PlayLogsChartDataTest, ABarsRowsAreTheListsRowsAsTheListIsSortedNow)
{
    model.reset(false);
    chart.setPeriod(kDay, kDay + 1);
    // Rows 0 and 2 are computer 1's plays on the first day, row 3 is its play on the second day,
    // and row 1 is computer 2's play.
    model.addPlays(batchOf({playOf(30, kDay, 100, 1), playOf(10, kDay, 200, 2), playOf(20, kDay, 300, 1),
                            playOf(40, kDay + 1, 400, 1)}));
    const int first = chart.locations().indexOf(1);
    EXPECT_EQ(chart.rowsOf(first, 0), (QList<int>{0, 2}));
    EXPECT_EQ(chart.rowsOf(first, 1), (QList<int>{3}));
    EXPECT_EQ(chart.rowsOf(chart.locations().indexOf(2), 1), QList<int>{});

    // After sorting, rows follow the new order: carts 30 and 20 now sit at rows 1 and 2, and
    // rowsOf must give those rows.
    model.sort(PlayLogsColumn::Cart, Qt::DescendingOrder);  // 40, 30, 20, 10
    const QList<int> rows = chart.rowsOf(first, 0);
    QList<int> carts;
    for (int row : rows)
        carts << model.cartAt(row);
    EXPECT_EQ(carts, (QList<int>{30, 20}));
    // A location below 0, a bucket past the two days and a location past those met all give no
    // rows.
    for (const auto& outside : {std::pair{-1, 0}, std::pair{first, 5}, std::pair{7, 0}})
        EXPECT_TRUE(chart.rowsOf(outside.first, outside.second).isEmpty());
}

TEST_F(PlayLogsChartDataTest, PlaysBeyondThePeriodWidenTheDaysAndEveryLineIsCountedAgain)
{
    model.reset(false);
    // Without setPeriod the chart spans the days found so far, here one day, so it counts per
    // hour.
    model.addPlays(batchOf({playOf(10, kDay + 1, 100, 1)}));
    EXPECT_EQ(chart.kind(), PlayLogsChartData::Kind::PlaysPerHour) << "without a period, the days found so far";
    int rebuilt = 0;
    QObject::connect(&chart, &PlayLogsChartData::rebuilt, [&] { ++rebuilt; });
    // A play two days later and one a day earlier widen the span to four days. The chart switches
    // to per day, is rebuilt once, and counts every line again starting from kDay.
    model.addPlays(batchOf({playOf(10, kDay + 3, 100, 1), playOf(11, kDay, 100, 4)}));
    EXPECT_EQ(rebuilt, 1);
    EXPECT_EQ(chart.kind(), PlayLogsChartData::Kind::PlaysPerDay);
    EXPECT_EQ(chart.firstDay(), kDay);
    EXPECT_EQ(bars(chart.locations().indexOf(1)), (QList<int>{0, 1, 0, 1}));
    EXPECT_EQ(bars(chart.locations().indexOf(4)), (QList<int>{1, 0, 0, 0}));
}

TEST_F(PlayLogsChartDataTest, ACollatedListShowsItsMostPlayedCartsAsTheyChange)
{
    // reset(true) starts a collated list, which the chart shows as its most played carts.
    model.reset(true);
    ASSERT_EQ(chart.kind(), PlayLogsChartData::Kind::MostPlayedCarts);
    // Cart 100 + n is played n times, n from 1 to 25; cart 200 ties with cart 115.
    QList<FoundPlay> plays;
    // Counts run from 1 to 25, and cart 200 is added with 15. The plays are reversed so the list
    // does not arrive in count order.
    for (int n = 1; n <= 25; ++n)
        for (int i = 0; i < n; ++i)
            plays << playOf(100 + n, kDay, i, 1);
    for (int i = 0; i < 15; ++i)
        plays << playOf(200, kDay, i, 1);
    std::reverse(plays.begin(), plays.end());
    model.addPlays(batchOf(plays));
    model.settle();

    const QList<CartBar>& top = chart.topCarts();
    // The 20 bars are the 11 carts with 25 down to 15 plays, cart 200 tied at 15, then the 8 carts
    // with 14 down to 7 plays.
    ASSERT_EQ(top.size(), PlayLogsChartData::TopCarts);
    EXPECT_EQ(top.first(), (CartBar{125, 25}));
    EXPECT_EQ(top[10], (CartBar{115, 15}));
    EXPECT_EQ(top[11], (CartBar{200, 15})) << "equal counts by cart number";
    EXPECT_EQ(top.last(), (CartBar{107, 7}));
    EXPECT_EQ(chart.bucketCount(), 20);
    EXPECT_EQ(chart.bucketLabel(0), "125");
    EXPECT_EQ(chart.highestBar(), 25);
    // In a collated list a cart has one line, so each bar's rows are that cart's line alone.
    for (int bar : {0, 11, 19})
        EXPECT_EQ(chart.rowsOf(0, bar), QList<int>{model.rowOfCart(top[bar].cart)});

    int changed = 0;
    QObject::connect(&chart, &PlayLogsChartData::topCartsChanged, [&] { ++changed; });
    QList<FoundPlay> more;
    // Thirty more plays take cart 101 from 1 to 31 and to the top. This pushes cart 107 out, so
    // cart 108 becomes the last bar.
    for (int i = 0; i < 30; ++i)
        more << playOf(101, kDay + 1, i, 1);
    model.addPlays(batchOf(more));
    EXPECT_GE(changed, 1);
    EXPECT_EQ(chart.topCarts().first(), (CartBar{101, 31})) << "a cart's count grows on its line";
    EXPECT_EQ(chart.topCarts().last(), (CartBar{108, 8}));
}
