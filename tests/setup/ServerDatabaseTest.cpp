/*
 * Exercises the server side of DAO_DatabaseFunctions against a PostgreSQL cluster: creating and
 * re-opening suite databases, reading their Description row, listing them by type, refusing unsafe
 * names and reporting an unreachable server. SetUp sets connect through HAVREL_REQUIRE_POSTGRES
 * before any test body runs. serverDatabases reads the names straight from pg_database, so the
 * hostile-name test can compare the whole server before and after.
 */
#include "setup/DAO_DatabaseFunctions.h"
#include "components/ServerLocation.h"
#include "components/SuiteDatabase.h"
#include "support/PostgresServer.h"
#include "support/TestEnvironment.h"

#include <QSqlQuery>

using namespace DAO_DatabaseFunctions;

namespace {

class ServerDatabaseTest : public HavrelTest {
protected:
    void SetUp() override
    {
        HavrelTest::SetUp();
        HAVREL_REQUIRE_POSTGRES(connect);
    }

    // The databases of the server, read from its catalogue as the test user.
    QStringList serverDatabases() const
    {
        QStringList names;
        SuiteDatabase server;
        // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function
        // returning void; a failed open is recorded and the list may come back empty.
        EXPECT_TRUE(server.openServer(ServerLocation::catalogueConnect(connect))) << server.errorText().toStdString();
        QSqlQuery q(server.db());
        EXPECT_TRUE(q.exec("SELECT datname FROM pg_database"));
        while (q.next())
            names << q.value(0).toString();
        return names;
    }

    QString connect;
};

TEST_F(ServerDatabaseTest, CreatesDescribesAndListsSuiteDatabases)
{
    DatabaseDescription station;
    station.description = "Station A";
    ASSERT_EQ(OpenOrCreate("havrel station", StationDatabaseType, true, station, connect), 0);
    DatabaseDescription directory;
    directory.description = "Directory";
    // Both a name with a space and a connection string carrying an "ODBC;" prefix are accepted.
    ASSERT_EQ(OpenOrCreate("havrel_directory", 3, true, directory, "ODBC;" + connect), 0);
    // Opening again adds no second row.
    DatabaseDescription again;
    again.description = "Another title";
    // Re-opening keeps the first description: the read below still finds "Station A", not "Another
    // title".
    ASSERT_EQ(OpenOrCreate("havrel station", StationDatabaseType, true, again, connect), 0);

    DatabaseDescription d;
    // ReadDescription returns false when it read the row and true when it could not, as the
    // missing database below shows.
    ASSERT_FALSE(ReadDescription("havrel station", d, true, connect));
    EXPECT_EQ(d.description, "Station A");
    EXPECT_EQ(d.type, StationDatabaseType);
    EXPECT_TRUE(d.lastBackup.isEmpty());
    EXPECT_TRUE(ReadDescription("havrel_missing", d, true, connect));

    // The server's own database dressed up as a station database is still never listed.
    ASSERT_EQ(PostgresServer::superuserSql("postgres", "CREATE TABLE IF NOT EXISTS \"Description\" (\"Description\" "
                                                       "VARCHAR(200), \"Type\" INTEGER);\n"
                                                       "INSERT INTO \"Description\" VALUES ('system', 14);\n"
                                                       "GRANT SELECT ON \"Description\" TO PUBLIC;\n"),
              QString());
    // Only databases whose Description table holds the asked type are listed; "postgres" now has
    // such a row but is still left out.
    EXPECT_EQ(ListDatabases(connect, StationDatabaseType), QStringList{"havrel station"});
    EXPECT_EQ(ListDatabases("ODBC;" + connect, 3), QStringList{"havrel_directory"});
}

TEST_F(ServerDatabaseTest, HostileNamesAreRefusedAndChangeNothing)
{
    const QStringList before = serverDatabases();
    // Quotes, a semicolon that could add a connection keyword, and the empty name; each must be
    // refused before anything is created.
    const QStringList names{"x\"; DROP DATABASE postgres; --", "o'brien", "a;Database=postgres", ""};
    for (const QString& name : names) {
        // Each refusal shows one prompt, answered Ok in advance so the test never waits; its text
        // is checked next.
        prompts.answer(PromptAnswer::Ok);
        DatabaseDescription d;
        d.description = "hostile";
        EXPECT_NE(OpenOrCreate(name, StationDatabaseType, true, d, connect), 0) << name.toStdString();
        EXPECT_TRUE(prompts.records().last().text.contains("is not allowed")) << prompts.records().last().text.toStdString();
        EXPECT_TRUE(ReadDescription(name, d, false, connect));
    }
    // The whole list of server databases is unchanged, so none of the names created or dropped
    // anything.
    EXPECT_EQ(serverDatabases(), before);
    EXPECT_TRUE(before.contains("postgres"));
}

TEST_F(ServerDatabaseTest, AnUnreachableServerIsReported)
{
    // The discard port: nothing answers there, and the cluster never takes a port below 1024.
    const QString bad = "DRIVER={PostgreSQL Unicode};SERVER=127.0.0.1;PORT=9;UID=nobody;PWD=wrong";
    prompts.answer(PromptAnswer::Ok);
    DatabaseDescription d;
    d.description = "x";
    // A failed connection gives a non-zero result and one prompt, whose text is checked below.
    EXPECT_NE(OpenOrCreate("havrel_station", StationDatabaseType, true, d, bad), 0);
    EXPECT_TRUE(prompts.records().last().text.startsWith("There was a problem connecting to the database server"));
}

}  // namespace
