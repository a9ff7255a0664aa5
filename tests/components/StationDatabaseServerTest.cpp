#include "components/DayNumber.h"
#include "components/Playout.h"
#include "components/StationDatabase.h"
#include "setup/DAO_DatabaseFunctions.h"
#include "setup/SuiteDatabase.h"
#include "support/PostgresServer.h"
#include "support/TestEnvironment.h"

#include "SampleCart.h"

// The same schema and views on the station's database server.
class StationDatabaseServerTest : public HavrelTest {
protected:
    void SetUp() override
    {
        HavrelTest::SetUp();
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
        EXPECT_EQ(PostgresServer::superuserSql("postgres", "DROP DATABASE IF EXISTS havrel_station_views WITH (FORCE);\n"),
                  QString());
    }

    QString server;
};

TEST_F(StationDatabaseServerTest, ServerHoldsTheSameSchemaAndViews)
{
    DatabaseDescription description;
    description.description = "Station on the server";
    ASSERT_EQ(DAO_DatabaseFunctions::OpenOrCreate("havrel_station_views", StationDatabase::DescriptionType, true,
                                                  description, server),
              0);
    const QString connect = SuiteLocation::databaseConnect(server, "havrel_station_views");

    auto playout = std::make_shared<PlayoutInterface>();
    ASSERT_EQ(playout->openStationServer(connect), 0) << playout->lastError().toStdString();
    EXPECT_EQ(playout->database().schemaVersion(), StationDatabase::CurrentSchemaVersion);
    PlayoutGeneral general(playout);
    PlayoutAudio audio(playout);
    PlayoutLogging logging(playout);

    const CartRecord cart = sampleCart(4321);
    ASSERT_EQ(audio.writeCart(cart), 0) << playout->lastError().toStdString();
    ASSERT_EQ(audio.writeCart(cart), 0) << "written again: replaced";
    EXPECT_EQ(audio.cart(4321), cart);
    EXPECT_EQ(audio.firstFreeCart(4321, 4400), 4322);
    EXPECT_EQ(audio.firstFreeCart(4321, 4321), std::nullopt);

    const int day = DayNumber::fromDate(QDate(2024, 7, 1));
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
    EXPECT_EQ(audio.cart(4321)->PlayCount, cart.PlayCount + 2);

    ASSERT_EQ(general.addComputer(3, "Studio 3"), 0);
    EXPECT_EQ(general.computerName(3), "Studio 3");
    ASSERT_EQ(general.setNumberingOptions(4096), 0);
    ASSERT_EQ(general.setNumberingOptions(4096), 0) << "stored again: replaced";
    EXPECT_TRUE(general.numberFromFileNameDigits());

    ASSERT_EQ(logging.addScheduledItems({{day, 0, 4321, 1, "Song", 200, "S"}}), 0);
    ASSERT_EQ(logging.removeAllScheduledItems(), 0);
    EXPECT_EQ(logging.scheduledItemCount(), 0);

    // A second open finds the schema up to date and the rows kept.
    playout->closeStationDatabase();
    ASSERT_EQ(playout->openStationServer(connect), 0) << playout->lastError().toStdString();
    EXPECT_EQ(audio.cart(4321)->Description, cart.Description);
}
