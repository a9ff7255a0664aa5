/*
 * Checks how the audio engine's debug level is chosen from command-line switches and a stored
 * setting, and the warning that names that level. Also checks how InitialiseAudio and
 * TerminateAudio start and stop the players. The fixture turns on the diagnostic log and sets a
 * profile to three players, with volumes, a device and a recorder input that a start can be
 * compared against. At a level above 0, the tests expect one .dbg file for each player and one for
 * the recorder in the log folder, each closed by TerminateAudio with an end line.
 */
#include "components/AudioSettings.h"
#include "components/SettingsProfile.h"
#include "players/EngineDebug.h"
#include "players/Havrel3_AudioPlayer_FN.h"
#include "support/TestEnvironment.h"

#include <QDir>

namespace {

using Havrel3_AudioPlayer_FN::InitialiseAudio;
using Havrel3_AudioPlayer_FN::TerminateAudio;

// The expected warning at level 255, which appears in it as &HFF.
const QString kWarning255 =
    "Havrel will run the VelvetStream(TM) Audio Engine in Debug Mode (&HFF)\n\n"
    "You should only use this mode if directed to by Brindle Technical Support\n"
    "as it can adversely affect performance\n\n"
    "To turn this off, go into Advanced in Audio Setup in Havrel Configuration";

// Audio Settings of a profile with three players, and a diagnostic log to read.
class AudioPlayerStartTest : public HavrelTest {
protected:
    void SetUp() override
    {
        HavrelTest::SetUp();
        logFolder = enableLog();
        // The profile's player count is changed and saved through a separate SettingsProfile, then
        // reloaded so the settings see 3 players. The per-player values are set after the reload
        // so it cannot overwrite them.
        ASSERT_TRUE(settings.loadProfile("Studio"));
        SettingsProfile profile;
        ASSERT_TRUE(profile.load("Studio"));
        profile.setValue("AudioSettings", "NumberPlayers", 3);
        ASSERT_TRUE(profile.save());
        ASSERT_TRUE(settings.loadProfile("Studio"));
        // Player 2 keeps its default volume, which the start test expects to be 100.
        settings.setPlayerVolume(1, 80);
        settings.setPlayerVolume(3, 35);
        settings.setPlayerDevice(2, "Studio desk");
        settings.setRecorderInput("Microphone");
    }

    // Only .dbg files, sorted by name, so the list compares directly with an expected list.
    QStringList debugFiles() const { return QDir(logFolder).entryList({"*.dbg"}, QDir::Files, QDir::Name); }

