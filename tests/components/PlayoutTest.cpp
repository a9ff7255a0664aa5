/*
 * Exercises the station database through three views, PlayoutGeneral, PlayoutAudio and
 * PlayoutLogging, which share one PlayoutInterface connection that each test's SetUp opens on a
 * new station file. The tests write, read and delete carts, search for free cart numbers, log
 * plays and read them back by day, and store station settings and scheduled items. They also check
 * that refused input comes back as a StationDatabaseError code and leaves the data unchanged.
 * Several tests open another connection or another PlayoutInterface on the same file, in this
 * thread or in others, to check what a second workstation sees. They also check that reads hold
 * nothing open and that concurrent writes lose nothing.
 */
#include "components/CartRecord.h"
#include "components/DayNumber.h"
#include "components/PlayRecord.h"
#include "components/PlayoutInterface.h"
#include "components/PlayoutGeneral.h"
#include "components/PlayoutAudio.h"
#include "components/PlayoutLogging.h"
#include "components/StationDatabase.h"
#include "support/TestEnvironment.h"

#include "SampleCart.h"
#include "Workstations.h"

#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <thread>

namespace {

// Builds a cart with only its number set and every other field at CartRecord's defaults, for tests
// where the cart's content does not matter.
CartRecord cartNumbered(int number)
{
    CartRecord cart;
    cart.CartNumber = number;
    return cart;
}

// Builds a play with only the fields that place it: cart, day number, seconds into the day and the
// computer that played it, which defaults to 0.
PlayRecord playOf(int cart, int day, double time, int computer = 0)
{
    PlayRecord play;
    play.CartNumber = cart;
    play.DayNumber = day;
    play.TimeOfDay = time;
    play.ComputerNumber = computer;
    return play;
}

}  // namespace

// Fixture giving every test a new station file, Havrel3.mdb under path(), opened with true as the
// second argument, while the extra workstations in the tests open the same file with false.
class PlayoutTest : public HavrelTest {
protected:
    void SetUp() override
    {
        HavrelTest::SetUp();
        file = path("Havrel3.mdb");
        // A fatal assertion in SetUp keeps the test body from running, and lastError is printed so
        // the reason for a failed open shows in the output.
        ASSERT_EQ(playout->openStationFile(file, true), 0) << playout->lastError().toStdString();
    }

    // Fills Carts with every number from first to last inclusive in one SQL statement, going
    // straight to the table and skipping the views' checks. A recursive common table expression
    // counts x up from first until it reaches last, and each x becomes a row holding only
    // CartNumber. For example, first 1 and last 3 give rows 1, 2 and 3. Returns 0 when the
    // statement runs and 1 when it fails.
    int insertCarts(int first, int last)
    {
        // Many carts at once, straight into the table (the record of each is not the point).
        QSqlQuery q(playout->database().db());
        return q.exec(QString("WITH RECURSIVE n(x) AS (SELECT %1 UNION ALL SELECT x + 1 FROM n WHERE x < %2) "
                              "INSERT INTO \"Carts\" (\"CartNumber\") SELECT x FROM n")
                          .arg(first)
                          .arg(last))
                   ? 0
                   : 1;
    }

    QString file;
    // Shared so the test and all three views use one connection; reopening or closing through
    // playout changes what every view sees.
    std::shared_ptr<PlayoutInterface> playout = std::make_shared<PlayoutInterface>();
    // Declared after playout, so member initialisation order guarantees the interface already
    // exists when the views are built from it.
    PlayoutGeneral general{playout};
    PlayoutAudio audio{playout};
    PlayoutLogging logging{playout};
};

