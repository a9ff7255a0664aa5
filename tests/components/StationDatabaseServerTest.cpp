/*
 * Checks that a Station Database made on a PostgreSQL server gets the current schema and serves
 * carts, plays, computers, settings and scheduled items through the playout interfaces as the file
 * database does. It also checks that a version 2 database is upgraded on open without losing
 * plays, and that several workstations working at once lose nothing and upgrade a new database
 * only once. SetUp drops havrel_station_views so each test starts without it, and TearDown drops
 * it again. openNewStation creates the database with its description, opens it through
 * openStationServer and keeps the connection string in connect for reopening and for each
 * workstation's own connection.
 */
#include "components/CartRecord.h"
#include "components/DayNumber.h"
#include "components/PlayRecord.h"
#include "components/PlayoutInterface.h"
#include "components/PlayoutGeneral.h"
#include "components/PlayoutAudio.h"
#include "components/PlayoutLogging.h"
#include "components/StationDatabase.h"
#include "setup/DAO_DatabaseFunctions.h"
#include "components/ServerLocation.h"
#include "components/SuiteDatabase.h"
#include "support/PostgresServer.h"
#include "support/TestEnvironment.h"

#include "SampleCart.h"
#include "Workstations.h"

#include <QSqlError>
#include <QSqlQuery>

// The same schema and views on the station's database server.
class StationDatabaseServerTest : public HavrelTest {
protected:
    void SetUp() override
    {
        HavrelTest::SetUp();
        // The drop below runs after the server check, so every test begins without
        // havrel_station_views whatever an earlier run left behind.
        HAVREL_REQUIRE_POSTGRES(server);
        dropDatabase();
    }

    void TearDown() override
    {
        // The cluster is shared by the whole test process: other tests list its Station
        // Databases.
        if (!server.isEmpty())
            dropDatabase();
        HavrelTest::TearDown();
    }

    static void dropDatabase()
    {
        // An empty result string counts as success; FORCE drops the database even while other
        // sessions, such as workstation connections, are still connected.
        EXPECT_EQ(PostgresServer::superuserSql("postgres", "DROP DATABASE IF EXISTS havrel_station_views WITH (FORCE);\n"),
                  QString());
    }

    // A new Station Database on the server, open in 'playout'.
    void openNewStation(PlayoutInterface& playout)
    {
        DatabaseDescription description;
        description.description = "Station on the server";
        // OpenOrCreate returns 0 on success; only after this does openStationServer have a
        // database to open and bring up to the station schema.
        ASSERT_EQ(DAO_DatabaseFunctions::OpenOrCreate("havrel_station_views", StationDatabase::DescriptionType, true,
                                                      description, server),
                  0);
        // Kept in the fixture so a later reopen and the workstation lambdas all reach the same
        // database.
        connect = ServerLocation::databaseConnect(server, "havrel_station_views");
        ASSERT_EQ(playout.openStationServer(connect), 0) << playout.lastError().toStdString();
    }

    // Filled by the server check in SetUp; TearDown drops the database only when it is non-empty.
    QString server;
    QString connect;
};

