/*
 * Tests SetupWizard through its SetupAnswers rather than through a window. Each test starts from a
 * valid set of answers and changes one field or the environment. It then checks page validation,
 * the summary text, or what apply() leaves in the settings profile, the registry hive and the data
 * folder. Settings are read back through a new SettingsProfile each time. A second wizard's load()
 * must give back the answers that a finished wizard wrote.
 */
#include "components/ComponentDialogs.h"
#include "components/FileSystemKind.h"
#include "components/HavrelLibrary.h"
#include "core/Registry.h"
#include "components/SettingsProfile.h"
#include "setup/DAO_DatabaseFunctions.h"
#include "setup/SetupWizard.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Profile name shared by every wizard and every setting() read here, so both use the same profile.
const QString kProfile = QStringLiteral("Studio");

// Builds on HavrelTest for path(), prompts, home() and the file helpers used below.
class SetupWizardTest : public HavrelTest {
protected:
    // Answers that pass every page.
    SetupAnswers valid() const
    {
        SetupAnswers a;
        a.stationName = "Radio Brindle";
        a.computerName = "Studio A";
        // Role 1 is accepted. The cases below refuse 0 and 5, and roles 1 to 4 are the ones used.
        a.role = 1;
        a.singleStation = true;
        a.dataLocation = path("data");
        a.directoryLocation = path("directory");
        // Two audio folders, so the blank-later-entry check and AudioLocation2 have something to
        // test.
        a.rereduridLocations = {path("audio1"), path("audio2")};
        return a;
    }

    // Loads a new SettingsProfile on each call, so the value read is what was saved and not what
    // the wizard under test holds.
    static QVariant setting(const QString& key, const QString& group = SetupWizard::kSettingsGroup)
    {
        SettingsProfile profile;
        profile.load(kProfile);
        return profile.value(group, key);
    }

    // Key under LocalMachine that holds StationName and ComputerName, with Role in its SetupWizard
    // subkey.
    static QString registryKey() { return SetupWizard::registryKey(kProfile); }
};

