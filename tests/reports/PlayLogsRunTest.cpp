/*
 * Checks how a settings string becomes a play search. PlayLogsRequest::fromSettings turns the
 * string and a current time into search criteria, or into a problem text when the cart range
 * cannot be one. PlayLogsRun starts that search into a PlayLogsModel and reports through signals
 * as it goes. The runs are asynchronous, so the tests pump short event loops until the finished or
 * stopped signal has set a flag.
 */
#include "reports/PlayLogsRun.h"

#include "PlayLogsStation.h"

#include <QTimeZone>

namespace {

using namespace PlayLogsColumn;

class PlayLogsRunTest : public PlayLogsStationTest {};

const QDateTime kNow(QDate(2026, 3, 5), QTime(12, 30, 15));
const int kToday = DayNumber::fromDate(kNow.date());

}  // namespace

TEST_F(PlayLogsRunTest, ThePeriodComesFromHoursBackTheStoredRangeOrYesterday)
{
    struct Case {
        const char* settings;
        int startDay;
        double startTime;
        int endDay;
        double endTime;
    };
    // Seconds since midnight of kNow, 45015, which is the end of any period that ends now.
    const double now = 12 * 3600 + 30 * 60 + 15;
    // Hours are counted back from the midnight that begins today, not from now: 1 hour gives
    // yesterday at 23:00, and 168 hours gives the start of the day seven days back. A recent
    // choice outweighs stored days, and a start day alone ends now. No choice, or 0 hours, gives
    // the whole of yesterday.
    const QList<Case> cases{
        {"PlayedRec=\"168\"", kToday - 7, 0.0, kToday, now},
        {"PlayedRec=\"1\"", kToday - 1, 23 * 3600.0, kToday, now},
        {"PlayedRec=\"24\" PlayedStartD=\"46000\" PlayedEndD=\"46001\"", kToday - 1, 0.0, kToday, now},
        {"PlayedStartD=\"46000\" PlayedStartT=\"3600\" PlayedEndD=\"46002\" PlayedEndT=\"7200.5\"", 46000, 3600.0,
         46002, 7200.5},
        {"PlayedStartD=\"46000\" PlayedStartT=\"3600\"", 46000, 3600.0, kToday, now},
        {"PlayedRec=\"0\"", kToday - 1, 0.0, kToday - 1, PlaySearchCriteria::EndOfDay},
        {"", kToday - 1, 0.0, kToday - 1, PlaySearchCriteria::EndOfDay},
    };
    for (const Case& c : cases) {
        const PlayLogsRequest request = PlayLogsRequest::fromSettings(c.settings, kNow);
        EXPECT_TRUE(request.problem.isEmpty()) << c.settings;
        EXPECT_EQ(request.search.startDay, c.startDay) << c.settings;
        EXPECT_DOUBLE_EQ(request.search.startTime, c.startTime) << c.settings;
        EXPECT_EQ(request.search.endDay, c.endDay) << c.settings;
        EXPECT_DOUBLE_EQ(request.search.endTime, c.endTime) << c.settings;
    }
}

TEST_F(PlayLogsRunTest, HoursBackAreRealHoursAcrossAChangeOfTheClocks)
{
    const QTimeZone london("Europe/London");
    // The zone's rules must be available for the expected starts to hold.
    ASSERT_TRUE(london.isValid());
    struct Case {
        const char* what;
        QDateTime now;
        int hours;
        QDate startDate;
        double startTime;
    };
    // The clocks went forward an hour on 29 March 2026 (a day of 23 hours) and back on
    // 25 October 2026 (25 hours).
    const QList<Case> cases{
        {"a day back over the spring change", QDateTime(QDate(2026, 3, 30), QTime(12, 0), london), 24,
         QDate(2026, 3, 28), 23 * 3600.0},
        {"two days back over it", QDateTime(QDate(2026, 3, 30), QTime(12, 0), london), 48, QDate(2026, 3, 27),
         23 * 3600.0},
        {"a day back over the autumn change", QDateTime(QDate(2026, 10, 26), QTime(12, 0), london), 24,
         QDate(2026, 10, 25), 3600.0},
        {"a week without a change", QDateTime(QDate(2026, 6, 8), QTime(12, 0), london), 168, QDate(2026, 6, 1), 0.0},
    };
    // Real hours are counted back from midnight. Over the 23-hour day, 24 hours reach 23:00 two
    // days before and 48 hours reach 23:00 three days before. Over the 25-hour day, 24 hours reach
    // 01:00 on the day before.
    for (const Case& c : cases) {
        const PlayLogsRequest request =
            PlayLogsRequest::fromSettings(QStringLiteral("PlayedRec=\"%1\"").arg(c.hours), c.now);
        EXPECT_EQ(request.search.startDay, DayNumber::fromDate(c.startDate)) << c.what;
        EXPECT_DOUBLE_EQ(request.search.startTime, c.startTime) << c.what;
        EXPECT_EQ(request.search.endDay, DayNumber::fromDate(c.now.date())) << c.what;
        // The end stays at now, 12:00, on the day of now.
        EXPECT_DOUBLE_EQ(request.search.endTime, 12 * 3600.0) << c.what;
    }
}

