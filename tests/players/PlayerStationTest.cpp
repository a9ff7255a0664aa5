#include "core/ProgramIdentity.h"
#include "core/Registry.h"
#include "players/PlayerStation.h"
#include "support/TestEnvironment.h"

namespace {

using PlayerStationTest = HavrelTest;

// The workstation is the station's computer named as the location it was set up as, else the
// one named as the machine; 0 (the station's own location) when neither names one.
TEST_F(PlayerStationTest, TheWorkstationIsTheComputerNamedAsItsLocationElseAsTheMachine)
{
    const QList<StationComputer> computers{{1, "Studio 1"}, {2, " Production "}, {3, "havrel-box"}};
    struct Case {
        const char* location;
        const char* host;
        int number;
    };
    const Case cases[] = {
        {"production", "havrel-box", 2},  // the location set up wins over the machine's name
        {"", "HAVREL-BOX", 3},
        {"Management Office", "havrel-box", 3},  // a location the station does not list
        {"Management Office", "elsewhere", 0},
        {"", "", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlayerStation::computerNumberOf(computers, c.host, c.location), c.number)
            << c.location << " on " << c.host;
}

TEST_F(PlayerStationTest, TheLocationIsTheOneTheProfilesWorkstationWasSetUpAs)
{
    ASSERT_TRUE(Registry::writeText(Hive::LocalMachine, ProgramIdentity::kProgramKey + "\\Profiles\\Studio",
                                    "ComputerName", " Studio 1 "));
    EXPECT_EQ(PlayerStation::locationNameOf("Studio"), "Studio 1");
    EXPECT_EQ(PlayerStation::locationNameOf("Other"), "");
    EXPECT_EQ(PlayerStation::locationNameOf(""), "");
}

}  // namespace