// Each case breaks one answer of a valid set. Only that page may report it, and every other page
// must stay clear.
TEST_F(SetupWizardTest, EachMissingAnswerKeepsItsPageWithItsMessage)
{
    struct Case {
        int page;
        std::function<void(SetupAnswers&)> change;
        QString message;
    };
    // Text made only of spaces counts as missing: a two-space station name and a one-space second
    // audio folder are refused like cleared fields. A cleared first audio folder and an empty list
    // get the same short message. Only a blank later entry gets the message that points to
    // 'Advanced'.
    const Case cases[] = {
        {SetupWizard::GeneralInformation, [](SetupAnswers& a) { a.stationName = "  "; },
         "You must enter the name of your Station"},
        {SetupWizard::GeneralInformation, [](SetupAnswers& a) { a.computerName.clear(); },
         "You must enter the name that describes this computers location"},
        {SetupWizard::RoleSelection, [](SetupAnswers& a) { a.role = 0; },
         "You must select the 'Role' that best describes what this computer will be used for"},
        {SetupWizard::RoleSelection, [](SetupAnswers& a) { a.role = 5; },
         "You must select the 'Role' that best describes what this computer will be used for"},
        {SetupWizard::DataLocation, [](SetupAnswers& a) { a.dataLocation.clear(); },
         "You must select a folder for the 'Data location' that will contain the main Havrel files"},
        {SetupWizard::DataLocation, [](SetupAnswers& a) { a.directoryLocation.clear(); },
         "You must select a folder for the 'Brindle Directory'"},
        {SetupWizard::DataLocation, [](SetupAnswers& a) { a.rereduridLocations[0].clear(); },
         "You must select a folder for the 'Reredurid'"},
        {SetupWizard::DataLocation, [](SetupAnswers& a) { a.rereduridLocations.clear(); },
         "You must select a folder for the 'Reredurid'"},
        {SetupWizard::DataLocation, [](SetupAnswers& a) { a.rereduridLocations[1] = " "; },
         "You must select a folder for each location that the 'Reredurid' uses - click 'Advanced' to see a full list"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        SetupWizard wizard(kProfile);
        // Each case uses a new wizard and writes through the answers() reference, so no change
        // carries over between cases.
        wizard.answers() = valid();
        // Check that the unchanged answers pass every page; without it, the later checks would
        // prove nothing.
        for (int page = 0; page < SetupWizard::PageCount; ++page)
            EXPECT_TRUE(wizard.pageProblem(page).isEmpty());
        c.change(wizard.answers());
        EXPECT_EQ(wizard.pageProblem(c.page), c.message);
        // problem() must match the failing page's text, since only one answer is wrong.
        EXPECT_EQ(wizard.problem(), c.message);
        for (int page = 0; page < SetupWizard::PageCount; ++page)
            if (page != c.page)
                EXPECT_TRUE(wizard.pageProblem(page).isEmpty()) << page;
    }
}

// A refused apply shows the problem once, as an Exclamation prompt. It creates no data folder, no
// profile file and no registry hive.
TEST_F(SetupWizardTest, ApplyingRefusesAnswersThatCannotBeUsedAndWritesNothing)
{
    SetupWizard wizard(kProfile);
    wizard.answers() = valid();
    wizard.answers().stationName.clear();
    // The recorder answers Ok so the shown message does not block the test.
    prompts.answer(PromptAnswer::Ok);
    EXPECT_FALSE(wizard.apply(false));
    ASSERT_EQ(prompts.records().size(), 1);
    EXPECT_EQ(prompts.records()[0].text, "You must enter the name of your Station");
    EXPECT_EQ(prompts.records()[0].icon, PromptIcon::Exclamation);
    EXPECT_FALSE(QFileInfo::exists(path("data")));
    EXPECT_FALSE(QFileInfo::exists(SettingsProfile::fileOf(kProfile)));
    EXPECT_FALSE(QFileInfo::exists(Registry::hiveFile(Hive::LocalMachine)));
}

// The summary gives the role line, its setting lines, then the folder block, with audio folders
// joined by '; '.
TEST_F(SetupWizardTest, SummaryNamesTheRoleItsSettingsAndTheFolders)
{
    SetupWizard wizard(kProfile);
    wizard.answers() = valid();
    wizard.answers().role = 2;
    // Folder block: a blank line first, then a tab between each label and its path. It is the same
    // for both roles below.
    const QString folders = "\n\nThe main Havrel System files will be stored: \t" + path("data")
        + "\nThe Brindle Directory will be stored in: \t" + path("directory")
        + "\nThe Reredurid will be stored in: \t" + path("audio1") + "; " + path("audio2");
    EXPECT_EQ(wizard.summaryText(),
              "\n\nWhen you click next, the following settings will be applied:\n\n"
              "Role : On-Air Studio - not always 'On-Air'\n"
              "On-Air mode will be set to 'Simple'\n"
              "You will be asked to select a Station Database as Havrel loads\n"
              "You will be warned before playing audio from the Mini Segue Editor\n"
              "You will not be able to quit from Havrel if you are not logged in"
                  + folders);
    // Role 4 has no mini segue and quit lines. It mentions logging in with the system username
    // instead.
    wizard.answers().role = 4;
    EXPECT_EQ(wizard.summaryText(),
              "\n\nWhen you click next, the following settings will be applied:\n\n"
              "Role : Administration Computer\n"
              "On-Air mode will be set to 'Never'\n"
              "You will be asked to select a Station Database as Havrel loads\n"
              "Havrel will try to log you in with your Windows(TM) username when it loads"
                  + folders);
}

// The 'asked to select a Station Database' line appears exactly when stationDatabaseChoice() is
// non-zero.
TEST_F(SetupWizardTest, OnlyARoleThatIsAskedForAStationDatabaseIsToldSo)
{
    SetupWizard wizard(kProfile);
    wizard.answers() = valid();
    const QString asked = "You will be asked to select a Station Database as Havrel loads";
    const struct {
        int role;
        bool single;
        bool told;
    } cases[] = {{1, true, true}, {1, false, true}, {2, true, true}, {3, true, false}, {3, false, false}, {4, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.role);
        wizard.answers().role = c.role;
        wizard.answers().singleStation = c.single;
        EXPECT_EQ(wizard.summaryText().contains(asked), c.told);
        EXPECT_EQ(SetupWizard::stationDatabaseChoice(c.role, c.single) != 0, c.told);
    }
    // For role 3 the settings lines stop after the On-Air mode, so the folder block follows at
    // once.
    wizard.answers().role = 3;
    EXPECT_TRUE(wizard.summaryText().startsWith("\n\nWhen you click next, the following settings will be applied:\n\n"
                                                "Role : Production Use - never 'On-Air'\n"
                                                "On-Air mode will be set to 'Never'\n\n"
                                                "The main Havrel System files will be stored: "));
}

// The network share note is added only when the data location is detected as a share.
TEST_F(SetupWizardTest, ADataLocationOnANetworkShareIsToldTheServerServesSeveralWorkstationsBest)
{
    SetupWizard wizard(kProfile);
    wizard.answers() = valid();
    EXPECT_FALSE(wizard.summaryText().contains(SetupWizard::networkShareText()));

    // Paths under the data folder count as shares for this one call. The check is reset to an
    // empty function straight after.
    FileSystemKind::setNetworkShareCheck([this](const QString& at) { return at.startsWith(path("data")); });
    const QString summary = wizard.summaryText();
    FileSystemKind::setNetworkShareCheck({});
    // The note must be the very end of the summary, after a blank line.
    EXPECT_TRUE(summary.endsWith("\n\n" + SetupWizard::networkShareText())) << summary.toStdString();
    EXPECT_TRUE(SetupWizard::networkShareText().contains("database server"));
}

// For each role and station mode, apply(true) must write the table's settings and put the role
// number in the registry.
TEST_F(SetupWizardTest, EachRoleWritesItsSettings)
{
    struct Case {
        int role;
        bool single;
        int onAir;
        int choice;
        bool playersGuarded;  // warning before mini segue play, quitting needs a log-in
        bool systemLogon;
    };
    // Reading one row: role 2 in multi mode writes OnAirMode 50, StationDatabaseChoice 2, both
    // guard keys with quitting needing a log-in, and no system log-on key. Roles 1 and 2 give
    // choice 1 when single and 2 when multi. Role 3 gives 0, and role 4 gives 1 even in multi
    // mode.
    const Case cases[] = {{1, true, 255, 1, true, false},  {1, false, 255, 2, true, false},
                          {2, true, 50, 1, true, false},   {2, false, 50, 2, true, false},
                          {3, false, 0, 0, false, false},  {4, false, 0, 1, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "role " << c.role << (c.single ? " single" : " multi"));
        // Removes the previous case's profile, because the isValid() checks below test whether a
        // key exists at all.
        QFile::remove(SettingsProfile::fileOf(kProfile));
        SetupWizard wizard(kProfile);
        wizard.answers() = valid();
        wizard.answers().role = c.role;
        wizard.answers().singleStation = c.single;
        ASSERT_TRUE(wizard.apply(true));
        EXPECT_EQ(setting(SetupWizard::kOnAirMode).toInt(), c.onAir);
        EXPECT_EQ(setting(SetupWizard::kStationDatabaseChoice).toInt(), c.choice);
        // For roles 3 and 4 the guard keys are absent, not false.
        EXPECT_EQ(setting(SetupWizard::kWarnBeforeMiniSeguePlay).isValid(), c.playersGuarded);
        EXPECT_EQ(setting(SetupWizard::kQuitRequiresLogin).isValid(), c.playersGuarded);
        EXPECT_EQ(setting(SetupWizard::kLogonWithSystemUser).isValid(), c.systemLogon);
        if (c.playersGuarded)
            EXPECT_TRUE(setting(SetupWizard::kQuitRequiresLogin).toBool());
        EXPECT_EQ(Registry::readNumber(Hive::LocalMachine, registryKey() + "\\SetupWizard", "Role"), c.role);
    }
}

// A HavrelLibrary that loaded the profile before the wizard ran must see the new level and data
// location after apply.
TEST_F(SetupWizardTest, FinishCreatesTheStationDatabaseAndRecordsEverything)
{
    // Start-up holds the profile open while the wizard runs, and must see what it wrote.
    NoComponentDialogs noDialogs;
    HavrelLibrary startup(noDialogs);
    ASSERT_TRUE(startup.loadProfile(kProfile));
    // The level must be below 3.0 first, so reaching 3.0 afterwards comes from the wizard.
    ASSERT_LT(startup.setupWizardLevel(), 3.0);

    SetupWizard wizard(kProfile);
    wizard.answers() = valid();
    // The trailing slash must be dropped: startup, the profile and a later load() all report
    // path("data/new") without it.
    wizard.answers().dataLocation = path("data/new") + "/";
    ASSERT_TRUE(wizard.apply(true));
    EXPECT_EQ(startup.setupWizardLevel(), 3.0);
    EXPECT_EQ(startup.dataLocation(), path("data/new"));

    // With no station database already in the new folder, Havrel3.mdb is created there.
    const QString station = path("data/new/Havrel3.mdb");
    DatabaseDescription d;
    // The call must return false before d's type and description are checked.
    ASSERT_FALSE(DAO_DatabaseFunctions::ReadDescription(station, d, false));
    EXPECT_EQ(d.type, DAO_DatabaseFunctions::StationDatabaseType);
    // The new database's description is the station name.
    EXPECT_EQ(d.description, "Radio Brindle");

    EXPECT_EQ(Registry::readText(Hive::LocalMachine, registryKey(), "StationName"), "Radio Brindle");
    EXPECT_EQ(Registry::readText(Hive::LocalMachine, registryKey(), "ComputerName"), "Studio A");
    // DataLocation and SetupWizardLevel are in the wizard's settings group. The directory and
    // audio folders are in their own Directory and Reredurid groups.
    EXPECT_EQ(setting("DataLocation").toString(), path("data/new"));
    EXPECT_EQ(setting(SetupWizard::kStationDatabase).toString(), station);
    EXPECT_EQ(setting("SetupWizardLevel").toDouble(), 3.0);
    EXPECT_EQ(setting("Location", "Directory").toString(), path("directory"));
    EXPECT_EQ(setting("AudioLocationCount", "Reredurid").toInt(), 2);
    EXPECT_EQ(setting("AudioLocation2", "Reredurid").toString(), path("audio2"));
    // The directory folder is created on disk, not only recorded.
    EXPECT_TRUE(QFileInfo(path("directory")).isDir());

    // The next run of the wizard starts from these answers.
    SetupWizard again(kProfile);
    // A second wizard reads back the written answers, with the data location in its form without
    // the slash.
    ASSERT_TRUE(again.load());
    SetupAnswers expected = valid();
    expected.dataLocation = path("data/new");
    const SetupAnswers& loaded = again.answers();
    EXPECT_EQ(loaded.stationName, expected.stationName);
    EXPECT_EQ(loaded.computerName, expected.computerName);
    EXPECT_EQ(loaded.role, expected.role);
    EXPECT_EQ(loaded.dataLocation, expected.dataLocation);
    EXPECT_EQ(loaded.directoryLocation, expected.directoryLocation);
    EXPECT_EQ(loaded.rereduridLocations, expected.rereduridLocations);
}

TEST_F(SetupWizardTest, AnExistingSingleStationDatabaseIsReused)
{
    const QString existing = path("data/Station.mdb");
    DatabaseDescription d;
    d.description = "Our old one";
    // OpenOrCreate must return 0 before the file's bytes are captured for comparison.
    ASSERT_EQ(DAO_DatabaseFunctions::OpenOrCreate(existing, DAO_DatabaseFunctions::StationDatabaseType, true, d), 0);
    const QByteArray before = readFile(existing);

    SetupWizard wizard(kProfile);
    wizard.answers() = valid();
    ASSERT_TRUE(wizard.apply(true));
    EXPECT_FALSE(QFileInfo::exists(path("data/Havrel3.mdb")));
    // Byte-for-byte equality shows the file was not rewritten.
    EXPECT_EQ(readFile(existing), before);
    EXPECT_EQ(setting(SetupWizard::kStationDatabase).toString(), existing);
}

// Two failures that only show up while applying. Each must return false, hand back a message
// starting with the expected text, prompt that same message, and leave no profile and no registry
// hive.
TEST_F(SetupWizardTest, AFinishThatCannotBeCompletedWritesNoSettings)
{
    struct Case {
        QString name;
        std::function<void(SetupAnswers&)> prepare;
        QString message;
    };
    const Case cases[] = {
        {"data folder under a file",
         [this](SetupAnswers& a) {
             // A plain file named 'plain' means plain/data cannot be created as a folder.
             writeFile(path("plain"), "x");
             a.dataLocation = path("plain/data");
         },
         "There was a problem creating the Data location folder \"" + path("plain/data") + "\""},
        {"Havrel3.mdb that is no database",
         [this](SetupAnswers&) { writeFile(path("data/Havrel3.mdb"), "not a database"); },
         "The wizard could not create a new Station Database in \"" + path("data") + "\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        SetupWizard wizard(kProfile);
        wizard.answers() = valid();
        c.prepare(wizard.answers());
        prompts.answer(PromptAnswer::Ok);
        QString message;
        EXPECT_FALSE(wizard.apply(false, &message));
        // startsWith, since text may follow the quoted path.
        EXPECT_TRUE(message.startsWith(c.message)) << message.toStdString();
        ASSERT_FALSE(prompts.records().isEmpty());
        // The last prompt must be exactly the message handed back through the out-parameter.
        EXPECT_EQ(prompts.records().last().text, message);
        EXPECT_FALSE(QFileInfo::exists(SettingsProfile::fileOf(kProfile)));
        EXPECT_FALSE(QFileInfo::exists(Registry::hiveFile(Hive::LocalMachine)));
    }
}

// load() on a new workstation gives role 0, single station and standard folders under home(). It
// keeps extra audio locations already in the profile and writes nothing.
TEST_F(SetupWizardTest, AFreshWorkstationStartsFromTheStandardFoldersAndNoRole)
{
    SettingsProfile profile;
    ASSERT_TRUE(profile.load(kProfile));
    // Only the second audio entry is stored, so the first still comes from the standard folder.
    profile.setValue("Reredurid", "AudioLocationCount", 2);
    profile.setValue("Reredurid", "AudioLocation2", "/srv/audio2");
    ASSERT_TRUE(profile.save());
    const QByteArray before = readFile(SettingsProfile::fileOf(kProfile));

    SetupWizard wizard(kProfile);
    ASSERT_TRUE(wizard.load());
    const SetupAnswers& a = wizard.answers();
    EXPECT_TRUE(a.stationName.isEmpty());
    EXPECT_EQ(a.role, 0);
    EXPECT_TRUE(a.singleStation);
    EXPECT_EQ(a.dataLocation, home() + "/Brindle/Havrel");
    EXPECT_EQ(a.directoryLocation, home() + "/Brindle/Directory");
    EXPECT_EQ(a.rereduridLocations, (QStringList{home() + "/Brindle/Reredurid", "/srv/audio2"}));
    // The profile file must be byte-identical and no registry hive may appear.
    EXPECT_EQ(readFile(SettingsProfile::fileOf(kProfile)), before);
    EXPECT_FALSE(QFileInfo::exists(Registry::hiveFile(Hive::LocalMachine)));

    // A profile name containing a parent-folder step makes load() fail.
    EXPECT_FALSE(SetupWizard("../elsewhere").load());
}

}  // namespace
