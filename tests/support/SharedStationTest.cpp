/*
 * Sets up a ReadyStation for each test on the store chosen by the parameter. For the file store,
 * addStationCarts with no carts creates the SQLite Station Database. For the server, a password
 * file is written, the station database is created there and the profile is pointed at it.
 * databaseConnect then feeds openStation, which picks the file or server open by whether server is
 * empty.
 */
#include "support/SharedStationTest.h"

#include "components/CartRecord.h"
#include "components/PlayoutInterface.h"
#include "components/ServerLocation.h"
#include "components/SettingsProfile.h"
#include "components/StationDatabase.h"
#include "setup/DAO_DatabaseFunctions.h"

void SharedStationTest::SetUp()
{
    SharedStoreTest::SetUp();
    // Stops when the base fixture skipped or failed; server may be empty then.
    if (!ready())
        return;
    ASSERT_TRUE(prepareStation(station, root()));
    if (server.isEmpty()) {
        databaseConnect = PlayoutInterface::stationDatabaseFile(station.dataLocation);
        ASSERT_TRUE(addStationCarts(station, {}));
        return;
    }
    m_pgpass = std::make_unique<PgPassFile>(server, path("pgpass"));
    ASSERT_TRUE(m_pgpass->isValid());
    DatabaseDescription description;
    description.description = "Station on the server";
    ASSERT_EQ(DAO_DatabaseFunctions::OpenOrCreate(serverDatabase(), StationDatabase::DescriptionType, true, description,
                                                  m_pgpass->connect()),
              0);
    SettingsProfile profile;
    ASSERT_TRUE(profile.load(station.profile));
    // The profile gets the connect string from the password file, not the string that holds the
    // password.
    profile.setValue("Havrel", "StationDatabaseServer", m_pgpass->connect());
    profile.setValue("Havrel", "StationDatabaseName", serverDatabase());
    ASSERT_TRUE(profile.save());
    databaseConnect = ServerLocation::databaseConnect(server, serverDatabase());
}

void SharedStationTest::TearDown()
{
    // The password file is released before the base drops the database and restores the
    // environment.
    m_pgpass.reset();
    SharedStoreTest::TearDown();
}

std::shared_ptr<PlayoutInterface> SharedStationTest::openStation() const
{
    auto playout = std::make_shared<PlayoutInterface>();
    const int opened = server.isEmpty() ? playout->openStationFile(databaseConnect, false)
                                        : playout->openStationServer(databaseConnect);
    // EXPECT rather than ASSERT, so the caller still gets the object after a failed open.
    EXPECT_EQ(opened, 0) << playout->lastError().toStdString();
    return playout;
}