TEST_F(PlayoutTest, CartWriteAndReadKeepEveryField)
{
    CartRecord cart = sampleCart(1234);
    ASSERT_EQ(audio.writeCart(cart), 0) << playout->lastError().toStdString();
    EXPECT_EQ(audio.cart(1234), cart);

    // Replacing the cart replaces every field and the picture list.
    cart.Description = "Second take";
    cart.Pictures = {"only.jpg"};
    cart.Length = -1.0f;
    cart.eraseLastPlays();
    ASSERT_EQ(audio.writeCart(cart), 0);
    EXPECT_EQ(audio.cart(1234), cart);
    // A stored length of -1 reads back through cartDuration unchanged.
    EXPECT_DOUBLE_EQ(audio.cartDuration(1234), -1.0);

    ASSERT_EQ(audio.deleteCart(1234), 0);
    // A missing cart gives an empty optional without setting an error, while readCart of the same
    // number reports NoSuchCart.
    EXPECT_FALSE(audio.cart(1234).has_value());
    EXPECT_EQ(playout->lastErrorNumber(), 0) << "a missing cart is no failure";
    CartRecord read;
    EXPECT_EQ(audio.readCart(1234, read), StationDatabaseError::NoSuchCart);
    // Deleting a cart that is already gone still returns 0.
    EXPECT_EQ(audio.deleteCart(1234), 0) << "a deleted cart is already deleted";
}

TEST_F(PlayoutTest, BadCartsAreRefusedAndChangeNothing)
{
    // 0, -1 and one past MaxCartNumber are all outside the allowed range, so writing, reading and
    // logging a play each refuse them with CartOutOfRange.
    for (int number : {0, -1, CartRecord::MaxCartNumber + 1}) {
        CartRecord cart = sampleCart(number);
        EXPECT_EQ(audio.writeCart(cart), StationDatabaseError::CartOutOfRange) << number;
        CartRecord read;
        EXPECT_EQ(audio.readCart(number, read), StationDatabaseError::CartOutOfRange) << number;
        EXPECT_EQ(logging.addPlay(playOf(number, 1, 0)), StationDatabaseError::CartOutOfRange);
    }
    CartRecord tooLong = sampleCart(5);
    tooLong.setDescriptionLine(2, QString(51, 'x'));
    EXPECT_EQ(audio.writeCart(tooLong), StationDatabaseError::InvalidRecord);
    EXPECT_TRUE(playout->lastError().contains("50"));
    // Nothing was written, so even a range wider than the allowed cart numbers lists no cart.
    EXPECT_TRUE(audio.cartNumbers(CartRecord::MinCartNumber - 10, CartRecord::MaxCartNumber + 10).isEmpty());
}

TEST_F(PlayoutTest, FirstFreeCartFindsTheFirstGapAndNoneInAFullRange)
{
    // Carts 10, 11, 12 and 14 exist, which leaves 13 as the only gap between 10 and 14; only cart
    // 10 gets a real length.
    for (int n : {10, 11, 12, 14}) {
        CartRecord cart = cartNumbered(n);
        cart.Length = n == 10 ? 12.5f : -1.0f;
        ASSERT_EQ(audio.writeCart(cart), 0);
    }
    struct Case {
        int from, to;
        std::optional<int> expected;
    };
    // 10..20 passes 10 to 12 and finds 13; 13..20 finds 13 itself; 14..20 finds 15 because 14 is
    // taken; 1..20 finds 1 below every cart. 10..12 and 14..14 are fully taken and 20..10 is an
    // empty range, so these three give no number.
    const Case cases[] = {{10, 20, 13}, {13, 20, 13}, {14, 20, 15}, {1, 20, 1}, {10, 12, std::nullopt},
                          {14, 14, std::nullopt}, {20, 10, std::nullopt}};
    for (const Case& c : cases)
        EXPECT_EQ(audio.firstFreeCart(c.from, c.to), c.expected) << c.from << ".." << c.to;

    // The next cart after 12 is 14, because the gap at 13 holds no cart; nothing follows 14.
    EXPECT_EQ(audio.nextCartNumber(12), 14);
    EXPECT_EQ(audio.nextCartNumber(14), std::nullopt);
    EXPECT_EQ(audio.cartNumbers(11, 14), (QList<int>{11, 12, 14}));
    EXPECT_DOUBLE_EQ(audio.cartDuration(10), 12.5);
    EXPECT_DOUBLE_EQ(audio.cartDuration(11), -1.0) << "no audio";
    // A missing cart reads -1, the same value as a cart stored without audio.
    EXPECT_DOUBLE_EQ(audio.cartDuration(13), -1.0) << "no cart";
}

