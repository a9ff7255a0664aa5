/*
 * Tests named settings profiles and three components that keep their settings in them:
 * HavrelLibrary, RereduridInterface and AudioSettings. A SettingsProfile loads a profile by name,
 * takes values grouped by component and saves them to a file in ConfigRoot::profilesFolder().
 * Dialogs go through ScriptedComponentDialogs, which hands back answers queued before the call and
 * records each call as text, so a test checks both what was asked and what was chosen.
 * checkSettings reports Good or Bad, or Discovered when an empty setting was filled from a
 * standard folder found on disk.
 */
#include "components/AudioSettings.h"
#include "core/ConfigRoot.h"
#include "components/HavrelLibrary.h"
#include "components/RereduridInterface.h"
#include "components/SettingsProfile.h"
#include "support/ScriptedComponentDialogs.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFileInfo>

namespace {

class ProfilesTest : public HavrelTest {
protected:
    void TearDown() override
    {
        // Every answer queued with answerProfile or the like must be used; a leftover means a
        // dialog the test expected was never shown.
        EXPECT_EQ(dialogs.pending(), 0) << "scripted dialog answers left unused";
        HavrelTest::TearDown();
    }

    // A saved profile holding one value.
    static void saveProfile(const QString& name, const QString& group = "Havrel", const QString& key = "Marker",
                            const QVariant& value = 1)
    {
        // Loading before setting keeps what the profile already holds, so repeated calls add or
        // overwrite one value at a time.
        SettingsProfile profile;
        // A fatal assertion here returns only from this helper, and the calling test carries on.
        ASSERT_TRUE(profile.load(name));
        profile.setValue(group, key, value);
        ASSERT_TRUE(profile.save());
    }

    // Shared by every component a test builds, so the calls of all of them land in one list.
    ScriptedComponentDialogs dialogs;
};

}  // namespace

// --- Settings profiles ---

TEST_F(ProfilesTest, AvailableListsTheSavedProfilesSorted)
{
    // No profile has been saved yet, so the list is empty.
    EXPECT_TRUE(SettingsProfile::available().isEmpty());
    for (const QString& name : QStringList{"Studio B", "Newsroom", "Studio A"})
        saveProfile(name);
    // A stray file in the profiles folder must not be listed as a profile.
    writeFile(ConfigRoot::profilesFolder() + "/notes.txt", "not a profile");

    // Names come back sorted, not in the order they were saved.
    EXPECT_EQ(SettingsProfile::available(), (QStringList{"Newsroom", "Studio A", "Studio B"}));
    EXPECT_EQ(QFileInfo(SettingsProfile::fileOf("Newsroom")).absolutePath(), ConfigRoot::profilesFolder());
}

TEST_F(ProfilesTest, UnusableNamesAreRefused)
{
    // These names are refused both by the check and by load: empty, leading or trailing spaces, a
    // lone space, either kind of slash, and a leading dot.
    for (const QString& name : QStringList{"", " x", "x ", " ", "a/b", "a\\b", ".hidden"}) {
        EXPECT_FALSE(SettingsProfile::isValidName(name)) << name.toStdString();
        SettingsProfile profile;
        EXPECT_FALSE(profile.load(name)) << name.toStdString();
        EXPECT_FALSE(profile.isLoaded());
    }
    // A dot inside a name is accepted; only a leading dot is refused.
    for (const QString& name : QStringList{"Default", "Studio 2", "a.b"})
        EXPECT_TRUE(SettingsProfile::isValidName(name)) << name.toStdString();
}

TEST_F(ProfilesTest, ComponentsSavingTheirOwnGroupsKeepEachOthersValues)
{
    // Saved before either component loads, this group must survive both of the later saves.
    saveProfile("Studio", "Reredurid", "AudioLocationCount", 0);

    // Two components load the same profile each on their own, then each saves its group.
    SettingsProfile library;
    SettingsProfile audio;
    ASSERT_TRUE(library.load("Studio"));
    ASSERT_TRUE(audio.load("Studio"));
    library.setValue("Havrel", "DataLocation", "/srv/havrel");
    audio.setValue("AudioSettings", "NumberPlayers", 6);
    // Both objects loaded before either saved, so the second save must not overwrite the first
    // one's group with its older copy.
    ASSERT_TRUE(library.save());
    ASSERT_TRUE(audio.save());

    SettingsProfile fresh;
    ASSERT_TRUE(fresh.load("Studio"));
    EXPECT_TRUE(fresh.exists());
    EXPECT_EQ(fresh.text("Havrel", "DataLocation"), "/srv/havrel");
    EXPECT_EQ(fresh.number("AudioSettings", "NumberPlayers"), 6);
    // The default of -1 would show if the group saved first had been lost.
    EXPECT_EQ(fresh.number("Reredurid", "AudioLocationCount", -1), 0);
}

