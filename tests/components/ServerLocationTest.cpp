/*
 * Tests ServerLocation on ODBC-style connect strings: it finds and masks password entries and
 * judges a server setting and a database name. The tests then check how HavrelLibrary and
 * DirectoryInterface keep server settings in a profile while refusing any setting that carries a
 * password.
 */
#include "components/DirectoryInterface.h"
#include "components/HavrelLibrary.h"
#include "components/ServerLocation.h"
#include "components/SettingsProfile.h"
#include "support/ScriptedComponentDialogs.h"
#include "support/TestEnvironment.h"

#include <QFile>

namespace {

// A PostgreSQL connect string with no password entry; this is the server setting that is accepted.
const QString kServer = QStringLiteral("DRIVER={PostgreSQL Unicode};SERVER=db.station;PORT=5432;UID=havrel");

struct PasswordCase {
    const char* connect;
    bool holdsPassword;
    // The connect string with each password value replaced by eight asterisks.
    const char* masked;
};

}  // namespace

TEST(ServerLocation, FindsAndMasksEveryPasswordEntry)
{
    // The keyword matches in any letter case and with spaces around it. The whole value after '=',
    // including leading spaces and a braced part, becomes ********.
    const PasswordCase cases[] = {
        {"DRIVER={PostgreSQL Unicode};SERVER=h;UID=u", false, "DRIVER={PostgreSQL Unicode};SERVER=h;UID=u"},
        {"DRIVER={PostgreSQL Unicode};UID=u;PWD=secret", true, "DRIVER={PostgreSQL Unicode};UID=u;PWD=********"},
        {"DRIVER=x;pwd=secret;SERVER=h", true, "DRIVER=x;pwd=********;SERVER=h"},
        {"DRIVER=x; Password = secret", true, "DRIVER=x; Password =********"},
        // A value in braces may hold ';' and '=': all of it is the password.
        {"DRIVER=x;PWD={se;cr=et};UID=u", true, "DRIVER=x;PWD=********;UID=u"},
        // Keywords that merely contain the word are not passwords.
        {"DRIVER=x;PWDLESS=1;UID=pwd", false, "DRIVER=x;PWDLESS=1;UID=pwd"},
    };
    for (const PasswordCase& c : cases) {
        SCOPED_TRACE(c.connect);
        EXPECT_EQ(ServerLocation::holdsPassword(c.connect), c.holdsPassword);
        EXPECT_EQ(ServerLocation::masked(c.connect), QString::fromUtf8(c.masked));
        // Neither the plain value nor a piece from inside the braces may survive masking.
        EXPECT_FALSE(ServerLocation::masked(c.connect).contains("secret"));
        EXPECT_FALSE(ServerLocation::masked(c.connect).contains("cr=et"));
    }
}

TEST(ServerLocation, SettingProblems)
{
    // An empty problem text means the setting is accepted.
    EXPECT_EQ(ServerLocation::settingProblem(kServer, "Havrel3"), QString());
    EXPECT_EQ(ServerLocation::settingProblem(kServer + ";PWD=x", "Havrel3"), ServerLocation::passwordRefusal());
    // The refusal names PGPASSFILE, the variable from which PostgreSQL's client library reads a
    // password file.
    EXPECT_TRUE(ServerLocation::passwordRefusal().contains("PGPASSFILE"));
    EXPECT_NE(ServerLocation::settingProblem("/srv/havrel", "Havrel3"), QString()) << "a folder is no server";
    // A database name carrying a quote and a semicolon is refused.
    EXPECT_NE(ServerLocation::settingProblem(kServer, "Havrel3\"; DROP DATABASE x"), QString());
}

class ServerSettingsTest : public HavrelTest {
protected:
    // Reads the saved profile's raw bytes, so a refused password can be searched for anywhere in
    // the file.
    QByteArray profileBytes() const { return readFile(SettingsProfile::fileOf("Studio")); }
    ScriptedComponentDialogs dialogs;
};

TEST_F(ServerSettingsTest, ProfileKeepsServerSettingsButNeverAPassword)
{
    HavrelLibrary havrel(dialogs);
    ASSERT_TRUE(havrel.loadProfile("Studio"));
    // The Studio profile starts with no server and with Havrel3 as the station database name.
    EXPECT_EQ(havrel.stationDatabaseServer(), QString());
    EXPECT_EQ(havrel.stationDatabaseName(), "Havrel3");

    QString error;
    EXPECT_FALSE(havrel.setStationDatabaseServer(kServer + ";PWD=hunter22", &error));
    EXPECT_EQ(error, ServerLocation::passwordRefusal());
    EXPECT_FALSE(havrel.setStationDatabaseName("no/slashes", &error));
    ASSERT_TRUE(havrel.setStationDatabaseServer(kServer, &error)) << error.toStdString();
    ASSERT_TRUE(havrel.setStationDatabaseName("Station_One"));
    ASSERT_TRUE(havrel.saveProfile());
    // The refused password never reached the saved file.
    EXPECT_FALSE(profileBytes().contains("hunter22"));

    HavrelLibrary reread(dialogs);
    ASSERT_TRUE(reread.loadProfile("Studio"));
    EXPECT_EQ(reread.stationDatabaseServer(), kServer);
    EXPECT_EQ(reread.stationDatabaseName(), "Station_One");

    DirectoryInterface directory(dialogs);
    directory.setProfileName("Studio");
    // The directory keeps its own server settings, starting with no server and the name Directory.
    EXPECT_EQ(directory.serverConnect(), QString());
    EXPECT_EQ(directory.serverDatabaseName(), "Directory");
    EXPECT_FALSE(directory.saveServerSetting(kServer + ";Password=hunter22", "Directory"));
    // The error contains the refusal, possibly with more text around it.
    EXPECT_TRUE(directory.lastError().contains(ServerLocation::passwordRefusal()));
    EXPECT_FALSE(profileBytes().contains("hunter22"));
    ASSERT_TRUE(directory.saveServerSetting(kServer, "Station Directory")) << directory.lastError().toStdString();
    EXPECT_EQ(directory.serverConnect(), kServer);
    EXPECT_EQ(directory.serverDatabaseName(), "Station Directory");
    // An empty connect string returns the workstation to its file.
    ASSERT_TRUE(directory.saveServerSetting({}, {}));
    EXPECT_EQ(directory.serverConnect(), QString());
}
