#pragma once

#include <QString>

// A private PostgreSQL cluster for the tests that need the database server: made in a
// temporary folder on a free loopback port the first time a test asks, shared by the rest
// of the test process, stopped and removed at its end. The test user's password is made
// at run time and never written anywhere but the cluster.
namespace PostgresServer {

// The ODBC connect string of the running cluster ("DRIVER={PostgreSQL Unicode};SERVER=
// 127.0.0.1;PORT=...;UID=...;PWD=..."), starting it when needed. Empty when it cannot be
// had; 'why' then says why.
QString connectString(QString* why = nullptr);

// Runs SQL as the cluster's superuser in one database (to prepare what the test user may
// not touch); answers the error text, empty when it worked.
QString superuserSql(const QString& database, const QByteArray& sql);

// True when the server tests cannot run here and may be skipped: the server programs, the
// ODBC driver or Qt's ODBC plug-in are missing and this is not a CI run.
bool mayBeSkipped();

// Stops the cluster and removes its folder (done at the end of the test process anyway).
void stop();

}  // namespace PostgresServer

// At the top of a server test: skips the test (outside CI, with the reason) or fails it
// when the private server cannot be had; otherwise 'connect' holds its connect string.
#define HAVREL_REQUIRE_POSTGRES(connect)                                                        \
    do {                                                                                        \
        QString why_;                                                                           \
        connect = PostgresServer::connectString(&why_);                                         \
        if (connect.isEmpty()) {                                                                \
            if (PostgresServer::mayBeSkipped())                                                 \
                GTEST_SKIP() << "PostgreSQL server tests skipped: " << why_.toStdString();      \
            FAIL() << "The private PostgreSQL server could not be started: " << why_.toStdString(); \
        }                                                                                       \
    } while (false)
