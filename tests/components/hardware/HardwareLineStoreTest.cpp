/*
 * Checks HardwareLineStore and HardwareCardSettings. HardwareLineStore keeps each card's line
 * count and the line definitions in the station database. HardwareCardSettings keeps a
 * workstation's cards in its settings profile. The helper storeFromTwoWorkstations runs one set of
 * writes and checks against a station file and against a Postgres database, each opened by two
 * PlayoutInterfaces, so both backends must behave alike. Other tests cover a file brought up from
 * schema version 4, a store with no database, the offset parser and its text form, and the Audio
 * Settings dialog's round trip through the profile.
 */
#include "components/AudioSettings.h"
#include "components/PlayoutInterface.h"
#include "components/ServerLocation.h"
#include "components/SettingsProfile.h"
#include "components/StationDatabase.h"
#include "components/hardware/HardwareCardSettings.h"
#include "components/hardware/HardwareLineStore.h"
#include "setup/DAO_DatabaseFunctions.h"
#include "support/PostgresServer.h"
#include "support/ScriptedComponentDialogs.h"
#include "support/TestEnvironment.h"

#include <QSqlQuery>

namespace {

using namespace Hardware3_FN;

// Each definition holds a name, a mode and a trigger. The trigger is an event type (4 here) plus
// four values, and all of it is compared field by field after reloading.
const LineDefinition kOnAir{"On air", 0, {4, {1, 2, 0, 0}}};
const LineDefinition kStudioLight{"Studio, light", 1, {4, {255, 4, 0, 0}}};

// Two workstations of one station store lines of their own at once, and a value out of
// range is refused without changing what is stored.
void storeFromTwoWorkstations(PlayoutInterface& first, PlayoutInterface& second)
{
    // Each store writes only its own card count and its own line. Both loads below must then see
    // both writes, so neither workstation's write replaces the other's.
    HardwareLineStore one(first);
    HardwareLineStore two(second);
    ASSERT_EQ(one.setCardLineCount(1, 16), 0) << one.lastError().toStdString();
    ASSERT_EQ(two.setCardLineCount(2, 8), 0) << two.lastError().toStdString();
    ASSERT_EQ(one.saveLine(3, kOnAir), 0) << one.lastError().toStdString();
    ASSERT_EQ(two.saveLine(104, kStudioLight), 0) << two.lastError().toStdString();
    ASSERT_EQ(one.saveLine(3, LineDefinition{"On air", 0, {4, {1, 2, 0, 0}}}), 0);  // again: one row

    struct Refused {
        std::function<int()> write;
        QString problem;
    };
    // Each write here returns InvalidValue and puts the reason in lastError. Cards run 1 to 3, a
    // card has 0 to 100 lines, lines run 1 to 300, a mode is not negative, and trigger values run
    // 0 to 255. They run after the valid writes, so the loads check that a refusal leaves the
    // stored values alone.
    const QList<Refused> refused{
        {[&] { return one.setCardLineCount(4, 10); }, "4 is not an I/O card (they are numbered 1 to 3)"},
        {[&] { return one.setCardLineCount(1, 101); }, "A card has 0 to 100 lines, not 101"},
        {[&] { return one.saveLine(0, kOnAir); }, "0 is not an I/O line (they are numbered 1 to 300)"},
        {[&] { return one.saveLine(301, kOnAir); }, "301 is not an I/O line (they are numbered 1 to 300)"},
        {[&] { return one.saveLine(3, {"x", -1, {}}); }, "A line's mode cannot be negative"},
        {[&] { return one.saveLine(3, {"x", 0, {4, {256, 0, 0, 0}}}); },
         "A trigger has an event type of 0 or more and values from 0 to 255"},
    };
    for (const Refused& r : refused) {
        EXPECT_EQ(r.write(), StationDatabaseError::InvalidValue);
        EXPECT_EQ(one.lastError(), r.problem);
    }

    // Card 3 was never written, so its count loads as 0.
    for (HardwareLineStore* store : {&one, &two}) {
        const std::optional<StationLines> lines = store->load();
        ASSERT_TRUE(lines) << store->lastError().toStdString();
        EXPECT_EQ(lines->lineCounts, (std::array<int, 3>{16, 8, 0}));
        EXPECT_EQ(lines->lines.keys(), (QList<int>{3, 104}));
        EXPECT_EQ(lines->lines.value(3), kOnAir);
        EXPECT_EQ(lines->lines.value(104), kStudioLight);
    }
}

using HardwareLineStoreTest = HavrelTest;

TEST_F(HardwareLineStoreTest, WorkstationsSharingAFileKeepEachOthersLines)
{
    PlayoutInterface first;
    PlayoutInterface second;
    ASSERT_EQ(first.openStationFile(path("Havrel3.mdb"), true), 0) << first.lastError().toStdString();
    ASSERT_EQ(second.openStationFile(path("Havrel3.mdb"), false), 0) << second.lastError().toStdString();
    storeFromTwoWorkstations(first, second);
}

TEST_F(HardwareLineStoreTest, AnOlderFileGetsTheLineTablesWhenOpened)
{
    {
        PlayoutInterface playout;
        ASSERT_EQ(playout.openStationFile(path("Havrel3.mdb"), true), 0);
        QSqlQuery q(playout.database().db());
        for (const char* sql : {"DROP TABLE \"IOLines\"", "DROP TABLE \"IOCards\"", "UPDATE \"SchemaVersion\" SET \"Version\" = 4"})
            ASSERT_TRUE(q.exec(sql)) << sql;
    }
    PlayoutInterface playout;
    ASSERT_EQ(playout.openStationFile(path("Havrel3.mdb"), false), 0) << playout.lastError().toStdString();
    EXPECT_EQ(playout.database().schemaVersion(), StationDatabase::CurrentSchemaVersion);
    const std::optional<StationLines> empty = HardwareLineStore(playout).load();
    ASSERT_TRUE(empty);
    // A store with no rows still loads: every card count is zero and there are no lines, rather
    // than nullopt.
    EXPECT_EQ(empty->lineCounts, (std::array<int, 3>{}));
    EXPECT_TRUE(empty->lines.isEmpty());
}

TEST_F(HardwareLineStoreTest, NoStationDatabaseLoadsNothing)
{
    // With no station open, load gives nullopt, and a write that would otherwise be valid reports
    // NoDatabase.
    PlayoutInterface playout;
    HardwareLineStore store(playout);
    EXPECT_FALSE(store.load());
    EXPECT_EQ(store.setCardLineCount(1, 4), StationDatabaseError::NoDatabase);
}

class HardwareLineStoreServerTest : public HavrelTest {
protected:
    // Any database left by an earlier run is dropped before the test creates it. TearDown drops it
    // again only when server is non-empty.
    void SetUp() override
    {
        HavrelTest::SetUp();
        HAVREL_REQUIRE_POSTGRES(server);
        dropDatabase();
    }
    void TearDown() override
    {
        if (!server.isEmpty())
            dropDatabase();
        HavrelTest::TearDown();
    }
    static void dropDatabase()
    {
        // FORCE ends sessions still connected to the database, so the drop does not fail on them.
        // superuserSql gives an empty string on success.
        EXPECT_EQ(PostgresServer::superuserSql("postgres", "DROP DATABASE IF EXISTS havrel_station_lines WITH (FORCE);\n"),
                  QString());
    }
    QString server;
};

TEST_F(HardwareLineStoreServerTest, WorkstationsSharingTheServerKeepEachOthersLines)
{
    DatabaseDescription description;
    description.description = "Station with I/O lines";
    // Creates the station database on the server. Both workstations then open it with the same
    // connect string.
    ASSERT_EQ(DAO_DatabaseFunctions::OpenOrCreate("havrel_station_lines", StationDatabase::DescriptionType, true,
                                                  description, server),
              0);
    const QString connect = ServerLocation::databaseConnect(server, "havrel_station_lines");
    PlayoutInterface first;
    PlayoutInterface second;
    ASSERT_EQ(first.openStationServer(connect), 0) << first.lastError().toStdString();
    ASSERT_EQ(second.openStationServer(connect), 0) << second.lastError().toStdString();
    storeFromTwoWorkstations(first, second);
}

// The cards a workstation drives, in its profile.
using HardwareCardSettingsTest = HavrelTest;

TEST_F(HardwareCardSettingsTest, OffsetsAreReadAsNumbersAndRanges)
{
    struct Case {
        QString text;
        std::optional<QList<unsigned>> offsets;
        QString problem;
    };
    // Offsets are comma-separated numbers or ascending inclusive ranges, and spaces around items
    // are allowed. The order is kept as written (12, 4), and empty text gives an empty list. A
    // descending range, an empty item, letters or a minus sign fail and name the item. A repeat
    // fails and names the offset. "0-100" expands to 101 offsets, which breaks the 100-line limit.
    // On failure the result is nullopt; on success problem stays empty.
    const QList<Case> cases{
        {"", QList<unsigned>{}, ""},
        {"0-3, 8", QList<unsigned>{0, 1, 2, 3, 8}, ""},
        {" 12 ,4", QList<unsigned>{12, 4}, ""},
        {"3-1", std::nullopt, "'3-1' is not a line offset or a range of them, such as 0-7"},
        {"1,,2", std::nullopt, "'' is not a line offset or a range of them, such as 0-7"},
        {"a", std::nullopt, "'a' is not a line offset or a range of them, such as 0-7"},
        {"-2", std::nullopt, "'-2' is not a line offset or a range of them, such as 0-7"},
        {"1,2,1", std::nullopt, "The line offset 1 is given twice"},
        {"0-100", std::nullopt, "A card has at most 100 lines"},
    };
    for (const Case& c : cases) {
        QString problem;
        EXPECT_EQ(HardwareCardSettings::parseOffsets(c.text, &problem), c.offsets) << c.text.toStdString();
        EXPECT_EQ(problem, c.problem);
    }
    // Runs of consecutive offsets fold into ranges: 0, 1, 2, 3 become 0-3 and 10, 11 become 10-11,
    // while a lone 8 stays as it is.
    EXPECT_EQ(HardwareCardSettings::offsetsText({0, 1, 2, 3, 8, 10, 11}), "0-3,8,10-11");
}

TEST_F(HardwareCardSettingsTest, CardsAreKeptInTheProfileAndUnusableOnesDriveNothing)
{
    // Card 1 is GPIO and active low, card 3 is software, and card 2 is left default. Reading from
    // a freshly loaded profile must give back the same array.
    HardwareCards cards;
    cards[0] = {HardwareCardSetting::Kind::Gpio, "gpiochip2", {4, 5, 6, 20}, true};
    cards[2] = {HardwareCardSetting::Kind::Software, {}, {}, false};
    {
        SettingsProfile profile;
        ASSERT_TRUE(profile.load("Studio"));
        HardwareCardSettings::write(profile, cards);
        ASSERT_TRUE(profile.save());
    }
    SettingsProfile profile;
    ASSERT_TRUE(profile.load("Studio"));
    EXPECT_EQ(HardwareCardSettings::read(profile), cards);

    // Each edit spoils one key of card 1: an unknown driver name, an unfinished range, or a blank
    // chip. Card 1 then reads as the default setting, which drives nothing, and card 3 still reads
    // as written, so one bad card does not discard the others.
    const QList<QPair<QString, QString>> unusable{{"Card1Driver", "parallel port"}, {"Card1Offsets", "1-"},
                                                 {"Card1Chip", " "}};
    for (const auto& [key, value] : unusable) {
        SettingsProfile edited;
        ASSERT_TRUE(edited.load("Studio"));
        HardwareCardSettings::write(edited, cards);
        edited.setValue("Hardware", key, value);
        EXPECT_EQ(HardwareCardSettings::read(edited)[0], HardwareCardSetting{}) << key.toStdString();
        EXPECT_EQ(HardwareCardSettings::read(edited)[2], cards[2]);
    }
}

TEST_F(HardwareCardSettingsTest, TheAudioSettingsDialogKeepsTheCardsInTheProfile)
{
    AudioSettings audio;
    ASSERT_TRUE(audio.loadProfile("Studio"));
    AudioSettingsChoice chosen{audio.configuredNumberPlayers(), 0, {}};
    chosen.hardwareCards[1] = {HardwareCardSetting::Kind::Gpio, "gpiochip0", {0, 1, 2}, false};
    ScriptedComponentDialogs dialogs;
    // The scripted dialog answers with chosen, which adds card 2, so the result is Changed.
    dialogs.answerAudioSettings(chosen);
    EXPECT_EQ(audio.showSettingsDialog(dialogs), AudioSettings::DialogResult::Changed);
    // A player device is saved trimmed, so " Desk " reads back as "Desk". A player never set reads
    // back as empty.
    audio.setPlayerDevice(2, " Desk ");
    audio.setRecorderInput("Line in");
    ASSERT_TRUE(audio.saveProfile());

    AudioSettings reread;
    ASSERT_TRUE(reread.loadProfile("Studio"));
    EXPECT_EQ(reread.hardwareCards(), chosen.hardwareCards);
    EXPECT_EQ(reread.playerDevice(2), "Desk");
    EXPECT_EQ(reread.playerDevice(1), "");
    EXPECT_EQ(reread.recorderInput(), "Line in");
    // Answering the reloaded settings with the same choice gives Unchanged, so the cards read from
    // the profile compare equal to the ones the dialog returns.
    dialogs.answerAudioSettings(chosen);
    EXPECT_EQ(reread.showSettingsDialog(dialogs), AudioSettings::DialogResult::Unchanged);
}

}  // namespace
