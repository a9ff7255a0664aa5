/*
 * Tests ctlPlayLogsChart against a PlayLogsModel that is fed PlayBatch objects directly, with no
 * main window or database. A per-play model is charted as one stacked bar per day of the period,
 * with one bar set per computer. A collated model is charted as carts ranked by play count. The
 * tests check bar values, the vertical scale's ticks, and that a mouse click on part of a bar
 * emits barClicked with the model rows that part stands for. Charts are shown and exposed before
 * clicking, so the chart-to-view mapping uses real geometry.
 */
#include "reports/PlayLogsModel.h"
#include "reports/ui/ctlPlayLogsChart.h"
#include "support/TestEnvironment.h"

#include <QAbstractBarSeries>
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QSignalSpy>
#include <QTest>
#include <QValueAxis>

namespace {

constexpr int kDay = 46083;  // Monday 2 March 2026

// Tuples are (cart, day, computer), and every play is at 3600 seconds. Each cart is added once to
// batch.carts, described as "Cart N", however many plays it has.
PlayBatch generatedPlays(const QList<std::tuple<int, int, int>>& cartDayComputer)
{
    PlayBatch batch;
    QList<int> carts;
    for (const auto& [cart, day, computer] : cartDayComputer) {
        FoundPlay play;
        play.CartNumber = cart;
        play.DayNumber = day;
        play.TimeOfDay = 3600.0;
        play.ComputerNumber = computer;
        batch.plays << play;
        if (!carts.contains(cart)) {
            carts << cart;
            batch.carts << PlayedCart{cart, QStringLiteral("Cart %1").arg(cart)};
        }
    }
    return batch;
}

// A null set gives an empty list, so the comparison fails instead of crashing.
QList<qreal> valuesOf(const QBarSet* set)
{
    QList<qreal> values;
    for (int i = 0; set && i < set->count(); ++i)
        values << set->at(i);
    return values;
}

// Clicks the middle of a bar's part as the user would.
void clickBar(ctlPlayLogsChart& chart, int bucket, qreal below, qreal value)
{
    // The y value is the middle of the part: below is the height stacked under it, and value is
    // its own height. The point is mapped from chart to scene to view coordinates.
    const QPointF inChart = chart.chart()->mapToPosition(QPointF(bucket, below + value / 2.0), chart.series());
    const QPoint inView = chart.view()->mapFromScene(chart.chart()->mapToScene(inChart));
    QTest::mouseClick(chart.view()->viewport(), Qt::LeftButton, {}, inView);
}

using PlayLogsChartTest = HavrelTest;

}  // namespace

