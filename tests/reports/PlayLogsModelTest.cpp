/*
 * Checks PlayLogsModel, the list behind the play logs report, and the two stores it keeps its
 * lines in. Lines arrive either from a full run over the station's logs, through run from
 * PlayLogsStationTest, or straight as PlayBatch objects through reset and addPlays, as the play
 * search hands them over. A collated list holds one line per cart with its count. The tests cover
 * columns and keys, column texts, stable sorting that keeps selections on their lines, memory per
 * line, and how PlayLogsLineBlocks and PlayLogsTextPool keep stored lines and texts in place as
 * more are added.
 */
#include "reports/PlayLogsModel.h"

#include "PlayLogsStation.h"

#include <QLocale>

namespace {

using namespace PlayLogsColumn;

class PlayLogsModelTest : public PlayLogsStationTest {
protected:
    void SetUp() override
    {
        PlayLogsStationTest::SetUp();
        cart(10, "Morning", "Jingle", 12.5f);
        cart(20, "News Bed");
        cart(30, "Weather", {}, -1.0f);
    }

    // Gathers one column's texts in row order, so the result of a sort reads as a list.
    static QStringList column(const PlayLogsModel& model, int c)
    {
        QStringList texts;
        for (int row = 0; row < model.rowCount(); ++row)
            texts << model.text(row, c);
        return texts;
    }
};

// Synthetic plays of one cart, for what the list does with more plays than a test logs.
PlayBatch playsOf(int cart, int count, int day = 46083)
{
    PlayBatch batch;
    batch.carts << PlayedCart{cart, QStringLiteral("Cart %1").arg(cart)};
    for (int i = 0; i < count; ++i)
        batch.plays << FoundPlay{cart, day, double(i % 86400), 10.0, 1};
    return batch;
}

}  // namespace

TEST_F(PlayLogsModelTest, HeadingsAndKeysAreTheListsColumnsInOrder)
{
    EXPECT_EQ(PlayLogsModel::headings(),
              (QStringList{"Date", "Time", "Count", "Count Numbers", "Duration", "Duration (Secs)", "Played",
                           "Played (Secs)", "Cart", "Description", "Location", "Login", "Reference", "Log Reference",
                           "Player", "Active Hardware"}));
    EXPECT_EQ(PlayLogsModel::keys(),
              (QStringList{"PLAYDATE", "PLAYTIME", "COUNT", "COUNTNUMBERS", "DURATION", "DURATIONSECS", "PLAYLENGTH",
                           "PLAYLENGTHSECS", "HDREF", "DESCRIPTION", "LOCATION", "LOGIN", "PLAYREFERENCE",
                           "LOGREFERENCE", "PLAYER", "HARDWARE"}));
    // Keys match regardless of case, and an unknown key gives -1.
    EXPECT_EQ(PlayLogsModel::columnOfKey("countnumbers"), CountNumbers);
    EXPECT_EQ(PlayLogsModel::columnOfKey("NOSUCHKEY"), -1);
}

TEST_F(PlayLogsModelTest, APlaysLineShowsThePlayAndACollatedLineItsCartsCount)
{
    // The 0.4 s fraction does not carry into the shown time, which stays 14:03:27.
    play(10, kDay, at(14, 3, 27) + 0.4, 12.6, 2, "P45000-1-3");
    play(10, kDay + 1, at(9, 15), 11.0, 1, "P45001");
    PlayLogsModel model;
    // Only computer 2 gets a name, so its play shows "Studio 2" while computer 1's play shows its
    // number.
    model.setComputerNames({{2, "Studio 2"}});
    ASSERT_TRUE(run(model, days(kDay, kDay + 1)));
    ASSERT_EQ(model.rowCount(), 2);
    const QString monday = QLocale().toString(QDate(2026, 3, 2), QLocale::LongFormat);
    EXPECT_EQ(model.lineTexts(0),
              (QStringList{monday, "14:03:27", "n/a", "n/a", "0:12.5", "12.5", "0:12.6", "12.6", "10",
                           "Morning Jingle", "Studio 2", "Anna", "P45000-1-3", "L-10", "Player 1", "Card 1"}));
    EXPECT_EQ(model.text(1, Location), "1");  // a computer without a name shows its number
    // A plays line has no key. A collated line's key is its cart number followed by c.
    EXPECT_EQ(model.lineKey(0), QString());

    // Collated, both plays become one line for cart 10. Its date and time are the later play's,
    // its count is 2 and its count number is padded to five digits. The per-play columns show n/a
    // and the played seconds show 0.
    ASSERT_TRUE(run(model, days(kDay, kDay + 1) + " Collate=\"1\""));
    ASSERT_EQ(model.rowCount(), 1);
    const QString tuesday = QLocale().toString(QDate(2026, 3, 3), QLocale::LongFormat);
    EXPECT_EQ(model.lineTexts(0), (QStringList{tuesday, "09:15:00", "2", "00002", "0:12.5", "12.5", "n/a", "0",
                                               "10", "Morning Jingle", "n/a", "n/a", "n/a", "n/a", "n/a", "n/a"}));
    EXPECT_EQ(model.lineKey(0), "10c");
    EXPECT_EQ(model.rowOfCart(10), 0);
}

