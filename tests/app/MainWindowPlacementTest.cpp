/*
 * Tests MainWindowPlacement. onScreen fits a remembered window rectangle, or none, into a screen's
 * available area. save and load keep a placement under the program key for the current user, and
 * any malformed stored text loads as no placement.
 */
#include "app/Havrel3_Common_FN.h"
#include "app/MainWindowPlacement.h"
#include "core/Registry.h"
#include "support/TestEnvironment.h"

namespace {

using MainWindowPlacementTest = HavrelTest;

const QString kKey = Havrel3_Common_FN::kProgramKey;

TEST(MainWindowPlacementOnScreen, OpensWhollyInsideTheAvailableArea)
{
    // A 1600 x 1000 screen with a 40-pixel panel at the top.
    const QRect available(0, 40, 1600, 960);
    struct Case {
        const char* name;
        std::optional<MainWindowPlacement> remembered;
        QRect expected;
    };
    // Worked case three: the right edge 1200+900=2100 passes 1600, so x becomes 1600-900=700. The
    // bottom 700+700=1400 passes 1000, so y becomes 1000-700=300. A 2400x1400 window is larger
    // than the area and becomes the whole area.
    const Case cases[] = {
        {"first start: the whole area", std::nullopt, available},
        {"left inside: kept", MainWindowPlacement{QRect(100, 80, 900, 700), false}, QRect(100, 80, 900, 700)},
        {"partly off to the right and below: moved in", MainWindowPlacement{QRect(1200, 700, 900, 700), false},
         QRect(700, 300, 900, 700)},
        {"off to the left and above: moved in", MainWindowPlacement{QRect(-300, -50, 900, 700), false},
         QRect(0, 40, 900, 700)},
        {"from a larger screen: shrunk to the area", MainWindowPlacement{QRect(200, 100, 2400, 1400), true}, available},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MainWindowPlacement::onScreen(c.remembered, available), c.expected);
    }
}

TEST_F(MainWindowPlacementTest, IsKeptPerUserAndAnythingElseStoredCountsAsNone)
{
    EXPECT_FALSE(MainWindowPlacement::load(kKey).has_value());
    const MainWindowPlacement placement{QRect(-20, 15, 1280, 760), true};
    ASSERT_TRUE(placement.save(kKey));
    EXPECT_EQ(MainWindowPlacement::load(kKey), placement);

    // Each text is malformed: empty, too few fields, a zero field, a non-number, or 2 in the last
    // field where the saved flag was 0 or 1. Each one is written directly to the registry value
    // and must load as nothing.
    for (const char* stored : {"", "1,2,3", "1,2,0,4,0", "a,2,3,4,0", "1,2,3,4,2"}) {
        SCOPED_TRACE(stored);
        ASSERT_TRUE(Registry::writeText(Hive::CurrentUser, kKey, "MainWindowPlacement", QString::fromLatin1(stored)));
        EXPECT_FALSE(MainWindowPlacement::load(kKey).has_value());
    }
}

}  // namespace