TEST_F(PlayoutTest, FirstFreeCartAmongAHundredThousandCartsIsOneQuery)
{
    // A hundred thousand consecutive carts leave no gap in 1..100000, so the first search finds
    // none, while widening the range by one finds 100001.
    ASSERT_EQ(insertCarts(1, 100000), 0);
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(audio.firstFreeCart(1, 100000), std::nullopt);
    EXPECT_EQ(audio.firstFreeCart(1, 100001), 100001);
    // Deleting 99990 opens a single gap near the top, which the search must reach past almost
    // every taken number.
    ASSERT_EQ(audio.deleteCart(99990), 0);
    EXPECT_EQ(audio.firstFreeCart(1, 100000), 99990);
    // The three-second bound fails if the search looks up each cart of the range in turn.
    EXPECT_LT(timer.elapsed(), 3000) << "an index walk, not a look-up per cart";
}

TEST_F(PlayoutTest, PlaysOfADayComeFromThatDayOnlyInTimeOrderThroughTheIndex)
{
    // Pins the conversion of 2024-06-03 so the plays below land on the intended days.
    const int day = DayNumber::fromDate(QDate(2024, 6, 3));
    ASSERT_EQ(day, 45446);
    struct Play {
        int day;
        double time;
        int cart;
    };
    // Four plays on the day, at 60, 7200, 36000 and 39600.5 seconds, are added out of order,
    // together with one play the day before and one the day after that must be left out.
    const Play added[] = {{day, 7200, 3}, {day - 1, 100, 1}, {day, 36000, 2}, {day + 1, 5, 4}, {day, 60, 5},
                          {day, 39600.5, 6}};
    for (const Play& p : added) {
        PlayRecord play = playOf(p.cart, p.day, p.time, 1);
        play.PlayedDuration = 30.5;
        play.Flags = 1;
        play.User = "anna";
        play.PlayReference = "P" + QString::number(p.cart);
        play.LogReference = "L";
        play.Player = "2";
        play.Hardware = "GPIO";
        ASSERT_EQ(logging.addPlay(play), 0) << playout->lastError().toStdString();
    }

    QList<int> carts;
    const QList<PlayRecord> plays = logging.playsOfDay(day);
    for (const PlayRecord& p : plays)
        carts << p.CartNumber;
    // In time order: 60 is cart 5, 7200 is cart 3, 36000 is cart 2 and 39600.5 is cart 6.
    EXPECT_EQ(carts, (QList<int>{5, 3, 2, 6}));
    // The second play in time order, cart 3, must come back with every field the loop set.
    EXPECT_EQ(plays[1], (PlayRecord{3, day, 7200, 30.5, 1, 1, "anna", "P3", "L", "2", "GPIO"}));

    carts.clear();
    // Both bounds are inclusive: the plays at exactly 36000 and 39600.5 are both returned.
    for (const PlayRecord& p : logging.playsOfDay(day, 36000, 39600.5))
        carts << p.CartNumber;
    EXPECT_EQ(carts, (QList<int>{2, 6}));

    carts.clear();
    // Across the day before and the day, limited to carts 2 to 5: cart 1 and cart 6 fall outside
    // the cart range and cart 4 falls on the day after, which leaves 5, 3 and 2 in time order.
    for (const PlayRecord& p : logging.plays(day - 1, day, 2, 5))
        carts << p.CartNumber;
    EXPECT_EQ(carts, (QList<int>{5, 3, 2}));

    // The day's plays come from the index already in their order: no scan, no sort.
    QSqlQuery plan(playout->database().db());
    // EXPLAIN QUERY PLAN describes how SQLite would run a query for one day's plays ordered by
    // time and cart, and column 3 of each row is the detail text.
    ASSERT_TRUE(plan.exec("EXPLAIN QUERY PLAN SELECT * FROM \"Plays\" WHERE \"PlayDay\" = 1 AND \"PlayTime\" >= 0 "
                          "AND \"PlayTime\" <= 86400 ORDER BY \"PlayTime\", \"CartNumber\""));
    QString detail;
    while (plan.next())
        detail += plan.value(3).toString() + '\n';
    EXPECT_TRUE(detail.contains("PlaysByDay")) << detail.toStdString();
    // Both spellings of a full scan of Plays are refused.
    EXPECT_FALSE(detail.contains("SCAN \"Plays\"") || detail.contains("SCAN Plays")) << detail.toStdString();
    // A temporary B-tree in the plan would mean SQLite sorts the rows itself instead of reading
    // them in index order.
    EXPECT_FALSE(detail.contains("TEMP B-TREE")) << detail.toStdString();
}