TEST_F(PlayLogsModelTest, ACollatedListPutsTheMostPlayedCartFirst)
{
    for (int i = 0; i < 9; ++i)
        play(20, kDay, at(8, i));
    for (int i = 0; i < 12; ++i)
        play(10, kDay, at(9, i));
    play(30, kDay, at(10));
    PlayLogsModel model;
    ASSERT_TRUE(run(model, days(kDay, kDay) + " Collate=\"1\""));
    EXPECT_EQ(column(model, Cart), (QStringList{"10", "20", "30"}));
    EXPECT_EQ(column(model, Count), (QStringList{"12", "9", "1"}));
    EXPECT_EQ(column(model, CountNumbers), (QStringList{"00012", "00009", "00001"}));
    // A collated list is sorted by count number, highest first, from the start.
    EXPECT_EQ(model.sortColumn(), CountNumbers);
    EXPECT_EQ(model.sortOrder(), Qt::DescendingOrder);
}

TEST_F(PlayLogsModelTest, CountNumbersSortByTheCountNotTheText)
{
    PlayLogsModel model;
    model.reset(true);
    // Handed over as the search would: a few batches, the carts with their first plays.
    model.addPlays(playsOf(1, 99999));
    model.addPlays(playsOf(2, 100000));
    model.addPlays(playsOf(3, 5));
    model.settle();
    EXPECT_EQ(column(model, CountNumbers), (QStringList{"100000", "99999", "00005"}));
    model.sort(CountNumbers, Qt::AscendingOrder);
    EXPECT_EQ(column(model, Cart), (QStringList{"3", "1", "2"}));
    model.sort(Count, Qt::DescendingOrder);
    EXPECT_EQ(column(model, Cart), (QStringList{"2", "1", "3"}));
}

TEST_F(PlayLogsModelTest, SortingKeepsTheSelectionOnItsLinesAndEqualLinesInOrder)
{
    play(20, kDay, at(8), 40.0, 1, "A");
    play(10, kDay, at(9), 20.0, 1, "B");
    play(20, kDay + 1, at(7), 30.0, 1, "C");
    play(10, kDay + 1, at(6), 10.0, 1, "D");
    PlayLogsModel model;
    ASSERT_TRUE(run(model, days(kDay, kDay + 1)));
    // The run lists plays by day, then by time: A (08:00) and B (09:00) on the first day, then D
    // (06:00) and C (07:00) on the second.
    EXPECT_EQ(column(model, Reference), (QStringList{"A", "B", "D", "C"}));
    // The persistent index follows B's line through each sort, and the loop checks it by its
    // reference.
    const QPersistentModelIndex selected(model.index(1, 0));  // "B"

    struct Case {
        int column;
        Qt::SortOrder order;
        QStringList references;
    };
    // Equal keys keep their current order: cart ascending puts B before D (both cart 10) because B
    // came first. Dates sort by day and time together, so descending puts C (day two, 07:00)
    // before D (06:00).
    const QList<Case> cases{
        {Cart, Qt::AscendingOrder, {"B", "D", "A", "C"}},
        {Cart, Qt::DescendingOrder, {"A", "C", "B", "D"}},
        {Time, Qt::AscendingOrder, {"D", "C", "A", "B"}},
        {Date, Qt::DescendingOrder, {"C", "D", "B", "A"}},
        {PlayedSecs, Qt::AscendingOrder, {"D", "B", "C", "A"}},
        {Reference, Qt::DescendingOrder, {"D", "C", "B", "A"}},
    };
    for (const Case& c : cases) {
        model.sort(c.column, c.order);
        EXPECT_EQ(column(model, Reference), c.references) << c.column;
        EXPECT_EQ(model.text(selected.row(), Reference), "B") << c.column;
    }
}