TEST_F(StationDatabaseServerTest, ServerHoldsTheSameSchemaAndViews)
{
    auto playout = std::make_shared<PlayoutInterface>();
    // An ASSERT inside openNewStation only leaves that helper, so ASSERT_NO_FATAL_FAILURE is what
    // stops the test when the open fails.
    ASSERT_NO_FATAL_FAILURE(openNewStation(*playout));
    EXPECT_EQ(playout->database().schemaVersion(), StationDatabase::CurrentSchemaVersion);
    // All three views share the one PlayoutInterface, and through it one open database.
    PlayoutGeneral general(playout);
    PlayoutAudio audio(playout);
    PlayoutLogging logging(playout);

    const CartRecord cart = sampleCart(4321);
    ASSERT_EQ(audio.writeCart(cart), 0) << playout->lastError().toStdString();
    // Writing the same cart number a second time must succeed, which shows writeCart replaces the
    // row instead of failing on the duplicate key.
    ASSERT_EQ(audio.writeCart(cart), 0) << "written again: replaced";
    EXPECT_EQ(audio.cart(4321), cart);
    // The range runs from the first number to the second: 4321 is taken, so 4322 is the first free
    // one, and a range holding only 4321 has none.
    EXPECT_EQ(audio.firstFreeCart(4321, 4400), 4322);
    EXPECT_EQ(audio.firstFreeCart(4321, 4321), std::nullopt);

    const int day = DayNumber::fromDate(QDate(2024, 7, 1));
    // The later time is added first, so reading 100.0 back first shows playsOfDay sorts by time,
    // not by insertion.
    for (double time : {500.0, 100.0}) {
        PlayRecord play;
        play.CartNumber = 4321;
        play.DayNumber = day;
        play.TimeOfDay = time;
        play.ComputerNumber = 3;
        play.PlayReference = "ref";
        ASSERT_EQ(logging.addPlay(play), 0) << playout->lastError().toStdString();
    }
    const QList<PlayRecord> plays = logging.playsOfDay(day);
    ASSERT_EQ(plays.size(), 2);
    EXPECT_EQ(plays[0].TimeOfDay, 100.0);
    // Each addPlay raises the cart's PlayCount by one, so two plays give the written count plus 2.
    EXPECT_EQ(audio.cart(4321)->PlayCount, cart.PlayCount + 2);

    ASSERT_EQ(general.addComputer(3, "Studio 3"), 0);
    EXPECT_EQ(general.computerName(3), "Studio 3");
    // Storing the same value twice must also replace rather than fail, and 4096 is a value for
    // which numberFromFileNameDigits reads true.
    ASSERT_EQ(general.setNumberingOptions(4096), 0);
    ASSERT_EQ(general.setNumberingOptions(4096), 0) << "stored again: replaced";
    EXPECT_TRUE(general.numberFromFileNameDigits());

    ASSERT_EQ(logging.addScheduledItems({{day, 0, 4321, 1, "Song", 200, "S"}}), 0);
    // Removing every item after adding one shows the removal reaches the server table, leaving a
    // count of 0.
    ASSERT_EQ(logging.removeAllScheduledItems(), 0);
    EXPECT_EQ(logging.scheduledItemCount(), 0);

    // A second open finds the schema up to date and the rows kept.
    playout->closeStationDatabase();
    ASSERT_EQ(playout->openStationServer(connect), 0) << playout->lastError().toStdString();
    // The description read after reopening comes from the row written before the close.
    EXPECT_EQ(audio.cart(4321)->Description, cart.Description);
}

TEST_F(StationDatabaseServerTest, VersionTwoDatabaseGetsItsPlaysIndexMadeAnewAndKeepsItsPlays)
{
    auto playout = std::make_shared<PlayoutInterface>();
    ASSERT_NO_FATAL_FAILURE(openNewStation(*playout));
    PlayoutLogging logging(playout);
    const int day = DayNumber::fromDate(QDate(2024, 3, 4));
    // Carts 30 and 20 share time 600 and cart 10 plays earlier, so the expected order 10, 20, 30
    // needs ordering by time and then by cart number.
    for (const auto& [cart, time] : {std::pair{30, 600.0}, {20, 600.0}, {10, 60.0}}) {
        PlayRecord play;
        play.CartNumber = cart;
        play.DayNumber = day;
        play.TimeOfDay = time;
        ASSERT_EQ(logging.addPlay(play), 0) << playout->lastError().toStdString();
    }
    const auto indexDefinition = [&] {
        // pg_get_indexdef takes the index by its regclass; the inner double quotes keep the
        // mixed-case name from being folded to lower case.
        QSqlQuery q(playout->database().db());
        EXPECT_TRUE(q.exec("SELECT pg_get_indexdef('\"PlaysByDay\"'::regclass)") && q.next())
            << q.lastError().text().toStdString();
        return q.value(0).toString();
    };
    {
        // Back to what version 2 left: the plays of a day indexed by time only.
        QSqlQuery q(playout->database().db());
        // The old index has to be dropped before one of the same name can be made, and the version
        // is set last so the next open sees 2.
        for (const char* sql : {"DROP INDEX \"PlaysByDay\"",
                                "CREATE INDEX \"PlaysByDay\" ON \"Plays\" (\"PlayDay\", \"PlayTime\")",
                                "UPDATE \"SchemaVersion\" SET \"Version\" = 2"})
            ASSERT_TRUE(q.exec(sql)) << sql << ": " << q.lastError().text().toStdString();
    }
    // Confirms the rewind took effect before the reopen, so the later check shows a change made by
    // the upgrade.
    ASSERT_TRUE(indexDefinition().endsWith("(\"PlayDay\", \"PlayTime\")")) << indexDefinition().toStdString();

    playout->closeStationDatabase();
    // This open finds version 2 and runs the upgrade that remakes the index with CartNumber added.
    ASSERT_EQ(playout->openStationServer(connect), 0) << playout->lastError().toStdString();
    EXPECT_EQ(playout->database().schemaVersion(), StationDatabase::CurrentSchemaVersion);
    EXPECT_TRUE(indexDefinition().endsWith("(\"PlayDay\", \"PlayTime\", \"CartNumber\")"))
        << indexDefinition().toStdString();
    QList<int> carts;
    for (const PlayRecord& play : logging.playsOfDay(day))
        carts << play.CartNumber;
    EXPECT_EQ(carts, (QList<int>{10, 20, 30}));
}

