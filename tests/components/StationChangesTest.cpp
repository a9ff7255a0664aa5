/*
 * Tests how committed changes to carts and plays in a Station Database reach listeners. The
 * connection that commits emits its signals at once; other connections emit only when their
 * ChangeFeed is polled. The first fixture runs on both a SQLite file and a database on a server;
 * the second covers one workstation's feed, including schema upgrade, a change whose record fails,
 * logging of failing polls, and saves through CartStore. Heard turns signals into strings, and
 * pollAll drains a feed.
 */
#include "components/CartRecord.h"
#include "components/ChangePoller.h"
#include "components/ChangeTable.h"
#include "components/CartStore.h"
#include "components/DayNumber.h"
#include "components/PlayoutInterface.h"
#include "components/PlayoutAudio.h"
#include "components/PlayoutLogging.h"
#include "components/RereduridInterface.h"
#include "components/SettingsProfile.h"
#include "components/StationChanges.h"
#include "components/StationDatabase.h"
#include "setup/DAO_DatabaseFunctions.h"
#include "components/ServerLocation.h"
#include "components/SuiteDatabase.h"
#include "support/PostgresServer.h"
#include "support/ScriptedComponentDialogs.h"
#include "support/SharedStoreTest.h"
#include "support/TestEnvironment.h"

#include "CartStoreTestFiles.h"
#include "SampleCart.h"
#include "Workstations.h"

#include <QDir>
#include <QSqlQuery>

#include <atomic>
#include <latch>
#include <utility>

namespace {

// Name of the server database this suite creates; it is also passed to SharedStoreTest.
const QString kServerName = QStringLiteral("havrel_station_changes");

// Joins cart numbers with commas, so {500, 501} gives "500,501".
QString cartList(const QList<int>& carts)
{
    QStringList numbers;
    for (const int cart : carts)
        numbers << QString::number(cart);
    return numbers.join(u',');
}

// What one connection's listeners heard, in order: "added 500", "changed 500,501", ...
class Heard {
public:
    // Direct connections run each slot on the emitting thread at the moment of emission, so take()
    // right after a call sees it without an event loop. m_context is the receiver, so the
    // connections end when this Heard is destroyed.
    explicit Heard(StationChanges& changes)
    {
        // Makes a slot that records the word followed by the cart list.
        const auto note = [this](const char* what) {
            return [this, what](const QList<int>& carts) {
                m_heard << QString::fromLatin1(what) + ' ' + cartList(carts);
            };
        };
        QObject::connect(&changes, &StationChanges::cartsAdded, &m_context, note("added"), Qt::DirectConnection);
        QObject::connect(&changes, &StationChanges::cartsChanged, &m_context, note("changed"), Qt::DirectConnection);
        QObject::connect(&changes, &StationChanges::cartsDeleted, &m_context, note("deleted"), Qt::DirectConnection);
        QObject::connect(&changes, &StationChanges::playsAdded, &m_context, note("played"), Qt::DirectConnection);
        QObject::connect(&changes, &ChangeFeed::changesMissed, &m_context, [this] { m_heard << "missed"; },
                         Qt::DirectConnection);
    }

    // What was heard since the last call.
    QStringList take() { return std::exchange(m_heard, {}); }

private:
    QObject m_context;
    QStringList m_heard;
};

// Polls until nothing more waits; empty, or why a poll failed.
QString pollAll(ChangeFeed& feed)
{
    // Loops until a poll reports neither more waiting nor busy; the first failed poll ends the
    // loop with its error.
    for (;;) {
        const ChangePoll poll = feed.poll();
        if (poll.failed())
            return poll.error;
        if (!poll.more && !poll.busy)
            return {};
    }
}

qint64 storedChanges(const StationDatabase& database)
{
    // Counts rows through this database's own connection; a failed query fails the test, and the
    // returned value is then not meaningful.
    QSqlQuery q(database.db());
    EXPECT_TRUE(q.exec("SELECT COUNT(*) FROM \"Changes\"") && q.next());
    return q.value(0).toLongLong();
}

}  // namespace

// Workstations of one station, each with its own connection to its Station Database: a
// SQLite file, or a database on the station's server.
class StationChangesTest : public SharedStoreTest {
protected:
    StationChangesTest() : SharedStoreTest(kServerName) {}