TEST_F(PlayLogsModelTest, PlaysOfCartsThatAreGoneAreLeftOut)
{
    play(10, kDay, at(8));
    play(99, kDay, at(9));  // no such cart
    play(20, kDay, at(10));
    PlayLogsModel model;
    ASSERT_TRUE(run(model, days(kDay, kDay)));
    // The play of cart 99, which has no cart details, gives no line.
    EXPECT_EQ(column(model, Cart), (QStringList{"10", "20"}));
}

TEST_F(PlayLogsModelTest, AListedPlayTakesAFewNumbersAndShareRepeatedTexts)
{
    PlayLogsModel model;
    model.reset(false);
    PlayBatch batch;
    batch.carts << PlayedCart{1, QStringLiteral("A cart with a long description of forty")};
    constexpr int kPlays = 100000;
    // User and hardware are the same for every play and the player has two values, so only each
    // play's reference is new text. The day changes every 10000 plays.
    for (int i = 0; i < kPlays; ++i) {
        FoundPlay play{1, 46083 + i / 10000, double(i % 86400), 30.0, 1 + i % 3};
        play.User = QStringLiteral("Overnight presenter");
        play.Player = QStringLiteral("Player %1").arg(i % 2);
        play.Hardware = QStringLiteral("Sound card");
        play.PlayReference = QStringLiteral("P%1").arg(i);
        batch.plays << play;
    }
    model.addPlays(batch);
    ASSERT_EQ(model.rowCount(), kPlays);
    // The last line reads back its own reference, so the shared texts have not mixed lines up.
    EXPECT_EQ(model.text(kPlays - 1, Reference), QStringLiteral("P%1").arg(kPlays - 1));
    EXPECT_EQ(model.text(kPlays - 1, Player), "Player 1");
    // The numbers of a line (44 bytes) and the one text of its own, a reference of a few
    // bytes; the shared texts and the growth room of the lists make up the rest.
    EXPECT_LT(double(model.memoryUsed()) / kPlays, 80.0);
}

TEST_F(PlayLogsModelTest, LinesAddedLaterNeverMoveThoseHeldAndSortAcrossBlocks)
{
    PlayLogsModel model;
    model.reset(false);
    // Two whole blocks of lines and a few more, added batch by batch as a run adds them.
    constexpr int kPlays = 2 * int(PlayLogsLineBlocks<int>::BlockLines) + 3;
    // Batches of PlaySearch::BatchPlays plays, the last one short.
    for (int from = 0; from < kPlays; from += PlaySearch::BatchPlays) {
        PlayBatch batch;
        batch.carts << PlayedCart{7, QStringLiteral("Seven")};
        for (int i = from; i < std::min(kPlays, from + PlaySearch::BatchPlays); ++i)
            batch.plays << FoundPlay{7, 46083 + i / 20000, double(i % 86400), double(i % 500), 1, 0, {}, {}, {}, {}, {}};
        model.addPlays(batch);
    }
    ASSERT_EQ(model.rowCount(), kPlays);
    // The rows on each side of a block boundary, and the last row, read back their own day and
    // time.
    for (int row : {0, int(PlayLogsLineBlocks<int>::BlockLines) - 1, int(PlayLogsLineBlocks<int>::BlockLines), kPlays - 1}) {
        EXPECT_EQ(model.dayAt(row), 46083 + row / 20000) << row;
        EXPECT_EQ(model.secondsAt(row), row % 86400) << row;
    }
    // Memory stays under 64 bytes a line, allowing for up to one block of room not yet used.
    EXPECT_LT(model.memoryUsed(), std::size_t(kPlays + PlayLogsLineBlocks<int>::BlockLines) * 64u);

    // The sort must stay stable across blocks, with each played length at least the next one.
    model.sort(PlayedSecs, Qt::DescendingOrder);
    for (int row = 1; row < kPlays; ++row)
        ASSERT_GE(model.playedSecondsAt(row - 1), model.playedSecondsAt(row)) << row;
    // Equal lines keep their order: the first line played 499 s is the first play with 499.
    EXPECT_EQ(model.secondsAt(0), 499);
}

