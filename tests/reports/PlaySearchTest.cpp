/*
 * Checks PlaySearch, which finds the plays in a station's play log for a period, a cart range and
 * a location. It hands them over in batches through the playsFound signal, followed by finished or
 * stopped with the number found. A listing search, begun by start, sends plays and the details of
 * each cart the first time that cart is met; a counting search, begun by startCounting, sends
 * counts per cart instead. Most tests run on a station file, and found() checks that both kinds of
 * search agree; the last test repeats the rules on a database server.
 */
#include "reports/PlaySearch.h"


#include "components/CartRecord.h"
#include "components/DayNumber.h"
#include "components/PlayRecord.h"
#include "components/PlayoutAudio.h"
#include "components/PlayoutInterface.h"
#include "components/PlayoutLogging.h"
#include "components/StationDatabase.h"
#include "components/ServerLocation.h"
#include "setup/DAO_DatabaseFunctions.h"
#include "support/PostgresServer.h"
#include "support/TestEnvironment.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QSqlQuery>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace {

const int kDay = DayNumber::fromDate(QDate(2026, 3, 2));

double at(int hours, int minutes = 0, int seconds = 0) { return hours * 3600.0 + minutes * 60.0 + seconds; }

// Everything one search handed over.
struct Result {
    // Plays, cart details and percents from every batch, joined in the order the batches came.
    QList<FoundPlay> plays;
    QList<PlayedCart> carts;
    QList<double> percents;
    bool finished = false;
    bool stopped = false;
    // Stays -1 unless finished reported a count.
    int count = -1;
};

class PlaySearchTest : public HavrelTest {
protected:
    void SetUp() override
    {
        HavrelTest::SetUp();
        file = path("Havrel3.mdb");
        ASSERT_EQ(playout->openStationFile(file, true), 0) << playout->lastError().toStdString();
        // The search must be given the opened station before any start.
        ASSERT_TRUE(search.setStation(*playout));
    }

    // Each cart gets a description naming its number and, if given, a music title. No length is
    // set, and such a cart is later reported with a length of -1, as a cart without audio.
    void cart(int number, const QString& title = {})
    {
        CartRecord record;
        record.CartNumber = number;
        record.Description = QStringLiteral("Cart %1").arg(number);
        record.MusicTitle = title;
        ASSERT_EQ(audio.writeCart(record), 0) << playout->lastError().toStdString();
    }

    void play(int number, int day, double time, int computer = 0, int flags = 0)
    {
        PlayRecord record;
        record.CartNumber = number;
        record.DayNumber = day;
        record.TimeOfDay = time;
        // Every play gets the same duration, 30.5, which the expected plays repeat.
        record.PlayedDuration = 30.5;
        record.ComputerNumber = computer;
        record.Flags = flags;
        ASSERT_EQ(logging.addPlay(record), 0) << playout->lastError().toStdString();
    }

    Result searchFor(const PlaySearchCriteria& criteria)
    {
        Result result;
        // These connections are made for this one search and dropped after it, so later searches
        // on the same object do not feed this result.
        const auto batches = QObject::connect(&search, &PlaySearch::playsFound, [&](const PlayBatch& batch) {
            result.plays << batch.plays;
            result.carts << batch.carts;
            result.percents << batch.percent;
        });
        const auto finished = QObject::connect(&search, &PlaySearch::finished, [&](int count) {
            result.finished = true;
            result.count = count;
        });
        EXPECT_TRUE(search.start(criteria));
        // A search that never reports its end fails the test here.
        EXPECT_TRUE(waitFor([&] { return result.finished; }));
        QObject::disconnect(batches);
        QObject::disconnect(finished);
        return result;
    }

    // What a counting search handed over: its counts added up over the batches, and the
    // carts' details.
    struct Counted {
        QHash<int, int> counts;
        QList<PlayedCart> carts;
        int count = -1;
    };