    void SetUp() override
    {
        SharedStoreTest::SetUp();
        // The file store, or a server that is not available, needs nothing made here; the file is
        // created when open runs.
        if (!ready() || server.isEmpty())
            return;
        DatabaseDescription description;
        description.description = "Station of the change tests";
        ASSERT_EQ(DAO_DatabaseFunctions::OpenOrCreate(kServerName, StationDatabase::DescriptionType, true,
                                                      description, server),
                  0);
        // Connect string that each workstation uses for the server database.
        connect = ServerLocation::databaseConnect(server, kServerName);
    }

    // Returns 0 on success: the file is opened and created if needed, or the server database is
    // opened.
    int open(PlayoutInterface& playout) const
    {
        return server.isEmpty() ? playout.openStationFile(path("Havrel3.mdb"), true)
                                : playout.openStationServer(connect);
    }

    // A workstation's own connection to the station.
    std::shared_ptr<PlayoutInterface> workstation() const
    {
        // Each call opens a separate connection; EXPECT is used instead of ASSERT because this
        // function returns a value.
        auto playout = std::make_shared<PlayoutInterface>();
        EXPECT_EQ(open(*playout), 0) << playout->lastError().toStdString();
        return playout;
    }

    QString connect;
};

// Runs each test once per store, named by sharedStoreName.
INSTANTIATE_TEST_SUITE_P(Stores, StationChangesTest, ::testing::Values(SharedStore::File, SharedStore::Server),
                         sharedStoreName);

TEST_P(StationChangesTest, ACartSavedIsHeardAtOnceWhereSavedAndOnAnotherWorkstationWhenItPolls)
{
    const auto here = workstation();
    const auto there = workstation();
    Heard heardHere(here->changes());
    Heard heardThere(there->changes());
    PlayoutAudio carts(here);

    ASSERT_EQ(carts.writeCart(sampleCart(500)), 0) << here->lastError().toStdString();
    ASSERT_EQ(carts.changeCart(500,
                               [](CartRecord& record, bool) {
                                   record.Description = "New title";
                                   return true;
                               }),
              0);
    EXPECT_EQ(heardHere.take(), QStringList({"added 500", "changed 500"})) << "told at the commit";
    // Nothing is heard there until it polls.
    EXPECT_EQ(heardThere.take(), QStringList()) << "another connection hears only when it polls";

    ASSERT_EQ(pollAll(there->changes()), QString());
    EXPECT_EQ(heardThere.take(), QStringList({"added 500", "changed 500"}));
    // value_or gives an empty record if the cart is absent, so the comparison fails instead of the
    // test crashing.
    EXPECT_EQ(PlayoutAudio(there).cart(500).value_or(CartRecord{}).Description, "New title")
        << "what is told is there to be read";
    ASSERT_EQ(pollAll(here->changes()), QString());
    EXPECT_EQ(heardHere.take(), QStringList()) << "its own changes are not told twice";

    ASSERT_EQ(carts.deleteCart(500), 0);
    // Deleting a cart that is already gone still returns 0, and only one deletion is heard below.
    ASSERT_EQ(carts.deleteCart(500), 0) << "already deleted";
    EXPECT_EQ(heardHere.take(), QStringList({"deleted 500"}));
    ASSERT_EQ(pollAll(there->changes()), QString());
    EXPECT_EQ(heardThere.take(), QStringList({"deleted 500"}));

    // A workstation that opens later hears what is changed from then on.
    const auto later = workstation();
    Heard heardLater(later->changes());
    // Its first poll hears nothing of the add, change and delete made before it opened.
    ASSERT_EQ(pollAll(later->changes()), QString());
    EXPECT_EQ(heardLater.take(), QStringList());
    ASSERT_EQ(carts.writeCart(sampleCart(501)), 0);
    ASSERT_EQ(pollAll(later->changes()), QString());
    EXPECT_EQ(heardLater.take(), QStringList({"added 501"}));
}

