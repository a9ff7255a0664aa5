/*
 * Runs each test on the file store and on the server store; on the server it needs the private
 * cluster and drops the test's database before and after the test.
 */
#include "support/SharedStoreTest.h"

#include "support/PostgresServer.h"

std::string sharedStoreName(const ::testing::TestParamInfo<SharedStore>& info)
{
    return info.param == SharedStore::File ? "File" : "Server";
}

void SharedStoreTest::SetUp()
{
    HavrelTest::SetUp();
    if (GetParam() == SharedStore::Server) {
        // The macro may skip or fail and return from SetUp, leaving server empty so TearDown drops
        // nothing.
        HAVREL_REQUIRE_POSTGRES(server);
        dropDatabase();
    }
}

void SharedStoreTest::TearDown()
{
    if (!server.isEmpty())
        dropDatabase();
    HavrelTest::TearDown();
}

void SharedStoreTest::dropDatabase() const
{
    // FORCE ends any other sessions on the database first; the name is put into the SQL without
    // quoting.
    EXPECT_EQ(PostgresServer::superuserSql("postgres", "DROP DATABASE IF EXISTS " + m_serverDatabase.toUtf8() +
                                                           " WITH (FORCE);\n"),
              QString());
}