TEST_F(PlayoutTest, ReadsLeaveNoReadOpenSoTheLogCanBeCheckpointed)
{
    ASSERT_EQ(audio.writeCart(sampleCart(7)), 0);
    const int day = DayNumber::fromDate(QDate(2024, 5, 6));
    ASSERT_EQ(logging.addPlay(playOf(7, day, 60)), 0);
    ASSERT_EQ(logging.addPlay(playOf(7, day, 120)), 0);

    // Every read the views keep prepared, including the ones that stop early.
    CartRecord read;
    ASSERT_EQ(audio.readCart(7, read), 0);
    EXPECT_EQ(audio.readCart(8, read), StationDatabaseError::NoSuchCart);
    EXPECT_TRUE(audio.cartExists(7));
    EXPECT_EQ(audio.firstFreeCart(7, 100), 8);
    EXPECT_EQ(audio.nextCartNumber(1), 7);
    EXPECT_GE(audio.cartDuration(7), -1.0);
    // The range 0..90 holds the play at 60 but not the one at 120.
    EXPECT_EQ(logging.playsOfDay(day, 0, 90).size(), 1);

    // Another workstation writes and empties the log: a read left open here would stop the
    // checkpoint (it reports itself busy rather than wait).
    const QString name = QStringLiteral("other-workstation");
    {
        // A separate Qt connection on the same file acts as the other workstation; a busy timeout
        // of 0 makes a locked database fail at once.
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        other.setDatabaseName(file);
        other.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=0"));
        ASSERT_TRUE(other.open());
        QSqlQuery q(other);
        ASSERT_TRUE(q.exec("INSERT INTO \"StationSettings\" VALUES ('Other', 'x')")) << q.lastError().text().toStdString();
        // The first column of the checkpoint result is the busy flag, which is 0 only when the
        // checkpoint completed.
        ASSERT_TRUE(q.exec("PRAGMA wal_checkpoint(TRUNCATE)") && q.next()) << q.lastError().text().toStdString();
        EXPECT_EQ(q.value(0).toInt(), 0) << "the checkpoint was held back by an open read";
    }
    // Called after the block ends, because the QSqlDatabase and QSqlQuery objects must be
    // destroyed before their connection is removed.
    QSqlDatabase::removeDatabase(name);
    // The setting written by the other connection is visible through this workstation's view.
    EXPECT_EQ(general.setting("Other"), "x");
}

namespace {

// Holds the text of each Qt message above debug and info level while keepWarning is the installed
// handler.
QStringList g_qtWarnings;

void keepWarning(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        g_qtWarnings << text;
}

}  // namespace

