#pragma once

#include "support/PgPassFile.h"
#include "support/SharedStoreTest.h"
#include "support/Station.h"

#include <QString>

#include <memory>

class PlayoutInterface;

// A prepared workstation (see ReadyStation) whose Station Database is a SQLite file in its
// data location, or a database on the test run's server that its profile names (the
// password in the client's password file, as a station keeps it). The real havrel program
// run by the test works with the same station.
class SharedStationTest : public SharedStoreTest {
protected:
    explicit SharedStationTest(QString serverDatabase) : SharedStoreTest(std::move(serverDatabase)) {}

    void SetUp() override;
    void TearDown() override;

    // A new connection to the station's Station Database.
    std::shared_ptr<PlayoutInterface> openStation() const;

    ReadyStation station;
    // The Station Database file, or the server's connect string with its database.
    QString databaseConnect;

private:
    std::unique_ptr<PgPassFile> m_pgpass;
};