    Counted countFor(const PlaySearchCriteria& criteria)
    {
        Counted counted;
        bool finished = false;
        const auto batches = QObject::connect(&search, &PlaySearch::playsFound, [&](const PlayBatch& batch) {
            // Each batch of a counting search carries counts, and its countedPlays must equal
            // their sum. Counts are added over batches because one cart may be counted in more
            // than one batch.
            EXPECT_TRUE(batch.plays.isEmpty()) << "a counting search hands over no plays";
            int inBatch = 0;
            for (const int plays : batch.counts)
                inBatch += plays;
            EXPECT_EQ(batch.countedPlays, inBatch);
            for (auto c = batch.counts.cbegin(); c != batch.counts.cend(); ++c)
                counted.counts[c.key()] += c.value();
            counted.carts << batch.carts;
        });
        const auto ended = QObject::connect(&search, &PlaySearch::finished, [&](int count) {
            finished = true;
            counted.count = count;
        });
        EXPECT_TRUE(search.startCounting(criteria));
        EXPECT_TRUE(waitFor([&] { return finished; }));
        QObject::disconnect(batches);
        QObject::disconnect(ended);
        return counted;
    }

    // The plays found, as (cart, day, time) in the order found. A counting search of the
    // same criteria must count the same plays per cart.
    QList<std::tuple<int, int, double>> found(const PlaySearchCriteria& criteria)
    {
        QList<std::tuple<int, int, double>> list;
        QHash<int, int> tally;
        for (const FoundPlay& p : searchFor(criteria).plays) {
            list << std::tuple{p.CartNumber, p.DayNumber, p.TimeOfDay};
            ++tally[p.CartNumber];
        }
        // The same criteria are then counted, so every case that uses found checks the listing and
        // the counting rules together.
        const Counted counted = countFor(criteria);
        EXPECT_EQ(counted.counts, tally) << "a counting search counts the plays a search keeps";
        EXPECT_EQ(counted.count, list.size());
        return list;
    }

    QString file;
    std::shared_ptr<PlayoutInterface> playout = std::make_shared<PlayoutInterface>();
    PlayoutAudio audio{playout};
    PlayoutLogging logging{playout};
    PlaySearch search;
};

PlaySearchCriteria period(int startDay, double startTime, int endDay, double endTime)
{
    // The cart range and location keep the defaults of PlaySearchCriteria.
    PlaySearchCriteria criteria;
    criteria.startDay = startDay;
    criteria.startTime = startTime;
    criteria.endDay = endDay;
    criteria.endTime = endTime;
    return criteria;
}

}  // namespace

