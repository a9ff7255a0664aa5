/*
 * Tests InitialiseHavrel, the start-up sequence. It picks a profile, checks the Havrel and
 * Reredurid settings, opens the Directory and creates the audio settings and playout interfaces.
 * Scripted component dialogs and message-box answers stand in for the user, and context.caption
 * collects each caption shown. TearDown fails the test if any scripted dialog answer was left
 * unused. The tests check the order of log lines and captions, the questions asked, how each stop
 * returns false with a reason, the screen check, the /PLAYERS and /Profile switches, and the
 * reports for a damaged database and an unwritable profile.
 */
#include "app/Havrel3_Common_FN.h"
#include "components/HavrelComponents.h"
#include "components/AudioSettings.h"
#include "components/PlayoutAudio.h"
#include "components/PlayoutInterface.h"
#include "components/DirectoryInterface.h"
#include "components/GeneralLibrary.h"
#include "components/HavrelLibrary.h"
#include "core/Registry.h"
#include "components/SettingsProfile.h"
#include "core/DiagnosticLog.h"
#include <QDir>
#include <QFile>
#include "components/RereduridInterface.h"
#include "support/ScriptedComponentDialogs.h"
#include "support/Station.h"
#include "support/TestEnvironment.h"

#include <QFileInfo>

using Havrel3_Common_FN::InitialiseHavrel;
using Havrel3_Common_FN::kProgramKey;

namespace {

class StartupTest : public HavrelTest {
protected:
    void SetUp() override
    {
        HavrelTest::SetUp();
        enableLog(5);
        dialogs.setUnexpectedHandler([](const QString& what) { ADD_FAILURE() << what.toStdString(); });
        context.dialogs = &dialogs;
        context.programFolder = path("program");
        context.screenHeight = 768;
        // Collects every caption start-up shows, so its order can be compared.
        context.caption = [this](const QString& text) { captions << text; };
    }
    void TearDown() override
    {
        // An unused answer means start-up skipped a dialog the test expected to appear.
        EXPECT_EQ(dialogs.pending(), 0) << "component dialog answers left unused";
        components.release();
        HavrelTest::TearDown();
    }

    bool start(const QString& commandLine = {}, bool interactive = true)
    {
        GeneralLibrary::instance().setCommandLine(commandLine);
        // With interactive false, bad settings end start-up instead of showing their dialogs.
        return InitialiseHavrel(components, context, kProgramKey, interactive);
    }
    ReadyStation readyStation()
    {
        ReadyStation station;
        // Builds a working station under the "station" folder; ReadyStation carries its profile
        // and data location.
        EXPECT_TRUE(prepareStation(station, path("station")));
        return station;
    }