TEST_F(StationDatabaseServerTest, WorkstationsLoggingPlaysOfOneCartAtOnceLoseNone)
{
    auto playout = std::make_shared<PlayoutInterface>();
    ASSERT_NO_FATAL_FAILURE(openNewStation(*playout));
    PlayoutAudio audio(playout);
    PlayoutLogging logging(playout);
    CartRecord cart;
    cart.CartNumber = 7;
    ASSERT_EQ(audio.writeCart(cart), 0) << playout->lastError().toStdString();

    // Four workstations adding 40 plays each should leave 160 plays of cart 7 on the day.
    constexpr int kWorkstations = 4;
    constexpr int kEach = 40;
    const int day = DayNumber::fromDate(QDate(2024, 8, 1));
    const QStringList complaints =
        onWorkstations(kWorkstations, [&](const std::shared_ptr<PlayoutInterface>& own, int which) -> QString {
            if (own->openStationServer(connect) != 0)
                return own->lastError();
            PlayoutLogging log(own);
            for (int n = 0; n < kEach; ++n) {
                // The index and the counter go into each play, so plays from different
                // workstations differ.
                if (log.addPlay(workstationPlay(7, day, which, n)) != 0)
                    return own->lastError();
            }
            return {};
        });
    EXPECT_TRUE(complaints.isEmpty()) << complaints.join('\n').toStdString();
    expectEveryPlayKept(audio, logging, 7, day, kWorkstations, kEach);
}

TEST_F(StationDatabaseServerTest, WorkstationsChangingACartWhileOthersLogItsPlaysLoseNothing)
{
    auto playout = std::make_shared<PlayoutInterface>();
    ASSERT_NO_FATAL_FAILURE(openNewStation(*playout));
    PlayoutAudio audio(playout);
    PlayoutLogging logging(playout);
    // The helper gets a way to open each workstation's own interface on the same server database
    // as the test's.
    expectPlaysAndChangesOfOneCartKept([&](PlayoutInterface& own) { return own.openStationServer(connect); }, audio,
                                       logging);
}

TEST_F(StationDatabaseServerTest, WorkstationsOpeningANewStationDatabaseAtOnceBringItUpToDateOnce)
{
    // The database with its description only: the first opens make the station's tables.
    DatabaseDescription description;
    description.description = "Station on the server";
    ASSERT_EQ(DAO_DatabaseFunctions::OpenOrCreate("havrel_station_views", StationDatabase::DescriptionType, true,
                                                  description, server),
              0);
    connect = ServerLocation::databaseConnect(server, "havrel_station_views");

    // Six workstations open a database holding only its description at the same time, so each of
    // them could try to make the station's tables.
    const QStringList complaints = onWorkstations(6, [&](const std::shared_ptr<PlayoutInterface>& own, int) {
        return own->openStationServer(connect) == 0 ? QString() : own->lastError();
    });
    EXPECT_TRUE(complaints.isEmpty()) << complaints.join('\n').toStdString();

    auto playout = std::make_shared<PlayoutInterface>();
    ASSERT_EQ(playout->openStationServer(connect), 0) << playout->lastError().toStdString();
    QSqlQuery q(playout->database().db());
    ASSERT_TRUE(q.exec("SELECT COUNT(*), MAX(\"Version\") FROM \"SchemaVersion\"") && q.next())
        << q.lastError().text().toStdString();
    // A single SchemaVersion row at the current version shows the concurrent opens upgraded the
    // database once and added no duplicate version rows.
    EXPECT_EQ(q.value(0).toInt(), 1);
    EXPECT_EQ(q.value(1).toInt(), StationDatabase::CurrentSchemaVersion);
}
