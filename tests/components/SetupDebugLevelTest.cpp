/*
 * Checks SetupDebugLevel: a /DEBUG switch on the command line sets the debug level, otherwise the
 * DebugMode number under the Brindle key does, otherwise the level is 0. Once a level is set, a
 * later call keeps it.
 */
#include "components/GeneralLibrary.h"
#include "core/Registry.h"
#include "support/TestEnvironment.h"

#include <optional>

using namespace brGeneral;

namespace {

// Key under the local machine hive where DebugMode is written.
const QString kBrindle = QStringLiteral("SOFTWARE\\Brindle");

}  // namespace

class SetupDebugLevelKeeps : public HavrelTest {};

// --- SetupDebugLevel -------------------------------------------------------------------

struct LevelCase {
    const char* commandLine;
    std::optional<int> registryMode;
    int expected;
};

class SetupDebugLevelTest : public HavrelTest, public ::testing::WithParamInterface<LevelCase> {};

TEST_P(SetupDebugLevelTest, TakesTheSwitchElseTheRegistry)
{
    const LevelCase& c = GetParam();
    // The registry value is written only for cases that give one.
    if (c.registryMode) {
        ASSERT_TRUE(Registry::writeNumber(Hive::LocalMachine, kBrindle, "DebugMode", *c.registryMode));
    }
    GeneralLibrary::instance().setCommandLine(c.commandLine);

    SetupDebugLevel();

    EXPECT_EQ(GeneralLibrary::instance().debugLevel(), c.expected);
}

// MAX, FULL and a bare /DEBUG give 10, MEDIUM and NORMAL give 5, and OFF gives 0, in any letter
// case. A switch among others is found and wins over the registry; with no switch the registry's 7
// is used.
INSTANTIATE_TEST_SUITE_P(Cases, SetupDebugLevelTest,
                         ::testing::Values(LevelCase{"/DEBUG=MAX", std::nullopt, 10},
                                           LevelCase{"/debug=medium", std::nullopt, 5},
                                           LevelCase{"/DEBUG=NORMAL", std::nullopt, 5},
                                           LevelCase{"/DEBUG=FULL", std::nullopt, 10},
                                           LevelCase{"/DEBUG", std::nullopt, 10},
                                           LevelCase{"/PROFILE=A /DEBUG=MAX /QUIET", 5, 10},
                                           LevelCase{"/DEBUG=OFF", 10, 0},
                                           LevelCase{"/PROFILE=A", 7, 7},
                                           LevelCase{"", std::nullopt, 0}));

TEST_F(SetupDebugLevelKeeps, ALevelAlreadySet)
{
    GeneralLibrary::instance().setCommandLine("/DEBUG=NORMAL");
    SetupDebugLevel();
    GeneralLibrary::instance().setCommandLine("/DEBUG=MAX");
    SetupDebugLevel();

    // The 5 from the first call stands after the second call.
    EXPECT_EQ(GeneralLibrary::instance().debugLevel(), 5);
}