TEST_F(PlayLogsRunTest, TheCartRangeIsReadAndRefusedWhenItCannotBeACartRange)
{
    struct Case {
        const char* settings;
        int first;
        int last;
        bool refused;
    };
    // Spaces around a number are trimmed, a missing start or end takes the lowest or highest cart
    // number, and equal ends are allowed. An end before the start, text that is not a number, and
    // 0 are each refused with a problem.
    const QList<Case> cases{
        {"", CartRecord::MinCartNumber, CartRecord::MaxCartNumber, false},
        {"HDStart=\" 100 \" HDEnd=\"200\"", 100, 200, false},
        {"HDEnd=\"200\"", CartRecord::MinCartNumber, 200, false},
        {"HDStart=\"200\" HDEnd=\"200\"", 200, 200, false},
        {"HDStart=\"300\" HDEnd=\"200\"", 300, 200, true},
        {"HDStart=\"abc\"", CartRecord::MinCartNumber, CartRecord::MaxCartNumber, true},
        {"HDEnd=\"0\"", CartRecord::MinCartNumber, CartRecord::MaxCartNumber, true},
    };
    for (const Case& c : cases) {
        const PlayLogsRequest request = PlayLogsRequest::fromSettings(c.settings, kNow);
        EXPECT_EQ(!request.problem.isEmpty(), c.refused) << c.settings;
        if (!c.refused) {
            EXPECT_EQ(request.search.firstCart, c.first) << c.settings;
            EXPECT_EQ(request.search.lastCart, c.last) << c.settings;
        }
    }
    PlayLogsModel model;
    // A request with a problem does not start, so the list gets no rows.
    EXPECT_FALSE(run(model, "HDStart=\"300\" HDEnd=\"200\""));
    EXPECT_EQ(model.rowCount(), 0);
}

TEST_F(PlayLogsRunTest, OnlyTheListedComputersPlaysAreListed)
{
    cart(10, "Ten");
    const QList<std::pair<int, int>> plays{{3, 0}, {7, 0}, {13, 0}, {37, 0}, {0, 0}, {0, 1}, {5, 1}};
    for (qsizetype i = 0; i < plays.size(); ++i)
        play(10, kDay, at(8, int(i)), 30.0, plays[i].first, QStringLiteral("c%1f%2").arg(plays[i].first).arg(plays[i].second),
             plays[i].second);

    struct Case {
        QString computers;
        QStringList listed;
    };
    const QList<Case> cases{
        {"", {"c3f0", "c7f0", "c13f0", "c37f0", "c0f0", "c0f1", "c5f1"}},
        {"3|7", {"c3f0", "c7f0"}},
        {"13", {"c13f0"}},
        // Computer 0 takes its own plays and every play flagged for it.
        {"0", {"c0f0", "c0f1", "c5f1"}},
        {"37|0", {"c37f0", "c0f0", "c0f1", "c5f1"}},
    };
    for (const Case& c : cases) {
        PlayLogsModel model;
        const QString computers = c.computers.isEmpty() ? QString() : " Computers=\"" + c.computers + '"';
        ASSERT_TRUE(run(model, days(kDay, kDay) + computers)) << c.computers.toStdString();
        QStringList listed;
        for (int row = 0; row < model.rowCount(); ++row)
            listed << model.text(row, Reference);
        EXPECT_EQ(listed, c.listed) << c.computers.toStdString();
    }
}

TEST_F(PlayLogsRunTest, ARunListsTheRangesPlaysDayByDayAndSaysWhichDayItChecks)
{
    cart(10, "Ten");
    cart(20, "Twenty");
    cart(30, "Thirty");
    // Only cart 20 at midnight and cart 30 at 06:00 fall within the two days and at or above cart
    // 15. The plays on the days either side are outside the period, and cart 10's play on the next
    // day is below the start cart.
    play(10, kDay - 1, at(23, 59, 59));
    play(20, kDay, at(0));
    play(30, kDay, at(6));
    play(10, kDay + 1, at(6));
    play(20, kDay + 2, at(0));

    PlayLogsModel model;
    PlayLogsRun runner(model);
    runner.setStationFile(path("Havrel3.mdb"));
    QStringList statuses;
    bool finished = false;
    QObject::connect(&runner, &PlayLogsRun::statusChanged, [&](const QString& text) { statuses << text; });
    QObject::connect(&runner, &PlayLogsRun::finished, [&] { finished = true; });
    ASSERT_TRUE(runner.start(days(kDay, kDay + 1) + " HDStart=\"15\"", kNow));
    // Unlike the fixture's run, this wait has no time limit.
    while (!finished) {
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    QList<int> carts;
    for (int row = 0; row < model.rowCount(); ++row)
        carts << model.cartAt(row);
    EXPECT_EQ(carts, (QList<int>{20, 30}));
    ASSERT_FALSE(statuses.isEmpty());
    EXPECT_TRUE(statuses.first().startsWith("Checking "));
    // The status names a day in the locale's short date format.
    EXPECT_EQ(PlayLogsRun::checkingText(kDay),
              "Checking " + QLocale().toString(QDate(2026, 3, 2), QLocale::ShortFormat));
}

TEST_F(PlayLogsRunTest, StopKeepsTheLinesFoundSoFar)
{
    cart(10, "Ten");
    for (int day = 0; day < 30; ++day)
        for (int i = 0; i < 40; ++i)
            play(10, kDay + day, at(1, i));
    PlayLogsModel model;
    PlayLogsRun runner(model);
    runner.setStationFile(path("Havrel3.mdb"));
    bool stopped = false;
    QObject::connect(&runner, &PlayLogsRun::stopped, [&] { stopped = true; });
    // Stopped as soon as the first lines are listed.
    QObject::connect(&model, &QAbstractItemModel::rowsInserted, &runner, [&] { runner.stop(); });
    ASSERT_TRUE(runner.start(days(kDay, kDay + 29), kNow));
    while (!stopped) {
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    EXPECT_FALSE(runner.isRunning());
    EXPECT_GT(model.rowCount(), 0);
    const int kept = model.rowCount();
    // This wait after the stop shows that no rows from work still under way arrive later.
    QEventLoop loop;
    QTimer::singleShot(100, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_EQ(model.rowCount(), kept);
}
