/*
 * Tests start-up against a PostgreSQL server. The fixture writes a client password file, scripts
 * the component dialogs and drops the two test databases before and after each test. writeProfile
 * points the Studio profile's Station Database and Directory at the given servers. prepareStation
 * creates both, and start runs InitialiseHavrel without a user. The tests check that the server
 * password comes only from the password file, and that a profile connect string holding a password
 * is refused, creates nothing and never appears in the logs.
 */
#include "app/Havrel3_Common_FN.h"
#include "components/CartRecord.h"
#include "components/HavrelComponents.h"
#include "components/DirectoryInterface.h"
#include "components/DirectorySchema.h"
#include "components/GeneralLibrary.h"
#include "components/PlayoutAudio.h"
#include "components/PlayoutInterface.h"
#include "components/ServerLocation.h"
#include "components/SettingsProfile.h"
#include "components/StationDatabase.h"
#include "setup/DAO_DatabaseFunctions.h"
#include "support/PgPassFile.h"
#include "support/PostgresServer.h"
#include "support/ScriptedComponentDialogs.h"
#include "support/TestEnvironment.h"

#include "components/SampleCart.h"

#include <QDir>
#include <QFile>

#include <memory>

using Havrel3_Common_FN::InitialiseHavrel;
using Havrel3_Common_FN::kProgramKey;

namespace {

// Fixed database names, dropped in both SetUp and TearDown so that each test begins with neither
// database present.
const QString kStation = QStringLiteral("havrel_startup_station");
const QString kDirectory = QStringLiteral("havrel_startup_directory");

// A workstation whose profile points the Station Database and the Directory at the
// station's server, started without anybody at the keyboard.
class ServerStartupTest : public HavrelTest {
protected:
    void SetUp() override
    {
        HavrelTest::SetUp();
        enableLog(5);
        HAVREL_REQUIRE_POSTGRES(server);
        dropDatabases();
        // Writes a password file for the server under the test folder. Its connect string carries
        // no password, as the first test asserts.
        pgpass = std::make_unique<PgPassFile>(server, path("pgpass"));
        ASSERT_TRUE(pgpass->isValid());
        // Any dialog the script did not expect fails the test instead of waiting for an answer.
        dialogs.setUnexpectedHandler([](const QString& what) { ADD_FAILURE() << what.toStdString(); });
        context.dialogs = &dialogs;
        context.programFolder = path("program");
        // A 768-pixel screen height passes the screen check without a prompt.
        context.screenHeight = 768;
    }

    void TearDown() override
    {
        // Releases what start opened before the password file goes and the databases are dropped.
        components.release();
        pgpass.reset();
        // Databases are dropped only when a server connect string was obtained.
        if (!server.isEmpty())
            dropDatabases();
        HavrelTest::TearDown();
    }

    static void dropDatabases()
    {
        // WITH (FORCE) drops a database even while sessions are still connected to it. The empty
        // QString is the expected result of a successful drop.
        EXPECT_EQ(PostgresServer::superuserSql("postgres", "DROP DATABASE IF EXISTS " + kStation.toUtf8() +
                                                               " WITH (FORCE);\nDROP DATABASE IF EXISTS " +
                                                               kDirectory.toUtf8() + " WITH (FORCE);\n"),
                  QString());
    }

    // The profile "Studio": its data and Reredurid folders here, the setup wizard done, and
    // the servers given (an empty one keeps that database in the data location).
    void writeProfile(const QString& stationServer, const QString& directoryServer)
    {
        ASSERT_TRUE(QDir().mkpath(path("data")) && QDir().mkpath(path("audio")));
        SettingsProfile profile;
        ASSERT_TRUE(profile.load("Studio"));
        profile.setValue("Havrel", "DataLocation", path("data"));
        // Level 3.0 is the value a finished setup wizard leaves, so start-up does not offer the
        // wizard again.
        profile.setValue("Havrel", "SetupWizardLevel", 3.0);
        profile.setValue("Reredurid", "AudioLocationCount", 1);
        profile.setValue("Reredurid", "AudioLocation1", path("audio"));
        profile.setValue("Havrel", "StationDatabaseServer", stationServer);
        profile.setValue("Havrel", "StationDatabaseName", kStation);
        profile.setValue("Directory", "Server", directoryServer);
        profile.setValue("Directory", "DatabaseName", kDirectory);
        ASSERT_TRUE(profile.save());
    }

    // What setting up the station leaves: its Station Database on the server and a
    // Directory (where the profile says) with an administrator.
    void prepareStation()
    {
        DatabaseDescription description;
        description.description = "Station on the server";
        // The true argument lets OpenOrCreate create the database, and 0 is success.
        ASSERT_EQ(DAO_DatabaseFunctions::OpenOrCreate(kStation, StationDatabase::DescriptionType, true, description,
                                                      pgpass->connect()),
                  0);
        // Opening the Directory with true can create it, which asks for a first administrator;
        // this answer is queued for that.
        dialogs.answerFirstAdministrator(Credentials{"admin", "correct horse battery"});
        DirectoryInterface directory(dialogs);
        directory.setProfileName("Studio");
        ASSERT_TRUE(directory.openDefaultDirectory(true)) << directory.lastError().toStdString();
    }