    ScriptedComponentDialogs dialogs;
    StartupContext context;
    HavrelComponents components;
    QStringList captions;
};

TEST_F(StartupTest, FreshConfigurationRootWalksTheFirstStartAndLogsEveryStepInOrder)
{
    // Used in order: the profile, the data location for the failed Havrel settings, the first
    // administrator when the Directory is created, and the audio locations for the failed
    // Reredurid settings.
    dialogs.answerProfile("Default")
        .answerDataLocation(path("data"))
        .answerFirstAdministrator(Credentials{"admin", "a long password"})
        .answerAudioLocations(QStringList{path("audio")});
    prompts.answer(PromptAnswer::No);  // the setup wizard need not be shown again

    ASSERT_TRUE(start());

    const QString dataBase = path("data") + "/Havrel3.mdb";
    // On a fresh profile both CheckSettings calls fail, so each shows its dialog and then saves
    // the profile. No Station Database is at the data location, so start-up goes on without carts.
    EXPECT_EQ(logTexts(), (QStringList{
                              "Started InitialiseHavrel",
                              "Read StartupOptions",
                              "Written InstallationPath " + path("program"),
                              "Creating Havrel Libraries",
                              "Getting Profile Name",
                              "Profile Chosen: 'Default'",
                              "Loading Profile 'Default' into Havrel Library",
                              "Havrel Library - CheckSettings",
                              "Failed - Displaying Settings",
                              "Saving Profile",
                              "Creating Brindle Directory Interface",
                              "Opening Default Directory",
                              "Creating Audio Settings Interface",
                              "Loading Profile 'Default' into Audio Settings Interface",
                              "Creating Reredurid Interface",
                              "Loading Profile 'Default' into Reredurid Interface",
                              "Reredurid Library - CheckSettings",
                              "Failed - Displaying Settings",
                              "Saving Profile",
                              "Creating Playout Interface",
                              "Creating Playout Interface (General)",
                              "No Station Database found at '" + dataBase + "'",
                              "Creating Playout Interface (Audio)",
                              "Playout Audio: no Station Database, carts are not available",
                              "Creating Playout Interface (Logging)",
                              "Opening the queue of plays",
                              "Finished OK",
                          }));
    // The steps sit one level under the routine's first line; the last line comes back out.
    const QStringList lines = logLines();
    // After the first 8 characters of a line, the steps are indented five spaces and the last line
    // one space.
    EXPECT_TRUE(lines.at(1).mid(8).startsWith("     Read StartupOptions"));
    EXPECT_TRUE(lines.last().mid(8).startsWith(" Finished OK"));

    EXPECT_EQ(captions, (QStringList{"Creating Havrel Libraries", "Loading Profile 'Default'",
                                     "Checking Havrel Settings", "Displaying Havrel Settings",
                                     "Creating Directory Interface", "Opening Brindle Directory",
                                     "Creating Audio Settings Interface", "Loading Audio Settings Profile",
                                     "Creating Reredurid Interface", "Loading Reredurid Profile",
                                     "Checking Reredurid Settings", "Displaying Reredurid Locations",
                                     "Creating Playout Interfaces", "Creating Playout Interface (General)",
                                     "Creating Playout Interface (Audio)", "Creating Playout Interface (Logging)"}));
    ASSERT_EQ(prompts.records().size(), 1);
    EXPECT_EQ(prompts.records()[0].text, "Do you want the Setup Wizard to be shown next time you start Havrel?");
    EXPECT_EQ(prompts.records()[0].buttons, PromptButtons::YesNoCancel);
    EXPECT_EQ(prompts.records()[0].icon, PromptIcon::Question);

    // What the first start chose is kept: the next start asks nothing.
    EXPECT_EQ(Registry::readText(Hive::LocalMachine, kProgramKey, "InstallationPath"), path("program"));
    EXPECT_DOUBLE_EQ(components.havrel->setupWizardLevel(), 3.0);
    EXPECT_EQ(components.reredurid->audioLocation(1), path("audio"));
    EXPECT_TRUE(components.directory->isOpen());
    components.release();
    // No dialog answers remain and any unexpected dialog fails the test, so success shows nothing
    // was asked.
    ASSERT_TRUE(start());
}

TEST_F(StartupTest, EachStopEndsWithFalseAndSaysWhyInTheLog)
{
    struct Case {
        const char* name;
        std::function<void()> script;
        int screenHeight;
        QString lastLine;
    };
    // The setup wizard question comes before the settings dialog, so those scripts answer it
    // first. The screen check comes before the profile choice, so the 589-pixel case needs no
    // profile answer.
    const QList<Case> cases = {
        {"no profile chosen", [this] { dialogs.answerProfile(""); }, 768, "No Profile chosen so finished"},
        {"settings dialog cancelled",
         [this] {
             dialogs.answerProfile("Default").answerDataLocation(std::nullopt);
             prompts.answer(PromptAnswer::Yes);
         },
         768, "Cancelled so finished"},
        {"setup wizard question cancelled",
         [this] {
             dialogs.answerProfile("Default");
             prompts.answer(PromptAnswer::Cancel);
         },
         768, "Setup Wizard cancelled so finished"},
        {"first administrator not given",
         [this] {
             dialogs.answerProfile("Default").answerDataLocation(path("data")).answerFirstAdministrator(std::nullopt);
             prompts.answer(PromptAnswer::Yes);
         },
         768, "Failed so finished"},
        {"589-pixel screen", [this] { prompts.answer(PromptAnswer::Ok); }, 589,
         "Screen resolution too low so finished"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removing the configuration root makes each case a fresh first start. Removing today's
        // debug log leaves logTexts holding only this run.
        QDir(configRoot()).removeRecursively();
        QFile::remove(brGeneral::DebugLogFileName(QDateTime::currentDateTime()));
        prompts.clear();
        c.script();
        context.screenHeight = c.screenHeight;
        EXPECT_FALSE(start());
        EXPECT_EQ(logTexts().last(), c.lastLine);
        // Both counts at zero show that no answer was left over, so nothing scripted was skipped
        // after the stop.
        EXPECT_EQ(prompts.pendingAnswers(), 0);
        EXPECT_EQ(dialogs.pending(), 0);
        components.release();
    }
}

TEST_F(StartupTest, ScreenHeightDecidesBetweenStopQuestionAndNothing)
{
    const QString stopText = "You must have your display set to at least 800x600 to use Havrel\n\n"
                             "You can change this in 'Display' in your Windows Control Panel\n\n"
                             "Brindle strongly recommend you use a resolution of 1024x768 or higher";
    const QString question = "Brindle strongly recommend you use a resolution of 1024x768 or higher\n\n"
                             "You can change this in 'Display' in your Windows Control Panel\n\n"
                             "Do you want to see this message next time you start Havrel?";
    using Havrel3_Common_FN::CheckScreenResolution;

    prompts.answer(PromptAnswer::Ok);
    // 589 pixels gives the Stop box and false, while 700 passes with no prompt. At 600 the
    // question is asked: Yes keeps asking it, and No stores ResolutionRecommendation 1 so the next
    // call at 600 is quiet.
    EXPECT_FALSE(CheckScreenResolution(589, kProgramKey, true));
    EXPECT_TRUE(CheckScreenResolution(700, kProgramKey, true));
    prompts.answer(PromptAnswer::Yes);
    EXPECT_TRUE(CheckScreenResolution(600, kProgramKey, true));
    prompts.answer(PromptAnswer::No);
    EXPECT_TRUE(CheckScreenResolution(600, kProgramKey, true));
    EXPECT_TRUE(CheckScreenResolution(600, kProgramKey, true));  // No: never again

    ASSERT_EQ(prompts.records().size(), 3);
    EXPECT_EQ(prompts.records()[0].text, stopText);
    EXPECT_EQ(prompts.records()[0].icon, PromptIcon::Stop);
    EXPECT_EQ(prompts.records()[0].buttons, PromptButtons::Ok);
    EXPECT_EQ(prompts.records()[1].text, question);
    EXPECT_EQ(prompts.records()[1].buttons, PromptButtons::YesNo);
    EXPECT_EQ(Registry::readNumber(Hive::CurrentUser, kProgramKey, "ResolutionRecommendation"), 1);
    // Only the three calls that showed a box log a line; the calls at 700 and the last one at 600
    // log nothing.
    EXPECT_EQ(logTexts(), (QStringList{"VERY Low Screen resolution", "Low Screen resolution", "Low Screen resolution"}));
}

TEST_F(StartupTest, PlayersSwitchOverridesOnlyWithAWholeNumberThatDiffers)
{
    readyStation();
    // The station's profile has 4 players. Zero, empty, non-number and equal values are ignored
    // without a log line. The lower-case /players=6 still overrides and logs, so the switch name
    // is matched without regard to case.
    const struct {
        const char* commandLine;
        int players;
        bool logged;
    } cases[] = {
        {"/PLAYERS=0", 4, false}, {"/PLAYERS=", 4, false}, {"/PLAYERS=abc", 4, false},
        {"/PLAYERS=4", 4, false}, {"/players=6", 6, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.commandLine);
        // Each start gets its own log, so the contains check sees only that run.
        QFile::remove(brGeneral::DebugLogFileName(QDateTime::currentDateTime()));
        ASSERT_TRUE(start(QString::fromLatin1(c.commandLine) + " /Profile=Studio"));
        EXPECT_EQ(components.audioSettings->numberPlayers(), c.players);
        EXPECT_EQ(logTexts().contains("Overriding NumberPlayers to 6"), c.logged);
        components.release();
    }
}

TEST_F(StartupTest, ProfileSwitchForcesTheProfileAndAnEmptyOneForcesNothing)
{
    const ReadyStation station = readyStation();
    ReadyStation second;
    second.profile = "Backup";
    ASSERT_TRUE(prepareStation(second, path("second")));

    // /Profile=Backup forces that profile and is logged as forced; /DEBUG does not stop it.
    ASSERT_TRUE(start("/Profile=Backup /DEBUG"));
    EXPECT_TRUE(logTexts().contains("Getting Profile Name (Forcing 'Backup')"));
    EXPECT_EQ(components.profileName, "Backup");
    components.release();

    // An empty /Profile= forces nothing, so with two profiles the chooser dialog runs.
    dialogs.answerProfile(station.profile);  // two profiles and none forced: the user chooses
    ASSERT_TRUE(start("/Profile="));
    EXPECT_EQ(components.profileName, station.profile);
    EXPECT_TRUE(dialogs.calls().last().startsWith("chooseProfile"));
}

TEST_F(StartupTest, WithoutTheUserBadSettingsEndStartUpInsteadOfAsking)
{
    // The profile says the wizard is done but holds nothing else. Its settings check fails and,
    // without the user, start-up ends.
    SettingsProfile profile;
    ASSERT_TRUE(profile.load("Studio"));
    profile.setValue("Havrel", "SetupWizardLevel", 3.0);
    ASSERT_TRUE(profile.save());
    EXPECT_FALSE(start("/Profile=Studio", false));
    EXPECT_EQ(logTexts().last(), "Failed so finished");
}

TEST_F(StartupTest, ADamagedStationDatabaseIsReportedWithItsPathAndWhatToDo)
{
    const ReadyStation station = readyStation();
    ASSERT_TRUE(addStationCarts(station, {}));
    const QString file = PlayoutInterface::stationDatabaseFile(station.dataLocation);
    const QByteArray sound = readFile(file);
    ASSERT_GT(sound.size(), 4096);
    // Garbage over the header, and over the first page's table of the tables.
    for (const auto& [from, to] : {std::pair{0, 100}, std::pair{100, 4096}}) {
        SCOPED_TRACE(from);
        QByteArray bytes = sound;
        for (int i = from; i < to; ++i)
            bytes[i] = char((i * 71 + 13) & 0xff);
        writeFile(file, bytes);
        QFile::remove(brGeneral::DebugLogFileName(QDateTime::currentDateTime()));
        prompts.clear();
        // Answers the exclamation box that reports the damage.
        prompts.answer(PromptAnswer::Ok);

        // Start-up goes on (the repair is on the Tools menu) but says what is wrong.
        ASSERT_TRUE(start("/Profile=" + station.profile));
        ASSERT_EQ(prompts.records().size(), 1);
        const QString text = prompts.records()[0].text;
        EXPECT_TRUE(text.startsWith("There was a problem opening the Station Database " + file)) << text.toStdString();
        EXPECT_TRUE(text.contains("Compact/Repair any Database")) << text.toStdString();
        EXPECT_TRUE(text.contains("/SETUPWIZARD")) << text.toStdString();
        EXPECT_EQ(prompts.records()[0].icon, PromptIcon::Exclamation);
        EXPECT_FALSE(components.playoutAudio->playout().hasStationDatabase());
        EXPECT_EQ(logTexts().last(), "Finished without the Station Database");
        EXPECT_EQ(readFile(file), bytes) << "the damaged file is left as it was";
        components.release();
    }
}

TEST_F(StartupTest, AProfileThatCannotBeWrittenIsReportedWithWhatIsLost)
{
    // A folder where the profile's file should be: nothing can be written to it.
    ASSERT_TRUE(QDir().mkpath(SettingsProfile::fileOf("Default")));
    dialogs.answerProfile("Default").answerDataLocation(path("data"));
    // Record 0 is the wizard question, answered No. Records 1 and 2 are the two save failures,
    // each answered Ok.
    prompts.answer(PromptAnswer::No).answer(PromptAnswer::Ok).answer(PromptAnswer::Ok);

    // The wizard's answer is only lost; the data location is what the Directory and the
    // rest are found by, so start-up ends there, saying why.
    EXPECT_FALSE(start());

    const QString saving = "There was a problem saving the profile 'Default' and the error's description was reported "
                           "as : \n\n\"The profile file " + SettingsProfile::fileOf("Default") + " could not be written. ";
    ASSERT_EQ(prompts.records().size(), 3);
    EXPECT_EQ(prompts.records()[1].text, saving + "The Setup Wizard will be shown again at the next start.\"");
    EXPECT_EQ(prompts.records()[2].text, saving + "The settings just chosen, the data location among them, cannot be "
                                                  "kept: make sure that the file can be written, then start Havrel again.\"");
    EXPECT_EQ(prompts.records()[2].icon, PromptIcon::Exclamation);
    // Both attempts to save are logged as failed before start-up stops.
    EXPECT_EQ(logTexts().filter("Saving Profile failed").size(), 2);
    EXPECT_EQ(logTexts().last(), "Profile not saved so finished");
}

}  // namespace