    QString logFolder;
    AudioSettings settings;
    // Filled by InitialiseAudio and reset to empty by TerminateAudio.
    std::unique_ptr<AudioPlayers> players;
};

// The longest matching switch gives 1, 16 or 255 for the plain, medium and full debug switches.
// Settings 1, 2 and 3 give the same three levels, and the higher of the two wins. For example, the
// plain switch with setting 2 gives 16, and medium with setting 3 gives 255. A switch followed by
// extra letters counts for nothing.
TEST(EngineDebugTest, TheLongestSwitchCountsAndTheSettingCanRaiseIt)
{
    struct Case {
        QString options;
        int setting;
        int level;
    };
    const Case cases[] = {
        {"", 0, 0},
        {"/VELVETDEBUG ", 0, 1},
        {"/VELVETDEBUGMEDIUM ", 0, 16},
        {"/VELVETDEBUGFULL ", 0, 255},
        {"/PROFILE=A /VELVETDEBUGFULL /PLAYERS=2 ", 0, 255},
        {"/VELVETDEBUGMEDIUM ", 3, 255},
        {"/VELVETDEBUG ", 2, 16},
        {"", 1, 1},
        {"", 2, 16},
        {"/VELVETDEBUGFULL ", 1, 255},
        {"/VELVETDEBUGX ", 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EngineDebug::level(c.options, c.setting), c.level) << c.options.toStdString() << c.setting;
}

TEST(EngineDebugTest, TheWarningGivesTheLevelInHexadecimal)
{
    EXPECT_EQ(EngineDebug::warningText(255), kWarning255);
    EXPECT_TRUE(EngineDebug::warningText(16).startsWith("Havrel will run the VelvetStream(TM) Audio Engine in Debug "
                                                        "Mode (&H10)\n\n"));
    EXPECT_TRUE(EngineDebug::warningText(1).contains("(&H1)\n"));
}

TEST_F(AudioPlayerStartTest, StartingWithoutDebugConfiguresThePlayersAndWritesNoDebugFile)
{
    // Options without a debug switch and a setting of 0 give level 0: no prompt and no .dbg file.
    // The log lists each start step in order, with one line per player and per volume.
    ASSERT_TRUE(InitialiseAudio(players, settings, "/PROFILE=STUDIO "));
    ASSERT_TRUE(players);
    EXPECT_EQ(players->debugLevel(), 0);
    // Each configuration is player number, volume and device: player 2 falls back to volume 100,
    // and players 1 and 3 to no device.
    EXPECT_EQ(players->players(), (QList<PlayerConfiguration>{{1, 80, ""}, {2, 100, "Studio desk"}, {3, 35, ""}}));
    EXPECT_EQ(players->recorder().input, "Microphone");
    EXPECT_TRUE(prompts.records().isEmpty());
    EXPECT_TRUE(debugFiles().isEmpty());
    EXPECT_EQ(players->debugFile(1), nullptr);
    EXPECT_EQ(logTexts(), (QStringList{"Initialise Audio Start", "Checking VelvetStream Debug Level",
                                       "Creating Main 'Players' Object", "Total number players 3",
                                       "Initialise player 1", "Initialise player 2", "Initialise player 3",
                                       "Initialise Recorder", "Set player volume 1 to 80",
                                       "Set player volume 2 to 100", "Set player volume 3 to 35"}));
    TerminateAudio(players);
    EXPECT_FALSE(players);
    EXPECT_TRUE(debugFiles().isEmpty());
}

TEST_F(AudioPlayerStartTest, MediumOnTheCommandLineWithFullInTheSettingsDebugsAt255IntoTheLogFolder)
{
    // Setting 3 outranks the medium switch, so the level is 255 and one Ok answers the warning.
    // The run's count of 2 players limits the debug files to two players plus the recorder.
    settings.setEngineDebug(3);
    settings.setNumberPlayersForRun(2);  // "/PLAYERS=2" of this run
    prompts.answer(PromptAnswer::Ok);
    ASSERT_TRUE(InitialiseAudio(players, settings, "/VELVETDEBUGMEDIUM "));
    ASSERT_EQ(prompts.records().size(), 1);
    EXPECT_EQ(prompts.records().first().text, kWarning255);
    EXPECT_EQ(prompts.records().first().icon, PromptIcon::Exclamation);
    EXPECT_EQ(prompts.records().first().buttons, PromptButtons::Ok);
    EXPECT_EQ(players->debugLevel(), 255);
    EXPECT_EQ(players->numberPlayers(), 2);
    EXPECT_EQ(debugFiles(), (QStringList{"vtplyer1.dbg", "vtplyer2.dbg", "vtrecord.dbg"}));
    ASSERT_NE(players->debugFile(2), nullptr);
    // A line written to player 2's file is expected between the start and end lines the engine
    // adds.
    players->debugFile(2)->write("cue 48000 frames");

    TerminateAudio(players);
    // The file is read after TerminateAudio, which writes the end line.
    const QString player2 = QString::fromUtf8(readFile(logFolder + "vtplyer2.dbg"));
    const QStringList lines = player2.trimmed().split('\n');
    ASSERT_EQ(lines.size(), 3) << player2.toStdString();
    EXPECT_TRUE(lines[0].endsWith("Player 2: engine debug started at level &HFF"));
    EXPECT_TRUE(lines[1].endsWith("cue 48000 frames"));
    EXPECT_TRUE(lines[2].endsWith("Player 2: engine debug ended"));
    EXPECT_TRUE(QString::fromUtf8(readFile(logFolder + "vtrecord.dbg")).contains("Recorder: engine debug ended"));
}

TEST_F(AudioPlayerStartTest, StoppingTwiceOrWithoutAStartDoesNothing)
{
    // Stopping before any start and stopping twice after one are both expected to do nothing; {}
    // passes empty options.
    TerminateAudio(players);
    ASSERT_TRUE(InitialiseAudio(players, settings, {}));
    TerminateAudio(players);
    TerminateAudio(players);
    EXPECT_FALSE(players);
}

}  // namespace