TEST_F(PlaySearchTest, APeriodStartsAtItsStartTimeOnTheFirstDayAndEndsAtItsEndTimeOnTheLast)
{
    cart(10);
    // The day before and after, and around the hour on each of three days.
    for (int day : {kDay - 1, kDay, kDay + 1, kDay + 2, kDay + 3})
        for (double time : {at(0), at(9, 59, 59), at(10), at(10, 30), at(11), at(11, 0, 1), at(23, 59, 59)})
            play(10, day, time);

    struct Case {
        const char* what;
        PlaySearchCriteria criteria;
        QList<std::tuple<int, int, double>> expected;
    };
    // Both ends are inclusive: 10:00 and 11:00 are found, but 9:59:59 and 11:00:01 are not. Over
    // three days that gives 5 plays on the first day, all 7 on the middle day and 5 on the last,
    // 17 in all. An end before the start finds nothing.
    const QList<Case> cases{
        {"10:00 to 11:00 on one day", period(kDay, at(10), kDay, at(11)),
         {{10, kDay, at(10)}, {10, kDay, at(10, 30)}, {10, kDay, at(11)}}},
        {"three days from 10:00 to 11:00",
         period(kDay, at(10), kDay + 2, at(11)),
         {{10, kDay, at(10)},
          {10, kDay, at(10, 30)},
          {10, kDay, at(11)},
          {10, kDay, at(11, 0, 1)},
          {10, kDay, at(23, 59, 59)},
          {10, kDay + 1, at(0)},
          {10, kDay + 1, at(9, 59, 59)},
          {10, kDay + 1, at(10)},
          {10, kDay + 1, at(10, 30)},
          {10, kDay + 1, at(11)},
          {10, kDay + 1, at(11, 0, 1)},
          {10, kDay + 1, at(23, 59, 59)},
          {10, kDay + 2, at(0)},
          {10, kDay + 2, at(9, 59, 59)},
          {10, kDay + 2, at(10)},
          {10, kDay + 2, at(10, 30)},
          {10, kDay + 2, at(11)}}},
        {"a whole day, to the default end", period(kDay + 3, 0.0, kDay + 3, PlaySearchCriteria::EndOfDay),
         {{10, kDay + 3, at(0)},
          {10, kDay + 3, at(9, 59, 59)},
          {10, kDay + 3, at(10)},
          {10, kDay + 3, at(10, 30)},
          {10, kDay + 3, at(11)},
          {10, kDay + 3, at(11, 0, 1)},
          {10, kDay + 3, at(23, 59, 59)}}},
        {"an end before the start", period(kDay + 1, at(0), kDay, at(11)), {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(found(c.criteria), c.expected) << c.what;
}

TEST_F(PlaySearchTest, ADayRunsToTheNextMidnightAndAnEndTimeTakesInItsWholeSecond)
{
    cart(10);
    // Plays are logged to the millisecond: the last ones of each day, and those of 11:00's
    // second and the next.
    const QList<double> times{at(11) + 0.999, at(11, 0, 1), at(23, 59, 59) + 0.99, at(23, 59, 59) + 0.995,
                              at(23, 59, 59) + 0.999};
    for (int day = kDay; day <= kDay + 3; ++day)
        for (double time : times)
            play(10, day, time);
    const auto plays = [&](int day, const QList<double>& of) {
        QList<std::tuple<int, int, double>> list;
        for (double time : of)
            list << std::tuple{10, day, time};
        return list;
    };
    // The three plays inside the last second of a day, from 23:59:59.99 to 23:59:59.999.
    const QList<double> lastSecond = times.mid(2);

    struct Case {
        const char* what;
        PlaySearchCriteria criteria;
        QList<std::tuple<int, int, double>> expected;
    };
    // An end on a whole second takes in that whole second. An end at 23:59:59 finds all five plays
    // of the day, like the default end, and an end at 11:00 finds 11:00:00.999 but not 11:00:01.
    const QList<Case> cases{
        {"one whole day", period(kDay, 0.0, kDay, PlaySearchCriteria::EndOfDay), plays(kDay, times)},
        {"four whole days, the two between counted together",
         period(kDay, 0.0, kDay + 3, PlaySearchCriteria::EndOfDay),
         plays(kDay, times) + plays(kDay + 1, times) + plays(kDay + 2, times) + plays(kDay + 3, times)},
        {"a day ending at the start of its last second", period(kDay, 0.0, kDay, at(23, 59, 59)), plays(kDay, times)},
        {"to 11:00:00 takes in 11:00:00.999", period(kDay, at(10), kDay, at(11)), plays(kDay, {at(11) + 0.999})},
        {"from a day's last second to the next morning", period(kDay, at(23, 59, 59), kDay + 1, at(11)),
         plays(kDay, lastSecond) + plays(kDay + 1, {at(11) + 0.999})},
    };
    for (const Case& c : cases)
        EXPECT_EQ(found(c.criteria), c.expected) << c.what;
}

TEST_F(PlaySearchTest, TheCartRangeAndTheLocationChooseThePlays)
{
    for (int number : {10, 11, 12})
        cart(number);
    play(10, kDay, at(8), 0, PlayRecord::FlagComputerZero);
    play(11, kDay, at(9), 0, 0);
    play(12, kDay, at(10), 1);
    play(11, kDay, at(11), 2, PlayRecord::FlagComputerZero);

    struct Case {
        const char* what;
        int firstCart;
        int lastCart;
        int computer;
        QList<std::tuple<int, int, double>> expected;
    };
    // Searching computer 0 finds only the flagged one of its two plays. Computer 2's play is found
    // although it carries the same flag.
    const QList<Case> cases{
        {"<Any Location>, every cart", 1, CartRecord::MaxCartNumber, PlaySearchCriteria::AnyLocation,
         {{10, kDay, at(8)}, {11, kDay, at(9)}, {12, kDay, at(10)}, {11, kDay, at(11)}}},
        {"the start cart is the end cart", 11, 11, PlaySearchCriteria::AnyLocation,
         {{11, kDay, at(9)}, {11, kDay, at(11)}}},
        {"a range beside every play", 13, 99, PlaySearchCriteria::AnyLocation, {}},
        {"computer 0 takes only its flagged plays", 1, 99, 0, {{10, kDay, at(8)}}},
        {"computer 1", 1, 99, 1, {{12, kDay, at(10)}}},
        {"computer 2, whatever its flag", 1, 99, 2, {{11, kDay, at(11)}}},
        {"a computer without plays", 1, 99, 7, {}},
    };
    for (const Case& c : cases) {
        // The plays' day lies whole inside the period, so a count at any location takes it
        // with the whole days, a count at one location a day at a time.
        PlaySearchCriteria criteria = period(kDay - 1, 0.0, kDay + 1, PlaySearchCriteria::EndOfDay);
        criteria.firstCart = c.firstCart;
        criteria.lastCart = c.lastCart;
        criteria.computer = c.computer;
        EXPECT_EQ(found(criteria), c.expected) << c.what;
    }
}

TEST_F(PlaySearchTest, EachPlayedCartsDetailsComeOnceAndADeletedCartsPlaysAreLeftOut)
{
    CartRecord full;
    full.CartNumber = 20;
    full.Description = "Morning, bright";
    full.DescriptionLine[0] = "The Band";
    full.ProductTitle = "Album";
    full.MusicTitle = "Song";
    full.CopyrightCode = "D";
    full.Performer = "Singer";
    full.Composer = "Writer";
    full.Publisher = "House";
    full.RecordLabel = "Label";
    full.RecordNumber = "LB 1";
    full.MusicDuration = "3:10";
    full.TotalDuration = "3:20";
    full.Length = 190.5f;
    ASSERT_EQ(audio.writeCart(full), 0);
    cart(21);
    cart(22);
    // Played three times over two days, between the plays of others.
    play(20, kDay, at(1));
    play(22, kDay, at(2));
    play(21, kDay, at(3));
    play(20, kDay, at(4));
    play(22, kDay + 1, at(1));
    play(20, kDay + 1, at(5));
    // Cart 22 is deleted after its plays were logged, so both of its plays must be left out.
    ASSERT_EQ(audio.deleteCart(22), 0);

    const Result result = searchFor(period(kDay, 0.0, kDay + 1, PlaySearchCriteria::EndOfDay));
    // Cart 22's plays at 02:00 and on the next day are gone, which leaves four plays in time
    // order.
    const QList<FoundPlay> expected{{20, kDay, at(1), 30.5, 0},
                                    {21, kDay, at(3), 30.5, 0},
                                    {20, kDay, at(4), 30.5, 0},
                                    {20, kDay + 1, at(5), 30.5, 0}};
    EXPECT_EQ(result.plays, expected);
    EXPECT_EQ(result.count, 4);

    // Cart 20 is played three times, but its details come once, before cart 21's, in the order the
    // carts were first played.
    ASSERT_EQ(result.carts.size(), 2);
    const PlayedCart& details = result.carts[0];
    // Every detail field written for the cart comes back, including its length of 190.5.
    EXPECT_EQ(details, (PlayedCart{20, "Morning, bright", "The Band", "Album", "Song", "D", "Singer", "Writer", "House",
                                   "Label", "LB 1", "3:10", "3:20", 190.5f}));
    EXPECT_EQ(result.carts[1].CartNumber, 21);
    EXPECT_EQ(result.carts[1].Length, -1.0f) << "a cart without audio";
    ASSERT_FALSE(result.percents.isEmpty());
    EXPECT_EQ(result.percents.last(), 100.0);
    // Progress only rises, and it ends at 100.
    EXPECT_TRUE(std::is_sorted(result.percents.cbegin(), result.percents.cend()));

    // Counted a day at a time, and with the two days counted whole between two others.
    for (const PlaySearchCriteria& criteria : {period(kDay, 0.0, kDay + 1, PlaySearchCriteria::EndOfDay),
                                               period(kDay - 1, at(12), kDay + 2, at(12))}) {
        // The second period starts and ends at noon on the days either side. Its counts therefore
        // come from two part days around two whole ones, and must still match.
        const Counted counted = countFor(criteria);
        EXPECT_EQ(counted.counts, (QHash<int, int>{{20, 3}, {21, 1}})) << "the deleted cart is not counted";
        // The counting search hands over the same cart details as the listing search.
        EXPECT_EQ(counted.carts, result.carts);
        EXPECT_EQ(counted.count, 4);
    }
}

TEST_F(PlaySearchTest, StopEndsTheSearchAndKeepsThePlaysDeliveredSoFar)
{
    cart(30);
    // Several batches' worth of plays on one day, logged in one go.
    constexpr int kPlays = PlaySearch::BatchPlays * 3;
    {
        // Plays are inserted straight into the Plays table in one transaction, each a second later
        // than the one before from midnight, so their order can be checked by time.
        QSqlDatabase db = playout->database().db();
        ASSERT_TRUE(db.transaction());
        QSqlQuery insert(db);
        ASSERT_TRUE(insert.prepare(QStringLiteral("INSERT INTO \"Plays\" (\"CartNumber\", \"PlayDay\", \"PlayTime\", "
                                                  "\"PlayedDuration\", \"ComputerNumber\", \"Flags\") "
                                                  "VALUES (30, ?, ?, 1, 0, 0)")));
        for (int i = 0; i < kPlays; ++i) {
            insert.addBindValue(kDay);
            insert.addBindValue(double(i));
            ASSERT_TRUE(insert.exec());
        }
        ASSERT_TRUE(db.commit());
    }

    QList<FoundPlay> plays;
    bool stopAsked = false;
    int stoppedWith = -1;
    QObject::connect(&search, &PlaySearch::playsFound, [&](const PlayBatch& batch) {
        plays << batch.plays;
        // Stop is asked once, from within the first batch that carries plays, while more batches
        // remain.
        if (!stopAsked && !plays.isEmpty()) {
            stopAsked = true;
            search.stop();
        }
    });
    QObject::connect(&search, &PlaySearch::stopped, [&](int count) { stoppedWith = count; });
    ASSERT_TRUE(search.start(period(kDay, 0.0, kDay, PlaySearchCriteria::EndOfDay)));
    // stopped reports a count of 0 or more, so the -1 start value marks when the wait can end.
    ASSERT_TRUE(waitFor([&] { return stoppedWith >= 0; }));
    EXPECT_FALSE(search.isRunning());
    const qsizetype kept = plays.size();
    EXPECT_GT(kept, 0);
    EXPECT_LT(kept, kPlays);
    // The count reported by stopped, and by count() afterwards, is the number of plays delivered,
    // not the number of plays in the period.
    EXPECT_EQ(stoppedWith, kept);
    EXPECT_EQ(search.count(), kept);

    // A new search runs to its end while whatever the stopped one still had under way is
    // dropped: the plays that follow are exactly the new search's.
    bool finished = false;
    QObject::connect(&search, &PlaySearch::finished, [&] { finished = true; });
    ASSERT_TRUE(search.start(period(kDay, 0.0, kDay, PlaySearchCriteria::EndOfDay)));
    ASSERT_TRUE(waitFor([&] { return finished; }));
    // The later plays number exactly kPlays and start again at time 0, so no batch of the stopped
    // search reached the handler after the new start.
    ASSERT_EQ(plays.size(), kept + kPlays);
    for (qsizetype i = 0; i < kept; ++i)
        ASSERT_EQ(plays[i].TimeOfDay, double(i)) << "the plays kept are the first ones, in order";
    for (qsizetype i = 0; i < kPlays; ++i)
        ASSERT_EQ(plays[kept + i].TimeOfDay, double(i));
}

TEST_F(PlaySearchTest, ASearchThatCannotOpenItsDatabaseReportsItAndFails)
{
    PlaySearch missing;
    missing.setStationFile(path("gone/Havrel3.mdb"));
    QString message;
    QObject::connect(&missing, &PlaySearch::failed, [&](const QString& text) { message = text; });
    prompts.answer(PromptAnswer::Ok);
    // start still succeeds, because the missing file is only found when the search runs. It is
    // then reported through failed, and the scripted Ok answers the prompt shown on failure.
    ASSERT_TRUE(missing.start(period(kDay, 0.0, kDay, PlaySearchCriteria::EndOfDay)));
    ASSERT_TRUE(waitFor([&] { return !message.isEmpty(); }));
    EXPECT_TRUE(message.startsWith("There was a problem searching the play logs")) << message.toStdString();
    EXPECT_FALSE(missing.isRunning());

    PlaySearch none;
    // Without a station, a search refuses to start at once, and a station interface that was never
    // opened is refused.
    EXPECT_FALSE(none.start({}));
    PlayoutInterface closed;
    EXPECT_FALSE(none.setStation(closed));
}

// The same search on the station's database server.
class PlaySearchServerTest : public HavrelTest {};

TEST_F(PlaySearchServerTest, APeriodRangeAndLocationFindTheSamePlaysAsOnAFile)
{
    QString server;
    HAVREL_REQUIRE_POSTGRES(server);
    // The test database is dropped before and after the test, with FORCE so that open connections
    // do not prevent the drop.
    const auto drop = [] {
        EXPECT_EQ(PostgresServer::superuserSql("postgres", "DROP DATABASE IF EXISTS havrel_play_search WITH (FORCE);\n"),
                  QString());
    };
    drop();
    DatabaseDescription description;
    description.description = "Station on the server";
    ASSERT_EQ(DAO_DatabaseFunctions::OpenOrCreate("havrel_play_search", StationDatabase::DescriptionType, true,
                                                  description, server),
              0);
    {
        // The station is used inside this block, so its connection is closed by the time the
        // database is dropped at the end.
        auto playout = std::make_shared<PlayoutInterface>();
        ASSERT_EQ(playout->openStationServer(ServerLocation::databaseConnect(server, "havrel_play_search")), 0)
            << playout->lastError().toStdString();
        PlayoutAudio audio(playout);
        PlayoutLogging logging(playout);
        for (int number : {10, 11, 12}) {
            CartRecord record;
            record.CartNumber = number;
            record.MusicTitle = QStringLiteral("Title %1").arg(number);
            ASSERT_EQ(audio.writeCart(record), 0) << playout->lastError().toStdString();
        }
        // PlayedDuration is left unset, and the expected plays show it as 0.0.
        const auto play = [&](int cart, int day, double time, int computer, int flags) {
            PlayRecord record;
            record.CartNumber = cart;
            record.DayNumber = day;
            record.TimeOfDay = time;
            record.ComputerNumber = computer;
            record.Flags = flags;
            EXPECT_EQ(logging.addPlay(record), 0) << playout->lastError().toStdString();
        };
        play(10, kDay, at(9), 0, PlayRecord::FlagComputerZero);   // before the start time
        play(10, kDay, at(10), 0, PlayRecord::FlagComputerZero);
        play(11, kDay, at(12), 0, PlayRecord::FlagComputerZero);  // its cart is deleted
        play(12, kDay, at(13), 0, 0);                              // not flagged for computer 0
        play(12, kDay + 1, at(1), 0, PlayRecord::FlagComputerZero);
        play(10, kDay + 1, at(2), 1, 0);                           // another computer
        play(10, kDay + 1, at(12), 0, PlayRecord::FlagComputerZero);  // after the end time
        ASSERT_EQ(audio.deleteCart(11), 0);

        PlaySearch search;
        ASSERT_TRUE(search.setStation(*playout));
        QList<FoundPlay> plays;
        QList<int> carts;
        bool finished = false;
        // This handler stays connected for the rest of the test, which is why plays is cleared
        // before the later search.
        QObject::connect(&search, &PlaySearch::playsFound, [&](const PlayBatch& batch) {
            plays << batch.plays;
            for (const PlayedCart& cart : batch.carts)
                carts << cart.CartNumber;
        });
        QObject::connect(&search, &PlaySearch::finished, [&] { finished = true; });
        PlaySearchCriteria criteria = period(kDay, at(10), kDay + 1, at(11));
        criteria.firstCart = 10;
        criteria.lastCart = 12;
        criteria.computer = 0;
        ASSERT_TRUE(search.start(criteria));
        ASSERT_TRUE(waitFor([&] { return finished; }));
        // From 10:00 on the first day to 11:00 on the next, for carts 10 to 12 on computer 0, only
        // two flagged plays remain once the deleted cart 11 is left out.
        const QList<FoundPlay> expected{{10, kDay, at(10), 0.0, 0, PlayRecord::FlagComputerZero},
                                        {12, kDay + 1, at(1), 0.0, 0, PlayRecord::FlagComputerZero}};
        EXPECT_EQ(plays, expected);
        EXPECT_EQ(carts, QList<int>({10, 12}));

        // The server counts the same plays by the same rules.
        QHash<int, int> counts;
        finished = false;
        // A second handler adds up the counts. The first handler keeps collecting, but a counting
        // search sends no plays.
        QObject::connect(&search, &PlaySearch::playsFound, [&](const PlayBatch& batch) {
            for (auto c = batch.counts.cbegin(); c != batch.counts.cend(); ++c)
                counts[c.key()] += c.value();
        });
        ASSERT_TRUE(search.startCounting(criteria));
        ASSERT_TRUE(waitFor([&] { return finished; }));
        EXPECT_EQ(counts, (QHash<int, int>{{10, 1}, {12, 1}}));

        // A whole day takes in the plays of its last milliseconds, listed and counted alike.
        play(12, kDay + 3, at(23, 59, 59) + 0.995, 1, 0);
        play(10, kDay + 4, at(23, 59, 59) + 0.999, 1, 0);
        plays.clear();
        counts.clear();
        finished = false;
        // Taken as whole days, days 2 to 5 after kDay hold only the two plays in the last
        // milliseconds of their days.
        const PlaySearchCriteria wholeDays = period(kDay + 2, 0.0, kDay + 5, PlaySearchCriteria::EndOfDay);
        ASSERT_TRUE(search.start(wholeDays));
        ASSERT_TRUE(waitFor([&] { return finished; }));
        EXPECT_EQ(plays, (QList<FoundPlay>{{12, kDay + 3, at(23, 59, 59) + 0.995, 0.0, 1, 0},
                                           {10, kDay + 4, at(23, 59, 59) + 0.999, 0.0, 1, 0}}));
        finished = false;
        ASSERT_TRUE(search.startCounting(wholeDays));
        ASSERT_TRUE(waitFor([&] { return finished; }));
        // counts was cleared, so these are the whole days' counts alone.
        EXPECT_EQ(counts, (QHash<int, int>{{10, 1}, {12, 1}}));
    }
    // The database is dropped again after the block, with every connection to it closed.
    drop();
}