TEST_P(StationChangesTest, APlayLoggedIsHeardAsAPlayAndAChangeOfItsCartsLastPlays)
{
    const auto here = workstation();
    const auto there = workstation();
    Heard heardThere(there->changes());
    ASSERT_EQ(PlayoutAudio(here).writeCart(sampleCart(600)), 0);
    ASSERT_EQ(pollAll(there->changes()), QString());
    // Drops the add of 600 so that only the plays are checked.
    heardThere.take();

    PlayoutLogging logging(here);
    // The second cart has no record: only its play is logged.
    for (const int cart : {600, 601})
        ASSERT_EQ(logging.addPlay(workstationPlay(cart, DayNumber::fromDate(QDate(2024, 9, 2)), 0, 1)), 0)
            << here->lastError().toStdString();
    ASSERT_EQ(pollAll(there->changes()), QString());
    // The play of 600 changes its record's last plays, so "changed 600" comes first; both plays
    // then arrive in one signal, including 601, which has no record.
    EXPECT_EQ(heardThere.take(), QStringList({"changed 600", "played 600,601"}));
}

TEST_P(StationChangesTest, AChangeThatIsRolledBackIsHeardByNobody)
{
    const auto here = workstation();
    const auto there = workstation();
    PlayoutAudio carts(here);
    ASSERT_EQ(carts.writeCart(sampleCart(700)), 0);
    ASSERT_EQ(pollAll(there->changes()), QString());
    Heard heardHere(here->changes());
    Heard heardThere(there->changes());
    // Row count in Changes before the two changes that fail.
    const qint64 stored = storedChanges(here->database());

    const struct {
        const char* what;
        PlayoutAudio::CartChange change;
        int expected;
    } cases[] = {
        {"stopped by its writer",
         [](CartRecord& record, bool) {
             record.Description = "Never stored";
             // Returning false stops the change before anything is stored.
             return false;
         },
         StationDatabaseError::ChangeStopped},
        {"refused by the store",
         [](CartRecord& record, bool) {
             // One character over the maximum, so the store refuses the record.
             record.Description = QString(CartRecord::MaxDescriptionLength + 1, 'x');
             return true;
         },
         StationDatabaseError::InvalidRecord},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(carts.changeCart(700, c.change), c.expected) << c.what;
        EXPECT_EQ(heardHere.take(), QStringList()) << c.what;
        ASSERT_EQ(pollAll(there->changes()), QString());
        EXPECT_EQ(heardThere.take(), QStringList()) << c.what;
    }
    // Neither failed change left a row in Changes.
    EXPECT_EQ(storedChanges(here->database()), stored);

    // The numbers the rolled-back changes did not keep are given again: no change reads
    // as missed.
    ASSERT_EQ(carts.eraseLastPlays(700), 0);
    ASSERT_EQ(pollAll(there->changes()), QString());
    // One change is heard and no "missed" is heard, so no number was skipped.
    EXPECT_EQ(heardThere.take(), QStringList({"changed 700"}));
}

TEST_P(StationChangesTest, WorkstationsWritingAtOnceAreAllHeardByOneThatPollsMeanwhile)
{
    // On the server, numbers taken by transactions running side by side would commit in
    // any order, and a reader that had read a higher one would pass over a lower one
    // committed after: every change must reach the reader once.
    constexpr int kWriters = 4;
    constexpr int kEach = 25;
    workstation();  // the station made before they start
    // Writers wait until the reader has opened. Without this, a reader that opened late would
    // start after some writes and, like the later workstation above, would not hear them.
    std::latch readerOpen(1);
    // Writers still running; a writer that cannot open also decrements it, so the reader's loop
    // still ends.
    std::atomic<int> writing{kWriters};
    QList<int> heard;
    int missed = 0;
    const QStringList complaints =
        onWorkstations(kWriters + 1, [&](const std::shared_ptr<PlayoutInterface>& own, int which) -> QString {
            // The last of the kWriters + 1 workstations reads; the others write.
            const bool reader = which == kWriters;
            const int opened = open(*own);
            if (reader)
                readerOpen.count_down();
            else
                readerOpen.wait();
            if (opened != 0) {
                if (!reader)
                    --writing;
                return own->lastError();
            }
            if (reader) {
                QObject context;
                QObject::connect(&own->changes(), &StationChanges::cartsAdded, &context,
                                 [&heard](const QList<int>& carts) { heard << carts; }, Qt::DirectConnection);
                QObject::connect(&own->changes(), &ChangeFeed::changesMissed, &context, [&missed] { ++missed; },
                                 Qt::DirectConnection);
                // Polls while they write, and once more after the last has finished.
                for (bool last = false; !last;) {
                    // Read before polling, so the final pass starts after the last writer has
                    // finished and catches every commit.
                    last = writing.load() == 0;
                    if (const QString error = pollAll(own->changes()); !error.isEmpty())
                        return error;
                }
                return {};
            }
            PlayoutAudio carts(own);
            QString complaint;
            for (int n = 0; n < kEach && complaint.isEmpty(); ++n) {
                // Writer 2's tenth cart is 1000 + 200 + 9 = 1209. Since kEach is below 100, the
                // writers' numbers never overlap, and each cart is expected to be heard as added.
                if (carts.changeCart(1000 + which * 100 + n, [](CartRecord&, bool) { return true; }) != 0)
                    complaint = own->lastError();
            }
            --writing;
            return complaint;
        });
    EXPECT_TRUE(complaints.isEmpty()) << complaints.join('\n').toStdString();
    EXPECT_EQ(missed, 0);
    QList<int> expected;
    for (int which = 0; which < kWriters; ++which) {
        for (int n = 0; n < kEach; ++n)
            expected << 1000 + which * 100 + n;
    }
    // Arrival order across writers varies; after sorting, equality also shows that no cart was
    // heard twice.
    std::sort(heard.begin(), heard.end());
    EXPECT_EQ(heard, expected) << "every added cart heard once";
}

