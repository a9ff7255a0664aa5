/*
 * Runs havrel hardware as a separate program against a prepared station and checks its output,
 * error text and exit codes. SetUp wires three lines on card 1 and two on card 2 into the station
 * file and names some of them. It also marks card 1 in the station profile as a software card, so
 * the tests see both lines this workstation drives and lines it does not. The havrel helper puts
 * the hardware command in front of every argument list and gives each run a minute.
 */
#include "components/PlayoutInterface.h"
#include "components/SettingsProfile.h"
#include "components/hardware/HardwareCardSettings.h"
#include "components/hardware/HardwareLineStore.h"
#include "support/HavrelProgram.h"
#include "support/Station.h"
#include "support/TestEnvironment.h"

namespace {

using namespace Hardware3_FN;

// havrel hardware, run as a station's scripts run it: a station with three lines on card 1
// and two on card 2, and a workstation that drives card 1 with a software card.
class HardwareCommandTest : public HavrelTest {
protected:
    void SetUp() override
    {
        HavrelTest::SetUp();
        ASSERT_TRUE(prepareStation(station, root()));
        PlayoutInterface playout;
        ASSERT_EQ(playout.openStationFile(PlayoutInterface::stationDatabaseFile(station.dataLocation), true), 0);
        HardwareLineStore store(playout);
        ASSERT_EQ(store.setCardLineCount(1, 3), 0);
        ASSERT_EQ(store.setCardLineCount(2, 2), 0);
        ASSERT_EQ(store.saveLine(1, {"On air", 0, {4, {1, 2, 0, 0}}}), 0);
        // The quotes and comma in this name make the CSV listing quote the field and double each
        // inner quote.
        ASSERT_EQ(store.saveLine(3, {"Studio \"B\", door", 1, {4, {255, 4, 0, 0}}}), 0);
        ASSERT_EQ(store.saveLine(102, {"Transmitter", 0, {}}), 0);
        HardwareCards cards;
        // Only card 1 gets a kind, so its lines list the software driver and card 2's lines list
        // an empty one.
        cards[0].kind = HardwareCardSetting::Kind::Software;
        SettingsProfile profile;
        ASSERT_TRUE(profile.load(station.profile));
        HardwareCardSettings::write(profile, cards);
        ASSERT_TRUE(profile.save());
    }

    static HavrelRun havrel(const QStringList& args) { return runHavrel(QStringList{"hardware"} + args, 60000); }

    ReadyStation station;
};

TEST_F(HardwareCommandTest, ListsTheLinesWiredOnEachCardAsCsv)
{
    const HavrelRun r = havrel({"lines"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, "Line,Card,Position,Name,Mode,TriggerType,Trigger1,Trigger2,Trigger3,Trigger4,Driver\n"
                     "1,1,1,On air,0,4,1,2,0,0,software\n"
                     "2,1,2,,0,0,0,0,0,0,software\n"
                     "3,1,3,\"Studio \"\"B\"\", door\",1,4,255,4,0,0,software\n"
                     "101,2,1,,0,0,0,0,0,0,\n"
                     "102,2,2,Transmitter,0,0,0,0,0,0,\n");
}

TEST_F(HardwareCommandTest, FiresALineOnACardThisWorkstationDrives)
{
    HavrelRun r = havrel({"fire", "3", "set"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, "3 Studio \"B\", door: Set (card 1, position 3, Software card 1)\n");

    // ACTION 3 is taken as pulse, fourth in the order clear, set, flash, pulse. A pulse prints a
    // second line once the line has gone off.
    r = havrel({"fire", "1", "3"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, "1 On air: Pulse (card 1, position 1, Software card 1)\n1 On air: off\n");

    // A line on a card with no driver here is a run-time failure (exit 1), not a usage error.
    r = havrel({"fire", "102", "clear"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "havrel hardware: line 102 is on card 2, which this workstation does not drive (see its Audio "
                     "Settings)\n");
}

TEST_F(HardwareCommandTest, WrongUsageIsRefusedWithTheReason)
{
    struct Case {
        QStringList args;
        QString reason;
    };
    const QList<Case> cases{
        {{}, "say what to do: lines or fire"},
        {{"blink"}, "unknown action 'blink'"},
        {{"fire", "0", "set"}, "LINE is a line number from 1 to 300, not '0'"},
        {{"fire", "301", "set"}, "LINE is a line number from 1 to 300, not '301'"},
        {{"fire", "two", "set"}, "LINE is a line number from 1 to 300, not 'two'"},
        {{"fire", "5", "blink"}, "ACTION is clear, set, flash or pulse (or 0 to 3), not 'blink'"},
        {{"fire", "5"}, "fire needs a LINE and an ACTION"},
        {{"fire", "5", "flash", "--seconds", "0"}, "--seconds needs a whole number of seconds, not '0'"},
        {{"lines", "extra"}, "unexpected argument 'extra'"},
        {{"lines", "--profile", "Nowhere"}, "there is no profile 'Nowhere'"},
    };
    // Every refusal is a usage error: exit 2, with the reason, a blank line and the usage text on
    // standard error, and nothing on standard output.
    for (const Case& c : cases) {
        const HavrelRun r = havrel(c.args);
        EXPECT_EQ(r.exitCode, 2) << c.args.join(' ').toStdString();
        EXPECT_TRUE(r.err.startsWith("havrel hardware: " + c.reason + "\n\nUsage:")) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty());
    }
}

}  // namespace
