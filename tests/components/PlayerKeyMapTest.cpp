/*
 * Tests PlayerKeyMap, which gives keys to player numbers: the standard map of function keys, maps
 * read from and written to text with a reason for each refusal, and how AudioSettings keeps a
 * chosen map under AudioSettings/PlayerKeys in a profile. A broken stored text falls back to the
 * standard keys along with the reason, and choosing the standard keys removes the stored value.
 */
#include "components/AudioSettings.h"
#include "components/PlayerKeyMap.h"
#include "components/SettingsProfile.h"
#include "support/ScriptedComponentDialogs.h"
#include "support/TestEnvironment.h"

namespace {

using PlayerKeyMapTest = HavrelTest;

// The standard map gives one function key per player up to F8, so ten players still get eight
// keys; as text it is empty.
TEST_F(PlayerKeyMapTest, TheStandardKeysAreF1ToF8AsFarAsThereArePlayers)
{
    const PlayerKeyMap standard;
    EXPECT_TRUE(standard.isStandard());
    EXPECT_EQ(standard.keys(3), (QList<PlayerKey>{{Qt::Key_F1, 1}, {Qt::Key_F2, 2}, {Qt::Key_F3, 3}}));
    const QList<PlayerKey> ten = standard.keys(10);
    ASSERT_EQ(ten.size(), 8);
    EXPECT_EQ(ten.last(), (PlayerKey{Qt::Key_F8, 8}));
    EXPECT_EQ(standard.toText(), "");

    // A map of its own keeps its keys whatever the number of players, none at all too.
    const PlayerKeyMap own({{Qt::Key_P, 2}});
    EXPECT_EQ(own.keys(1), (QList<PlayerKey>{{Qt::Key_P, 2}}));
    EXPECT_TRUE(PlayerKeyMap(QList<PlayerKey>{}).keys(4).isEmpty());
    EXPECT_NE(PlayerKeyMap(QList<PlayerKey>{}), standard);
}

// Key names are read case-insensitively and entries may be split by several spaces; function keys
// run to F24 without leading zeros and players from 1 to 32. An empty text gives a map without
// keys, not the standard map, as keys(4) shows.
TEST_F(PlayerKeyMapTest, StoredTextsAreReadOrRefusedWithTheReason)
{
    const struct {
        const char* text;
        QList<PlayerKey> keys;
        const char* problem;
    } cases[] = {
        {"F1=1 f12=3  p=2 7=4", {{Qt::Key_F1, 1}, {Qt::Key_F12, 3}, {Qt::Key_P, 2}, {Qt::Key_7, 4}}, ""},
        {"F24=32", {{Qt::Key_F24, 32}}, ""},
        {"", {}, ""},
        {"F1=1 F2", {}, "\"F2\" is not a key and a player number"},
        {"F1=one", {}, "\"F1=one\" is not a key and a player number"},
        {"F25=1", {}, "\"F25\" is not a key a player can have"},
        {"F01=1", {}, "\"F01\" is not a key a player can have"},
        {"Space=1", {}, "\"Space\" is not a key a player can have"},
        {"=1", {}, "\"\" is not a key a player can have"},
        {"F1=0", {}, "F1 is given player 0; players are numbered from 1 to 32"},
        {"F1=33", {}, "F1 is given player 33; players are numbered from 1 to 32"},
        {"F1=1 f1=2", {}, "F1 is given to more than one player"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Seeded so a successful read must be seen to clear it.
        QString problem = "not cleared";
        const std::optional<PlayerKeyMap> map = PlayerKeyMap::fromText(c.text, &problem);
        EXPECT_EQ(problem, c.problem);
        EXPECT_EQ(map.has_value(), problem.isEmpty());
        if (map) {
            EXPECT_EQ(map->keys(4), c.keys);
            EXPECT_EQ(PlayerKeyMap::fromText(map->toText()), map) << "read back as written";
        }
    }
}

TEST_F(PlayerKeyMapTest, TheAudioSettingsKeepTheKeysAndGiveTheStandardOnesForABrokenMap)
{
    AudioSettings settings;
    ASSERT_TRUE(settings.loadProfile("Studio"));
    QString problem;
    // The profile holds no player keys yet.
    EXPECT_TRUE(settings.playerKeys(&problem).isStandard());
    EXPECT_TRUE(problem.isEmpty());

    // Chosen in the dialog: stored, and read back by another reader of the profile.
    AudioSettingsChoice chosen{settings.configuredNumberPlayers(), 0};
    chosen.playerKeys = PlayerKeyMap({{Qt::Key_F5, 1}, {Qt::Key_Q, 2}});
    ScriptedComponentDialogs dialogs;
    dialogs.answerAudioSettings(chosen);
    EXPECT_EQ(settings.showSettingsDialog(dialogs), AudioSettings::DialogResult::Changed);
    SettingsProfile profile;
    ASSERT_TRUE(profile.load("Studio"));
    EXPECT_EQ(profile.text("AudioSettings", "PlayerKeys"), "F5=1 Q=2");

    // Broken by hand: the standard keys, and why.
    profile.setValue("AudioSettings", "PlayerKeys", "F5=1 Q=x");
    ASSERT_TRUE(profile.save());
    AudioSettings reread;
    ASSERT_TRUE(reread.loadProfile("Studio"));
    EXPECT_TRUE(reread.playerKeys(&problem).isStandard());
    // The reason names the first entry that fails.
    EXPECT_EQ(problem, "\"Q=x\" is not a key and a player number");

    // Back to the standard keys: nothing is stored, so they follow the number of players.
    chosen.playerKeys = PlayerKeyMap();
    dialogs.answerAudioSettings(chosen);
    chosen.numberPlayers += 1;
    dialogs.answerAudioSettings(chosen);
    EXPECT_EQ(reread.showSettingsDialog(dialogs), AudioSettings::DialogResult::Unchanged) << "a broken map reads as standard";
    EXPECT_EQ(reread.showSettingsDialog(dialogs), AudioSettings::DialogResult::Changed);
    SettingsProfile after;
    ASSERT_TRUE(after.load("Studio"));
    // The standard map is not written as an empty text; the value is absent.
    EXPECT_FALSE(after.value("AudioSettings", "PlayerKeys").isValid());
}

}  // namespace