TEST_F(PlayoutTest, KeptStatementsGoWithTheConnection)
{
    CartRecord first = sampleCart(5);
    first.Description = "First file";
    ASSERT_EQ(audio.writeCart(first), 0);
    ASSERT_EQ(audio.cart(5)->Description, "First file");

    // Reopening on another file: the reads are prepared on the new connection.
    const QString second = path("Second.mdb");
    // After the switch, cart 5 of the first file is no longer found, and the miss sets no error.
    ASSERT_EQ(playout->openStationFile(second, true), 0) << playout->lastError().toStdString();
    EXPECT_FALSE(audio.cart(5).has_value());
    EXPECT_EQ(playout->lastErrorNumber(), 0);
    CartRecord other = sampleCart(5);
    other.Description = "Second file";
    ASSERT_EQ(audio.writeCart(other), 0);
    EXPECT_EQ(audio.cart(5)->Description, "Second file");

    // Closing leaves no query on the connection it removes.
    g_qtWarnings.clear();
    // Qt reports a query still alive on a connection that is being removed as a warning, so
    // catching warnings during the close shows whether a kept statement outlived it.
    const QtMessageHandler previous = qInstallMessageHandler(keepWarning);
    playout->closeStationDatabase();
    // The previous handler is restored at once, so messages from the rest of the run are reported
    // as usual.
    qInstallMessageHandler(previous);
    EXPECT_TRUE(g_qtWarnings.isEmpty()) << g_qtWarnings.join('\n').toStdString();
    EXPECT_FALSE(audio.cart(5).has_value());
    // After closing, cart() still returns nothing, but unlike the missing-cart case it sets
    // NoDatabase.
    EXPECT_EQ(playout->lastErrorNumber(), StationDatabaseError::NoDatabase);
}

TEST_F(PlayoutTest, AddingPlaysKeepsTheFiveNewestOnTheCart)
{
    ASSERT_EQ(audio.writeCart(cartNumbered(77)), 0);
    const int day = DayNumber::fromDate(QDate(2024, 1, 10));
    // Seven plays on days day+0 to day+6, each at i hours and by computer i, are added out of
    // order.
    for (int i : {2, 6, 0, 4, 1, 5, 3})
        ASSERT_EQ(logging.addPlay(playOf(77, day + i, 3600.0 * i, i)), 0);
    const CartRecord cart = *audio.cart(77);
    for (int slot = 0; slot < 5; ++slot) {
        // Slots run newest first: slot 0 holds play 6 and slot 4 holds play 2, so plays 0 and 1
        // are dropped.
        const int i = 6 - slot;
        EXPECT_EQ(cart.LastPlayDate[slot], QDateTime(QDate(2024, 1, 10).addDays(i), QTime(i, 0))) << slot;
        EXPECT_EQ(cart.LastPlayBy[slot], i);
    }
    // The count includes all seven plays, though only five are kept on the cart.
    EXPECT_EQ(cart.PlayCount, 7);

    ASSERT_EQ(audio.eraseLastPlays(77), 0);
    const CartRecord erased = *audio.cart(77);
    EXPECT_FALSE(erased.LastPlayDate[0].isValid());
    EXPECT_EQ(erased.LastPlayBy[0], 0);
    EXPECT_EQ(logging.plays(day, day + 6, 77, 77).size(), 7) << "the play logs are untouched";
    // Cart 78 was never written, so erasing its last plays fails.
    EXPECT_EQ(audio.eraseLastPlays(78), StationDatabaseError::NoSuchCart);
    EXPECT_EQ(logging.addPlay(playOf(78, day, 0)), 0) << "a play of a deleted cart is still logged";
}