TEST_F(PlayLogsChartTest, BarsGrowInPlaceAsPlaysArriveAndAClickGivesTheRowsOfItsPart)
{
    PlayLogsModel model;
    model.reset(false);
    model.setComputerNames({{1, "Studio 1"}, {2, "Studio 2"}});
    ctlPlayLogsChart chart(model);
    // A three-day period gives three buckets in every bar set.
    chart.chartData().setPeriod(kDay, kDay + 2);
    chart.resize(900, 600);
    chart.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&chart));

    model.addPlays(generatedPlays({{10, kDay, 1}, {11, kDay + 1, 2}, {12, kDay + 1, 1}}));
    QBarSet* studio1 = chart.barSet(0);
    ASSERT_NE(studio1, nullptr);
    EXPECT_EQ(studio1->label(), "Studio 1");
    // Computer 1 has one play on day 0 (cart 10), one on day 1 (cart 12) and none on day 2.
    // Computer 2 has only cart 11 on day 1.
    EXPECT_EQ(valuesOf(studio1), (QList<qreal>{1, 1, 0}));
    EXPECT_EQ(valuesOf(chart.barSet(1)), (QList<qreal>{0, 1, 0}));

    model.addPlays(generatedPlays({{13, kDay + 2, 1}, {14, kDay + 2, 1}, {15, kDay + 2, 1}, {16, kDay + 2, 2}}));
    EXPECT_EQ(chart.barSet(0), studio1) << "the bars grow in place, never made again";
    EXPECT_EQ(chart.series()->barSets().size(), 2);
    // Four more plays on day 2, three on computer 1 and one on computer 2, are added to the
    // existing bucket values.
    EXPECT_EQ(valuesOf(studio1), (QList<qreal>{1, 1, 3}));
    EXPECT_EQ(valuesOf(chart.barSet(1)), (QList<qreal>{0, 1, 1}));

    // The plays' scale has whole ticks: a tallest bar of 9 reads 0, 2, 4 ... 10.
    auto* scale = qobject_cast<QValueAxis*>(chart.chart()->axes(Qt::Vertical).value(0));
    ASSERT_NE(scale, nullptr);
    // The tallest stack is 3 + 1 = 4, so the scale ends at 4 with a tick every play.
    EXPECT_EQ(scale->max(), 4.0);
    EXPECT_EQ(scale->tickInterval(), 1.0);
    PlayLogsModel busier;
    busier.reset(false);
    ctlPlayLogsChart nine(busier);
    nine.chartData().setPeriod(kDay, kDay);
    // Nine identical plays fall on one day, so the tallest bar is 9.
    QList<std::tuple<int, int, int>> plays(9, {10, kDay, 1});
    busier.addPlays(generatedPlays(plays));
    auto* nineScale = qobject_cast<QValueAxis*>(nine.chart()->axes(Qt::Vertical).value(0));
    ASSERT_NE(nineScale, nullptr);
    EXPECT_EQ(nineScale->max(), 10.0);
    EXPECT_EQ(nineScale->tickInterval(), 2.0);
    EXPECT_EQ(nineScale->tickAnchor(), 0.0);

    QSignalSpy clicked(&chart, &ctlPlayLogsChart::barClicked);
    // Events are processed so the chart lays out before bar positions are mapped.
    QCoreApplication::processEvents();
    clickBar(chart, 2, 0, 3);
    ASSERT_EQ(clicked.size(), 1);
    // Rows 3 to 5 are computer 1's three plays on day 2, since they follow the first batch's rows
    // 0 to 2.
    EXPECT_EQ(clicked.at(0).at(0).value<QList<int>>(), (QList<int>{3, 4, 5}));
    clickBar(chart, 2, 3, 1);  // Studio 2's part stands on Studio 1's
    ASSERT_EQ(clicked.size(), 2);
    EXPECT_EQ(clicked.at(1).at(0).value<QList<int>>(), (QList<int>{6}));
}

TEST_F(PlayLogsChartTest, ACollatedListShowsItsMostPlayedCartsAndAClickGivesTheCartsLine)
{
    PlayLogsModel model;
    model.reset(true);
    ctlPlayLogsChart chart(model);
    chart.resize(900, 600);
    chart.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&chart));

    // Cart 20 is played three times across both computers, cart 30 twice and cart 10 once.
    model.addPlays(generatedPlays({{10, kDay, 1}, {20, kDay, 1}, {20, kDay, 2}, {30, kDay, 1}, {20, kDay, 1},
                                   {30, kDay, 1}}));
    model.settle();
    auto* axis = qobject_cast<QBarCategoryAxis*>(chart.chart()->axes(Qt::Horizontal).value(0));
    ASSERT_NE(axis, nullptr);
    // Bars are ordered by play count, highest first.
    EXPECT_EQ(axis->categories(), (QStringList{"20", "30", "10"}));
    EXPECT_EQ(valuesOf(chart.barSet(0)), (QList<qreal>{3, 2, 1}));

    QSignalSpy clicked(&chart, &ctlPlayLogsChart::barClicked);
    QCoreApplication::processEvents();
    clickBar(chart, 1, 0, 2);
    ASSERT_EQ(clicked.size(), 1);
    const QList<int> rows = clicked.at(0).at(0).value<QList<int>>();
    ASSERT_EQ(rows.size(), 1);
    // Bar 1 is cart 30, whose collated line is a single row.
    EXPECT_EQ(model.cartAt(rows.first()), 30);
}