// --- Havrel library: choosing a profile ---

TEST_F(ProfilesTest, ForcedProfileNameIsUsedWithoutAsking)
{
    saveProfile("Studio A");
    saveProfile("Studio B");
    HavrelLibrary library(dialogs);

    // A valid forced name is returned even when no such profile exists; a name with a slash gives
    // the empty string.
    EXPECT_EQ(library.chooseProfile("Night"), "Night");
    EXPECT_EQ(library.chooseProfile("Studio B"), "Studio B");
    EXPECT_EQ(library.chooseProfile("../elsewhere"), "");
    EXPECT_TRUE(dialogs.calls().isEmpty()) << dialogs.calls().join('\n').toStdString();
}

TEST_F(ProfilesTest, TheOnlyProfileIsUsedWithoutAsking)
{
    saveProfile("Studio A");
    HavrelLibrary library(dialogs);

    // An empty forced name with a single saved profile picks that profile.
    EXPECT_EQ(library.chooseProfile({}), "Studio A");
    EXPECT_TRUE(dialogs.calls().isEmpty()) << dialogs.calls().join('\n').toStdString();
}

TEST_F(ProfilesTest, WithoutProfilesTheUserNamesOneSuggestedAsDefault)
{
    HavrelLibrary library(dialogs);
    dialogs.answerProfile("Default");

    EXPECT_EQ(library.chooseProfile({}), "Default");
    // The recorded call lists no existing profiles and offers Default as the suggestion.
    EXPECT_EQ(dialogs.calls(), QStringList{"chooseProfile: ; suggested Default"});
}

TEST_F(ProfilesTest, WithSeveralProfilesTheUserChoosesFromThem)
{
    saveProfile("Studio B");
    saveProfile("Newsroom");
    HavrelLibrary library(dialogs);
    dialogs.answerProfile("Studio B");

    EXPECT_EQ(library.chooseProfile({}), "Studio B");
    ASSERT_EQ(dialogs.calls().size(), 1);
    // The offered names are sorted, Newsroom before Studio B.
    EXPECT_TRUE(dialogs.calls().first().startsWith("chooseProfile: Newsroom,Studio B;"))
        << dialogs.calls().first().toStdString();
}

TEST_F(ProfilesTest, CancelledOrUnusableAnswerChoosesNothing)
{
    saveProfile("Studio A");
    saveProfile("Studio B");
    HavrelLibrary library(dialogs);
    // Each unusable answer makes chooseProfile return the empty string and uses up its queued
    // answer.
    for (const QString& answer : QStringList{"", " Studio A", "a/b", ".hidden"}) {
        dialogs.answerProfile(answer);
        EXPECT_EQ(library.chooseProfile({}), "") << answer.toStdString();
    }
}

// --- Havrel library: settings ---

TEST_F(ProfilesTest, DataLocationCheck)
{
    QDir().mkpath(path("data"));
    struct Case {
        QString location;
        SettingsCheck expected;
    };
    const Case cases[] = {
        {path("data"), SettingsCheck::Good},
        {path("missing"), SettingsCheck::Bad},
        {QString(), SettingsCheck::Bad},
    };
    for (const Case& c : cases) {
        HavrelLibrary library(dialogs);
        ASSERT_TRUE(library.loadProfile("Test"));
        library.setDataLocation(c.location);
        EXPECT_EQ(library.checkSettings(), c.expected) << c.location.toStdString();
        // The location is kept as set, even when the check finds it bad.
        EXPECT_EQ(library.dataLocation(), c.location);
    }
}