TEST_F(PlayoutTest, ComputersAndStationSettings)
{
    ASSERT_EQ(general.addComputer(3, "Studio B"), 0);
    ASSERT_EQ(general.addComputer(0, "Studio A"), 0);
    // Adding computer 3 again replaces its name instead of adding a second entry, and the list
    // comes back ordered by number.
    ASSERT_EQ(general.addComputer(3, "Studio B (news)"), 0);
    EXPECT_EQ(general.computers(), (QList<StationComputer>{{0, "Studio A"}, {3, "Studio B (news)"}}));
    EXPECT_EQ(general.computerName(0), "Studio A");
    // An unknown computer number gives an empty name.
    EXPECT_EQ(general.computerName(7), "");

    // Defaults of a new station.
    EXPECT_EQ(general.mainAudioFormat(), (StationAudioFormat{1, 44100, 2, 16, 0}));
    EXPECT_EQ(general.normaliseLevel(), 0.0);
    EXPECT_EQ(general.loudnessTarget(), std::nullopt);
    EXPECT_EQ(general.truePeakCeiling(), -1.0);
    EXPECT_FALSE(general.autoTop());
    EXPECT_TRUE(general.linkAllowed());
    EXPECT_TRUE(general.freeDbLookupAllowed());
    EXPECT_FALSE(general.numberFromFileNameDigits());
    EXPECT_EQ(general.reconciliationSettingsFile(), "");
    EXPECT_EQ(general.levelTriggerMode(), PlayoutGeneral::LevelTriggerNever);
    EXPECT_EQ(general.firstCartNumber(), 1);
    EXPECT_EQ(general.lastCartNumber(), 99999);

    // Differs from the default format in every field but channels, so the read by the other
    // workstation below can only match if it was stored.
    const StationAudioFormat mp2{0x50, 48000, 2, 0, 256000};
    ASSERT_EQ(general.setMainAudioFormat(mp2), 0);
    ASSERT_EQ(general.setRecordingFormat(StationAudioFormat{1, 48000, 1, 24, 0}), 0);
    ASSERT_EQ(general.setNormaliseLevel(89.5), 0);
    ASSERT_EQ(general.setLoudnessTarget(-16.5), 0);
    ASSERT_EQ(general.setTruePeakCeiling(-2), 0);
    ASSERT_EQ(general.setAutoTop(true), 0);
    ASSERT_EQ(general.setLinkAllowed(false), 0);
    ASSERT_EQ(general.setFreeDbLookupAllowed(false), 0);
    // Together these options must make numberFromFileNameDigits read true on the other
    // workstation.
    ASSERT_EQ(general.setNumberingOptions(4096 | 1), 0);
    ASSERT_EQ(general.setReconciliationSettingsFile("/station/rec/settings.ini"), 0);
    ASSERT_EQ(general.setLevelTriggerMode(PlayoutGeneral::LevelTriggerAsk), 0);
    ASSERT_EQ(general.setLevelTriggerLevel(12.5), 0);
    ASSERT_EQ(general.setCartNumberRange(1000, 50000), 0);

    // Values out of range are refused and change nothing.
    EXPECT_EQ(general.setNormaliseLevel(101), StationDatabaseError::InvalidValue);
    EXPECT_EQ(general.setLoudnessTarget(0.5), StationDatabaseError::InvalidValue);
    EXPECT_EQ(general.setLoudnessTarget(-70.5), StationDatabaseError::InvalidValue);
    EXPECT_EQ(general.setTruePeakCeiling(0.1), StationDatabaseError::InvalidValue);
    EXPECT_EQ(general.setTruePeakCeiling(-21), StationDatabaseError::InvalidValue);
    EXPECT_EQ(general.setLevelTriggerMode(3), StationDatabaseError::InvalidValue);
    EXPECT_EQ(general.setLevelTriggerLevel(-1), StationDatabaseError::InvalidValue);
    EXPECT_EQ(general.setCartNumberRange(500, 10), StationDatabaseError::CartOutOfRange);
    EXPECT_EQ(general.setMainAudioFormat(StationAudioFormat{1, 0, 2, 16, 0}), StationDatabaseError::InvalidValue);

    // Another workstation reads what was stored.
    auto other = std::make_shared<PlayoutInterface>();
    // A separate interface opened on the same file, so its values come from the file and not from
    // the first interface.
    ASSERT_EQ(other->openStationFile(file, false), 0);
    const PlayoutGeneral g(other);
    EXPECT_EQ(g.mainAudioFormat(), mp2);
    EXPECT_EQ(g.recordingFormat(), (StationAudioFormat{1, 48000, 1, 24, 0}));
    EXPECT_EQ(g.normaliseLevel(), 89.5);
    EXPECT_EQ(g.loudnessTarget(), -16.5);
    EXPECT_EQ(g.truePeakCeiling(), -2.0);
    EXPECT_TRUE(g.autoTop());
    EXPECT_FALSE(g.linkAllowed());
    EXPECT_FALSE(g.freeDbLookupAllowed());
    EXPECT_TRUE(g.numberFromFileNameDigits());
    EXPECT_EQ(g.reconciliationSettingsFile(), "/station/rec/settings.ini");
    EXPECT_EQ(g.levelTriggerMode(), PlayoutGeneral::LevelTriggerAsk);
    EXPECT_EQ(g.levelTriggerLevel(), 12.5);
    EXPECT_EQ(g.firstCartNumber(), 1000);
    EXPECT_EQ(g.lastCartNumber(), 50000);
}