    bool start()
    {
        GeneralLibrary::instance().setCommandLine("/Profile=Studio");
        // Starts non-interactively, so bad settings end start-up instead of asking.
        return InitialiseHavrel(components, context, kProgramKey, false);
    }

    QByteArray logBytes() const
    {
        // Joins every file in the logs folder, so the checks cover all the log output.
        QByteArray all;
        const QDir logs(path("logs"));
        for (const QString& name : logs.entryList(QDir::Files))
            all += readFile(logs.filePath(name));
        return all;
    }

    QString server;
    std::unique_ptr<PgPassFile> pgpass;
    ScriptedComponentDialogs dialogs;
    StartupContext context;
    HavrelComponents components;
};

TEST_F(ServerStartupTest, StartsOnTheServerWithThePasswordFromTheClientsPasswordFile)
{
    // Because the connect string holds no password, a successful logon proves the password was
    // read from the file.
    ASSERT_FALSE(ServerLocation::holdsPassword(pgpass->connect()));
    writeProfile(pgpass->connect(), pgpass->connect());
    prepareStation();

    ASSERT_TRUE(start()) << logTexts().join('\n').toStdString();
    ASSERT_TRUE(components.directory->isServer());
    EXPECT_TRUE(components.directory->findUser("admin"));
    PlayoutInterface& playout = components.playoutAudio->playout();
    ASSERT_TRUE(playout.hasStationDatabase()) << playout.lastError().toStdString();
    EXPECT_TRUE(playout.database().isServer());

    const CartRecord cart = sampleCart(2345);
    ASSERT_EQ(components.playoutAudio->writeCart(cart), 0) << playout.lastError().toStdString();
    EXPECT_EQ(components.playoutAudio->cart(2345), cart);
    // No local database files exist, so both databases were used on the server.
    EXPECT_FALSE(QFile::exists(path("data/Havrel3.mdb")));
    EXPECT_FALSE(QFile::exists(path("data/Directory.mdb")));
    EXPECT_FALSE(logBytes().isEmpty());
    // The password must appear neither in any log nor in the profile file.
    EXPECT_FALSE(logBytes().contains(pgpass->password().toUtf8()));
    EXPECT_FALSE(readFile(SettingsProfile::fileOf("Studio")).contains(pgpass->password().toUtf8()));

    // The same profile without the password file: the server refuses it, so the password
    // really came from that file.
    components.release();
    // Unsetting PGPASSFILE, libpq's variable for the password file, leaves the same profile with
    // no password. Start-up then fails at the Directory, and its log mentions the password.
    qunsetenv("PGPASSFILE");
    HavrelComponents withoutPassword;
    EXPECT_FALSE(InitialiseHavrel(withoutPassword, context, kProgramKey, false));
    EXPECT_TRUE(logTexts().filter("Directory: ").join('\n').contains("password")) << logTexts().join('\n').toStdString();
    withoutPassword.release();
}

TEST_F(ServerStartupTest, AProfileConnectStringWithAPasswordIsRefusedAndNeverLogged)
{
    // The cluster's own connect string, password and all: it would work if it were used.
    struct Case {
        bool stationOnServer;
        bool directoryOnServer;
    };
    // One database on the server at a time, the other kept locally. The server one gets the
    // cluster connect string with its password.
    for (const Case c : {Case{false, true}, Case{true, false}}) {
        SCOPED_TRACE(c.directoryOnServer ? "Directory" : "Station Database");
        writeProfile(c.stationOnServer ? server : QString(), c.directoryOnServer ? server : QString());
        // When the Directory is local, it is created first so that start-up gets as far as the
        // Station Database.
        if (!c.directoryOnServer) {
            dialogs.answerFirstAdministrator(Credentials{"admin", "correct horse battery"});
            DirectoryInterface directory(dialogs);
            directory.setProfileName("Studio");
            ASSERT_TRUE(directory.openDefaultDirectory(true)) << directory.lastError().toStdString();
        }

        components.release();
        if (c.directoryOnServer) {
            // Start-up ends: there is no Directory to log on to.
            EXPECT_FALSE(start());
            EXPECT_TRUE(logTexts().contains("Directory: The Directory server cannot be used: " +
                                            ServerLocation::passwordRefusal()));
        } else {
            // As with a missing file, start-up goes on without the Station Database.
            EXPECT_TRUE(start());
            PlayoutInterface& playout = components.playoutAudio->playout();
            EXPECT_FALSE(playout.hasStationDatabase());
            EXPECT_EQ(playout.lastError(), "The Station Database server cannot be used: " + ServerLocation::passwordRefusal());
            EXPECT_TRUE(logTexts().contains("Station Database: " + playout.lastError()));
        }
        EXPECT_FALSE(logBytes().contains(pgpass->password().toUtf8()));
    }
    // Nothing was created on the server.
    EXPECT_EQ(DAO_DatabaseFunctions::ListDatabases(server, StationDatabase::DescriptionType), QStringList{});
    EXPECT_EQ(DAO_DatabaseFunctions::ListDatabases(server, DirectorySchema::DescriptionType), QStringList{});
}

}  // namespace