TEST_P(StationChangesTest, AWriterPrunesChangesOlderThanADayAndAReaderThatMissedThemIsTold)
{
    const auto here = workstation();
    const auto there = workstation();
    Heard heardThere(there->changes());
    QDateTime now(QDate(2024, 5, 1), QTime(12, 0), Qt::UTC);
    // The writer's feed dates its changes and its pruning from this clock, so time can be moved by
    // hand.
    here->changes().setClock([&now] { return now; });
    PlayoutAudio carts(here);

    ASSERT_EQ(carts.writeCart(sampleCart(800)), 0);  // the first number, two days before the rest
    // From here on, every change is stamped two days after the first one.
    now = now.addDays(2);
    for (qint64 n = 2; n <= ChangeTable::PruneEvery; ++n) {
        ASSERT_EQ(carts.changeCart(800,
                                   [n](CartRecord& record, bool) {
                                       record.Notes = QString::number(n);
                                       return true;
                                   }),
                  0)
            << here->lastError().toStdString();
        // Each change adds one row until the PruneEvery-th change, which prunes the first change
        // because it is over a day old, leaving n − 1 rows.
        EXPECT_EQ(storedChanges(here->database()), n < ChangeTable::PruneEvery ? n : n - 1) << "after change " << n;
    }

    ASSERT_EQ(pollAll(there->changes()), QString());
    // The reader had not read the pruned first change, so it is told "missed"; the remaining
    // changes to cart 800 arrive as a single "changed 800".
    EXPECT_EQ(heardThere.take(), QStringList({"missed", "changed 800"}));
}

// ---- One workstation's feed -------------------------------------------------------

class StationChangeFeedTest : public HavrelTest {
protected:
    void SetUp() override
    {
        HavrelTest::SetUp();
        // Every test in this fixture starts from a new station file.
        ASSERT_EQ(playout->openStationFile(path("Havrel3.mdb"), true), 0) << playout->lastError().toStdString();
    }

    // Renaming the Changes table away makes recording and reading changes fail until it is renamed
    // back.
    void renameChangeTable(const QString& from, const QString& to)
    {
        QSqlQuery q(playout->database().db());
        ASSERT_TRUE(q.exec("ALTER TABLE \"" + from + "\" RENAME TO \"" + to + "\""));
    }

    // Held in a shared_ptr because PlayoutAudio and ChangePoller work from a shared
    // PlayoutInterface.
    std::shared_ptr<PlayoutInterface> playout = std::make_shared<PlayoutInterface>();
};