TEST_F(PlayoutTest, ScheduledLogIsEmptiedInOneGo)
{
    const QList<ScheduledItem> items{{45000, 60, 1, 1, "Song", 200, "S1"},
                                     {45000, 30, 0, 3, "Link", 10, "S2"},
                                     {45001, 0, 2, 2, "Advert", 30, "S3"}};
    ASSERT_EQ(logging.addScheduledItems(items), 0);
    EXPECT_EQ(logging.scheduledItemCount(), 3);
    // Items are not returned in insertion order: at 45000, the item with 30 comes before the one
    // with 60.
    EXPECT_EQ(logging.scheduledItems(), (QList<ScheduledItem>{items[1], items[0], items[2]}));
    // A batch with a negative cart number is refused and adds nothing.
    EXPECT_EQ(logging.addScheduledItems({{45002, 0, -4, 0, "bad", 0, ""}}), StationDatabaseError::CartOutOfRange);
    EXPECT_EQ(logging.scheduledItemCount(), 3);
    ASSERT_EQ(logging.removeAllScheduledItems(), 0);
    EXPECT_EQ(logging.scheduledItemCount(), 0);

    playout->closeStationDatabase();
    EXPECT_EQ(logging.removeAllScheduledItems(), StationDatabaseError::NoDatabase);
    // Without a database, the count reads -1, which tells a failure apart from an empty log.
    EXPECT_EQ(logging.scheduledItemCount(), -1);
}

TEST_F(PlayoutTest, TwoWorkstationsWritingAtOnceLoseNothing)
{
    ASSERT_EQ(audio.writeCart(cartNumbered(1)), 0);
    constexpr int kPlaysEach = 150;
    const int day = DayNumber::fromDate(QDate(2024, 2, 1));
    int failures[2] = {0, 0};
    QString errors[2];
    // Each thread opens its own PlayoutInterface, because a Qt database connection may only be
    // used from the thread that created it.
    auto workstation = [&](int which) {
        auto own = std::make_shared<PlayoutInterface>();
        if (own->openStationFile(file, false) != 0) {
            // -1 marks a failed open, which is distinct from a count of failed writes.
            failures[which] = -1;
            errors[which] = own->lastError();
            return;
        }
        PlayoutLogging log(own);
        PlayoutAudio carts(own);
        for (int i = 0; i < kPlaysEach; ++i) {
            // Each round logs a play of cart 1, which changes that cart's last plays and count,
            // and writes a new cart, 1000 + i in the first thread and 2000 + i in the second. Both
            // threads therefore contend for the same cart row and the same tables.
            if (log.addPlay(playOf(1, day, i, which)) ||
                carts.writeCart(cartNumbered(1000 * (which + 1) + i))) {
                ++failures[which];
                errors[which] = own->lastError();
            }
        }
    };
    std::thread a(workstation, 0);
    std::thread b(workstation, 1);
    a.join();
    b.join();
    EXPECT_EQ(failures[0], 0) << errors[0].toStdString();
    EXPECT_EQ(failures[1], 0) << errors[1].toStdString();

    // 300 plays, a PlayCount of 300 and 300 new carts show that every write from both threads
    // landed.
    EXPECT_EQ(logging.playsOfDay(day).size(), 2 * kPlaysEach);
    EXPECT_EQ(audio.cart(1)->PlayCount, 2 * kPlaysEach) << "no read-then-write of the last plays was lost";
    EXPECT_EQ(audio.cartNumbers(1000, 2999).size(), 2 * kPlaysEach);
}

TEST_F(PlayoutTest, WorkstationsChangingACartWhileOthersLogItsPlaysLoseNothing)
{
    // Gives the shared scenario a way to open each extra workstation on this test's file, together
    // with this fixture's audio and logging views.
    expectPlaysAndChangesOfOneCartKept([&](PlayoutInterface& own) { return own.openStationFile(file, false); }, audio,
                                       logging);
}