TEST_F(ProfilesTest, StandardStationDatabaseIsDiscovered)
{
    const QString standard = home() + "/Brindle/Havrel";
    // A station file inside the standard folder makes the folder count as a data location.
    writeFile(standard + "/Havrel3.mdb", "station");
    ASSERT_EQ(HavrelLibrary::standardDataLocation(), standard);
    HavrelLibrary library(dialogs);
    ASSERT_TRUE(library.loadProfile("Test"));

    // The first check finds the empty setting, takes the standard folder and reports Discovered;
    // the second sees the folder already set and reports Good.
    EXPECT_EQ(library.checkSettings(), SettingsCheck::Discovered);
    EXPECT_EQ(library.dataLocation(), standard);
    EXPECT_EQ(library.checkSettings(), SettingsCheck::Good);
}

TEST_F(ProfilesTest, StandardFolderWithoutStationDatabaseIsNotDiscovered)
{
    QDir().mkpath(home() + "/Brindle/Havrel");
    HavrelLibrary library(dialogs);
    ASSERT_TRUE(library.loadProfile("Test"));

    // A standard folder without the station file is not taken, so the location stays empty.
    EXPECT_EQ(library.checkSettings(), SettingsCheck::Bad);
    EXPECT_EQ(library.dataLocation(), "");
}

TEST_F(ProfilesTest, CancelledSettingsDialogChangesNothing)
{
    HavrelLibrary library(dialogs);
    ASSERT_TRUE(library.loadProfile("Test"));
    // nullopt stands for a cancelled dialog.
    dialogs.answerDataLocation(std::nullopt);

    EXPECT_FALSE(library.showSettingsDialog());
    EXPECT_EQ(library.dataLocation(), "");
    // With no location set, the dialog is offered the standard location.
    EXPECT_EQ(dialogs.calls(), QStringList{"editDataLocation: " + HavrelLibrary::standardDataLocation()});
    // Cancelling must not create the standard folder.
    EXPECT_FALSE(QFileInfo::exists(HavrelLibrary::standardDataLocation()));
}

TEST_F(ProfilesTest, AcceptedSettingsDialogSetsTheLocationAndMakesTheFolder)
{
    HavrelLibrary library(dialogs);
    ASSERT_TRUE(library.loadProfile("Test"));
    library.setDataLocation(path("old"));
    const QString chosen = path("station/data");
    // The spaces around the answer are trimmed before it is stored.
    dialogs.answerDataLocation("  " + chosen + " ");

    EXPECT_TRUE(library.showSettingsDialog());
    // The dialog starts from the location already set.
    EXPECT_EQ(dialogs.calls(), QStringList{"editDataLocation: " + path("old")});
    EXPECT_EQ(library.dataLocation(), chosen);
    EXPECT_TRUE(QFileInfo(chosen).isDir());
    EXPECT_EQ(library.checkSettings(), SettingsCheck::Good);
}

TEST_F(ProfilesTest, SetupWizardLevelIsKeptInTheProfile)
{
    {
        HavrelLibrary library(dialogs);
        ASSERT_TRUE(library.loadProfile("Test"));
        // A profile without the value reads 0.
        EXPECT_EQ(library.setupWizardLevel(), 0.0);
        library.setSetupWizardLevel(3.0);
        // The value reaches the file only through saveProfile, and the fresh library below reads
        // it back from there.
        ASSERT_TRUE(library.saveProfile());
    }
    HavrelLibrary fresh(dialogs);
    ASSERT_TRUE(fresh.loadProfile("Test"));
    EXPECT_EQ(fresh.setupWizardLevel(), 3.0);
    EXPECT_EQ(fresh.profileName(), "Test");
}

// --- Reredurid: audio locations ---