TEST(PlayLogsLineBlocksTest, AddingLinesLeavesEveryHeldLineWhereItIs)
{
    PlayLogsLineBlocks<int> lines;
    lines.push_back(41);
    // A pointer into the first block, taken before any growth, must still point at the first line.
    const int* first = &lines[0];
    // Three full blocks and one line in a fourth.
    const std::size_t count = 3 * PlayLogsLineBlocks<int>::BlockLines + 1;
    for (std::size_t i = 1; i < count; ++i)
        lines.push_back(int(i) + 41);
    EXPECT_EQ(&lines[0], first);
    ASSERT_EQ(lines.size(), count);
    EXPECT_EQ(lines.capacity(), 4 * PlayLogsLineBlocks<int>::BlockLines) << "one block partly empty at most";
    for (std::size_t i : {std::size_t(0), PlayLogsLineBlocks<int>::BlockLines - 1, PlayLogsLineBlocks<int>::BlockLines, count - 1})
        EXPECT_EQ(lines[i], int(i) + 41) << i;
    // clear gives back every block and leaves no capacity.
    lines.clear();
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(lines.capacity(), 0u);
}

TEST_F(PlayLogsModelTest, TheStatusBarCountsSelectedPlaysOrCarts)
{
    struct Case {
        bool collated;
        int selected;
        const char* text;
    };
    // Plays lists count plays and collated lists count carts. Zero gets a sentence of its own.
    const QList<Case> cases{
        {false, 0, "No plays selected"},
        {false, 1, "1 play(s) selected."},
        {false, 250, "250 play(s) selected."},
        {true, 0, "No carts selected"},
        {true, 3, "3 cart(s) selected."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlayLogsModel::selectionText(c.collated, c.selected), c.text) << c.text;
}

TEST_F(PlayLogsModelTest, TimesShowTheSecondTheyAreInAndTheLastMomentStaysOnItsDay)
{
    PlayLogsModel model;
    model.reset(false);
    PlayBatch batch;
    batch.carts << PlayedCart{1, QStringLiteral("One")};
    // 12.9996 s shows as second 13, while 59.9994 s stays at 59 and 3599.5 s stays 00:59:59.
    // EndOfDay and 86399.9999 s both show 23:59:59 rather than rolling into the next day.
    for (double time : {0.0, 12.9996, 59.9994, 3599.5, PlaySearchCriteria::EndOfDay, 86399.9999})
        batch.plays << FoundPlay{1, 46083, time, 0.0, 1};
    model.addPlays(batch);
    EXPECT_EQ(column(model, Time), (QStringList{"00:00:00", "00:00:13", "00:00:59", "00:59:59", "23:59:59", "23:59:59"}));
}

TEST(PlayLogsTextPoolTest, TextsKeepTheirIdsAcrossBlocksAndALongTextGetsABlockOfItsOwn)
{
    PlayLogsTextPool pool;
    // An empty text gets the Empty id.
    EXPECT_EQ(pool.add(QString()), PlayLogsTextPool::Empty);
    // This text is longer than a whole block, so it cannot fit in a shared block.
    const QString longText(int(PlayLogsTextPool::BlockBytes) + 5, QLatin1Char('x'));
    QList<std::pair<PlayLogsTextPool::Id, QString>> added;
    // Unique texts (as play references are) over several blocks, a long one among them.
    for (int i = 0; i < 300000; ++i) {
        // Each text is unique and holds up to 39 é letters, which are outside ASCII. Text 150000
        // is the long one.
        const QString text = i == 150000 ? longText : QStringLiteral("P%1-%2").arg(i).arg(QString(i % 40, QChar(u'é')));
        added << std::pair{pool.add(text), text};
    }
    // 300000 texts fill more than three blocks, so ids must hold across block boundaries.
    EXPECT_GT(pool.byteSize(), 3 * PlayLogsTextPool::BlockBytes);
    for (const auto& [id, text] : added)
        ASSERT_EQ(pool.text(id), text) << text.left(20).toStdString();
    EXPECT_EQ(pool.text(PlayLogsTextPool::Empty), QString());
    pool.clear();
    // clear frees the blocks and leaves the pool under 64 bytes.
    EXPECT_LT(pool.byteSize(), 64u);
}