TEST_F(StationChangeFeedTest, AVersionThreeFileGetsTheChangeTableWhenOpened)
{
    {
        QSqlQuery q(playout->database().db());
        // Makes the file look like schema version 3, which has no Changes table.
        for (const char* sql : {"DROP TABLE \"Changes\"", "UPDATE \"SchemaVersion\" SET \"Version\" = 3"})
            ASSERT_TRUE(q.exec(sql)) << sql;
    }
    playout->closeStationDatabase();
    // Reopening without creation upgrades the file: the table is added and the version is raised.
    ASSERT_EQ(playout->openStationFile(path("Havrel3.mdb"), false), 0) << playout->lastError().toStdString();
    EXPECT_EQ(playout->database().schemaVersion(), StationDatabase::CurrentSchemaVersion);
    Heard heard(playout->changes());
    ASSERT_EQ(PlayoutAudio(playout).writeCart(sampleCart(910)), 0) << playout->lastError().toStdString();
    EXPECT_EQ(heard.take(), QStringList({"added 910"}));
    EXPECT_EQ(storedChanges(playout->database()), 1);
}

TEST_F(StationChangeFeedTest, AChangeThatCannotBeRecordedIsNotMade)
{
    Heard heard(playout->changes());
    renameChangeTable("Changes", "Elsewhere");
    PlayoutAudio carts(playout);
    // The cart write fails with QueryFailed because its change record cannot be stored.
    EXPECT_EQ(carts.writeCart(sampleCart(900)), StationDatabaseError::QueryFailed);
    EXPECT_TRUE(playout->lastError().startsWith("A change to the Station Database could not be stored"))
        << playout->lastError().toStdString();
    renameChangeTable("Elsewhere", "Changes");
    // With the table restored, the cart is absent, so the failed record took the cart write with
    // it.
    EXPECT_FALSE(carts.cartExists(900));
    EXPECT_EQ(heard.take(), QStringList());
}

TEST_F(StationChangeFeedTest, APollThatFailsIsLoggedWhenItStartsFailingAndWhenItWorksAgain)
{
    enableLog();
    // The label is the name used in the poller's log lines.
    ChangePoller poller(playout->changes(), "Station Database");
    poller.start();
    EXPECT_TRUE(poller.isActive());
    const auto logged = [this](const QString& text) {
        int count = 0;
        for (const QString& line : logTexts())
            count += line.contains(text) ? 1 : 0;
        return count;
    };

    renameChangeTable("Changes", "Elsewhere");
    // Three failing polls produce one log line, written when the failing starts.
    for (int round = 0; round < 3; ++round)
        poller.pollNow();
    EXPECT_TRUE(poller.isFailing());
    EXPECT_EQ(logged("the changes of the Station Database cannot be read"), 1);

    renameChangeTable("Elsewhere", "Changes");
    // Two good polls produce one line, written when reading works again.
    poller.pollNow();
    poller.pollNow();
    EXPECT_FALSE(poller.isFailing());
    EXPECT_EQ(logged("the changes of the Station Database are read again"), 1);
    EXPECT_TRUE(poller.isActive());
}

TEST_F(StationChangeFeedTest, ImportsAndTheEditorsSavesThroughTheCartStoreAreHeard)
{
    const QString audio = path("audio");
    QDir().mkpath(audio);
    SettingsProfile profile;
    ASSERT_TRUE(profile.load("Studio"));
    // One audio location, in the audio folder, for the import.
    profile.setValue("Reredurid", "AudioLocationCount", 1);
    profile.setValue("Reredurid", "AudioLocation1", audio);
    ASSERT_TRUE(profile.save());
    ScriptedComponentDialogs dialogs;
    RereduridInterface reredurid(dialogs);
    ASSERT_TRUE(reredurid.loadProfile("Studio"));
    PlayoutAudio carts(playout);
    CartStore store(reredurid, carts);
    const auto there = std::make_shared<PlayoutInterface>();
    // A second connection to the same file, opened without creation, to hear the changes when it
    // polls.
    ASSERT_EQ(there->openStationFile(path("Havrel3.mdb"), false), 0);
    Heard heardThere(there->changes());

    const QString source = writeFile(path("source.wav"), cartfiles::sineWav());
    // The import adds cart 950 and the editor's save changes it; both go through CartStore.
    ASSERT_EQ(store.importAudio(950, source, false), 0);
    ASSERT_EQ(store.saveCart(950, [](CartRecord& record) { record.Description = "Edited"; }), 0);
    ASSERT_EQ(pollAll(there->changes()), QString());
    EXPECT_EQ(heardThere.take(), QStringList({"added 950", "changed 950"}));
}