TEST_F(ProfilesTest, AudioLocationCheck)
{
    QDir().mkpath(path("audio"));
    struct Case {
        QStringList locations;
        SettingsCheck expected;
    };
    // Only the first location decides the check: an existing first with a missing second is Good,
    // a missing first is Bad, and an empty list is Bad.
    const Case cases[] = {
        {{path("audio"), path("missing")}, SettingsCheck::Good},
        {{path("missing"), path("audio")}, SettingsCheck::Bad},
        {{}, SettingsCheck::Bad},
    };
    for (const Case& c : cases) {
        RereduridInterface reredurid(dialogs);
        ASSERT_TRUE(reredurid.loadProfile("Test"));
        reredurid.setAudioLocations(c.locations);
        EXPECT_EQ(reredurid.checkSettings(), c.expected) << c.locations.join(',').toStdString();
        EXPECT_EQ(reredurid.audioLocations(), c.locations);
    }
}

TEST_F(ProfilesTest, StandardAudioFolderIsDiscovered)
{
    const QString standard = home() + "/Brindle/Reredurid";
    QDir().mkpath(standard);
    ASSERT_EQ(RereduridInterface::standardAudioLocation(), standard);
    RereduridInterface reredurid(dialogs);
    ASSERT_TRUE(reredurid.loadProfile("Test"));

    // Unlike the data location, the folder alone is enough here; no file inside it is needed.
    EXPECT_EQ(reredurid.checkSettings(), SettingsCheck::Discovered);
    EXPECT_EQ(reredurid.audioLocations(), QStringList{standard});
    EXPECT_EQ(reredurid.checkSettings(), SettingsCheck::Good);
}

TEST_F(ProfilesTest, AudioLocationsCountFromOne)
{
    RereduridInterface reredurid(dialogs);
    ASSERT_TRUE(reredurid.loadProfile("Test"));
    reredurid.setAudioLocations({"/srv/audio1", "/srv/audio2"});

    EXPECT_EQ(reredurid.audioLocationCount(), 2);
    EXPECT_EQ(reredurid.audioLocation(1), "/srv/audio1");
    EXPECT_EQ(reredurid.audioLocation(2), "/srv/audio2");
    // Locations are numbered from 1, and 0, negative numbers and numbers past the count give an
    // empty string.
    EXPECT_EQ(reredurid.audioLocation(0), "");
    EXPECT_EQ(reredurid.audioLocation(3), "");
    EXPECT_EQ(reredurid.audioLocation(-1), "");
}

TEST_F(ProfilesTest, FewerAudioLocationsRemoveTheOldOnes)
{
    {
        RereduridInterface reredurid(dialogs);
        ASSERT_TRUE(reredurid.loadProfile("Test"));
        reredurid.setAudioLocations({"/srv/a", "/srv/b", "/srv/c"});
        // Saving three locations and then one must remove the keys for locations 2 and 3 and their
        // values from the file, so a later load cannot pick them up.
        ASSERT_TRUE(reredurid.saveLocations());
        reredurid.setAudioLocations({"/srv/z"});
        ASSERT_TRUE(reredurid.saveLocations());
    }
    const QByteArray ini = readFile(SettingsProfile::fileOf("Test"));
    EXPECT_FALSE(ini.contains("AudioLocation2")) << ini.toStdString();
    EXPECT_FALSE(ini.contains("AudioLocation3")) << ini.toStdString();
    EXPECT_FALSE(ini.contains("/srv/b")) << ini.toStdString();

    RereduridInterface fresh(dialogs);
    ASSERT_TRUE(fresh.loadProfile("Test"));
    EXPECT_EQ(fresh.audioLocations(), QStringList{"/srv/z"});
}

TEST_F(ProfilesTest, LocationsDialogDropsBlankEntriesAndMakesTheFolders)
{
    RereduridInterface reredurid(dialogs);
    ASSERT_TRUE(reredurid.loadProfile("Test"));
    const QString first = path("carts/one");
    const QString second = path("carts/two");
    // Entries are trimmed, blank ones are dropped, and each kept folder is created.
    dialogs.answerAudioLocations(QStringList{" " + first + " ", "", "   ", second});

    EXPECT_TRUE(reredurid.showLocationsDialog());
    // With no locations set, the dialog is offered the standard location.
    EXPECT_EQ(dialogs.calls(), QStringList{"editAudioLocations: " + RereduridInterface::standardAudioLocation()});
    EXPECT_EQ(reredurid.audioLocations(), (QStringList{first, second}));
    EXPECT_TRUE(QFileInfo(first).isDir());
    EXPECT_TRUE(QFileInfo(second).isDir());

    dialogs.answerAudioLocations(std::nullopt);
    EXPECT_FALSE(reredurid.showLocationsDialog());
    // A cancelled dialog, offered the current list, leaves that list unchanged.
    EXPECT_EQ(dialogs.calls().last(), "editAudioLocations: " + first + ',' + second);
    EXPECT_EQ(reredurid.audioLocations(), (QStringList{first, second}));
}

