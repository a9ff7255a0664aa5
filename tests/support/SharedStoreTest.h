#pragma once

#include "support/TestEnvironment.h"

#include <QString>

#include <gtest/gtest.h>

#include <string>

// Where the workstations of a test keep what they share: a SQLite file, or a database on
// the test run's PostgreSQL server.
enum class SharedStore { File, Server };

std::string sharedStoreName(const ::testing::TestParamInfo<SharedStore>& info);

// A test run once on each store, each workstation with its own connection. On the server
// its database is dropped before and after (the cluster is shared by the whole test process);
// a derived SetUp goes on only when this one neither skipped nor failed.
class SharedStoreTest : public HavrelTest, public ::testing::WithParamInterface<SharedStore> {
protected:
    explicit SharedStoreTest(QString serverDatabase) : m_serverDatabase(std::move(serverDatabase)) {}

    void SetUp() override;
    void TearDown() override;
    bool ready() const { return !IsSkipped() && !HasFatalFailure(); }

    const QString& serverDatabase() const { return m_serverDatabase; }
    QString server;  // the server's connect string; empty for the file

private:
    void dropDatabase() const;
    const QString m_serverDatabase;
};