// --- Audio settings ---

TEST_F(ProfilesTest, NumberOfPlayersFromTheProfileUnlessOverriddenForTheRun)
{
    {
        AudioSettings audio;
        ASSERT_TRUE(audio.loadProfile("Test"));
        // With no stored value, 4 players are configured.
        EXPECT_EQ(audio.configuredNumberPlayers(), 4);
        EXPECT_EQ(audio.numberPlayers(), 4);
    }
    struct Case {
        int stored;
        int configured;
    };
    // Stored counts are clamped to 1..32 on load: 0 and -3 become 1, and 500 becomes 32.
    for (const Case c : {Case{6, 6}, Case{0, 1}, Case{-3, 1}, Case{500, 32}}) {
        saveProfile("Test", "AudioSettings", "NumberPlayers", c.stored);
        AudioSettings audio;
        ASSERT_TRUE(audio.loadProfile("Test"));
        EXPECT_EQ(audio.configuredNumberPlayers(), c.configured) << c.stored;
    }

    saveProfile("Test", "AudioSettings", "NumberPlayers", 6);
    AudioSettings audio;
    ASSERT_TRUE(audio.loadProfile("Test"));
    // The run override changes numberPlayers but not the configured value, and setting 0 removes
    // it.
    audio.setNumberPlayersForRun(2);
    EXPECT_EQ(audio.numberPlayers(), 2);
    EXPECT_EQ(audio.configuredNumberPlayers(), 6);
    audio.setNumberPlayersForRun(0);
    EXPECT_EQ(audio.numberPlayers(), 6);
    audio.setNumberPlayersForRun(2);
    // Loading the profile again drops the override.
    ASSERT_TRUE(audio.loadProfile("Test"));
    EXPECT_EQ(audio.numberPlayers(), 6) << "an override holds for one run of one profile";
}

TEST_F(ProfilesTest, PlayerVolumesAndEngineDebugStayInRange)
{
    {
        AudioSettings audio;
        ASSERT_TRUE(audio.loadProfile("Test"));
        EXPECT_EQ(audio.playerVolume(1), 100);
        EXPECT_EQ(audio.engineDebug(), 0);
        struct Case {
            int set;
            int volume;
            int debug;
        };
        // Volume is clamped to 0..100 and engine debug to 0..3: 150 gives 100 and 3, and -5 gives
        // 0 and 0.
        for (const Case c : {Case{55, 55, 3}, Case{150, 100, 3}, Case{-5, 0, 0}, Case{2, 2, 2}}) {
            audio.setPlayerVolume(2, c.set);
            audio.setEngineDebug(c.set);
            EXPECT_EQ(audio.playerVolume(2), c.volume) << c.set;
            EXPECT_EQ(audio.engineDebug(), c.debug) << c.set;
        }
        audio.setPlayerVolume(3, 40);
        // Only volumes 2 and 3 and engine debug were changed, so volume 1 keeps its default of 100
        // after the save.
        ASSERT_TRUE(audio.saveProfile());
    }
    AudioSettings fresh;
    ASSERT_TRUE(fresh.loadProfile("Test"));
    EXPECT_EQ(fresh.playerVolume(2), 2);
    EXPECT_EQ(fresh.playerVolume(3), 40);
    EXPECT_EQ(fresh.playerVolume(1), 100);
    EXPECT_EQ(fresh.engineDebug(), 2);

    // Values edited by hand beyond the range are read within it.
    saveProfile("Test", "AudioSettings", "Player1Volume", 180);
    saveProfile("Test", "AudioSettings", "EngineDebug", 9);
    ASSERT_TRUE(fresh.loadProfile("Test"));
    EXPECT_EQ(fresh.playerVolume(1), 100);
    EXPECT_EQ(fresh.engineDebug(), 3);
}
