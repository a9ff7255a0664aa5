/*
 * Tests EditorSettings, which keeps the editor's values as text under a fixed key in the current
 * user's hive through Registry. Numbers and decimals are read back clamped to given limits, with
 * the default used for values that are absent or cannot be read.
 */
#include "editor/EditorSettings.h"

#include "core/Registry.h"
#include "support/TestEnvironment.h"

namespace {

class EditorSettingsTest : public HavrelTest {};

TEST_F(EditorSettingsTest, ValuesLiveUnderTheUsersEditorKey)
{
    EXPECT_EQ(EditorSettings::key(), "Software\\Brindle\\Havrel v3\\VelvetEdit");
    ASSERT_TRUE(EditorSettings::writeText("EditorSomeText", "a|b,c"));
    ASSERT_TRUE(EditorSettings::writeNumber("EditorSomeNumber", 42));
    // The value is visible through Registry under CurrentUser, and nothing is written under
    // LocalMachine.
    EXPECT_EQ(Registry::readText(Hive::CurrentUser, "Software\\Brindle\\Havrel v3\\VelvetEdit", "EditorSomeText"),
              "a|b,c");
    EXPECT_FALSE(Registry::exists(Hive::LocalMachine, EditorSettings::key(), "EditorSomeNumber"));
    EXPECT_TRUE(EditorSettings::exists("EditorSomeNumber"));
    EXPECT_EQ(EditorSettings::readText("EditorSomeText"), "a|b,c");
    EXPECT_EQ(EditorSettings::readText("EditorAbsent", "fallback"), "fallback");
}

TEST_F(EditorSettingsTest, NumbersAreKeptWithinTheirLimits)
{
    struct Case {
        const char* stored;  // nullptr: absent
        qint64 expected;
    };
    // The cases share one value and run in order, so the absent case must come first. 0 and -20
    // clamp to 1, 301 clamps to 300, unreadable text gives the default 50, and surrounding spaces
    // are accepted.
    const Case cases[] = {{nullptr, 50}, {"7", 7}, {"0", 1}, {"-20", 1}, {"301", 300}, {"lots", 50}, {" 120 ", 120}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "absent");
        if (c.stored) {
            ASSERT_TRUE(EditorSettings::writeText("EditorMixLevel", c.stored));
        }
        EXPECT_EQ(EditorSettings::readNumber("EditorMixLevel", 50, 1, 300), c.expected);
    }
    // A default outside the limits is held within them too.
    EXPECT_EQ(EditorSettings::readNumber("EditorStretch", -1, 1, 10), 1);
}

TEST_F(EditorSettingsTest, DecimalsRoundTripAndAreKeptWithinTheirLimits)
{
    // Absent: the default -1 is clamped up to 0.1.
    EXPECT_DOUBLE_EQ(EditorSettings::readDecimal("EditorNewLength", -1, 0.1, 40), 0.1);
    ASSERT_TRUE(EditorSettings::writeDecimal("EditorNewLength", 12.25));
    EXPECT_DOUBLE_EQ(EditorSettings::readDecimal("EditorNewLength", -1, 0.1, 40), 12.25);
    // The stored 12.25 is clamped to the lower maximum of 10.
    EXPECT_DOUBLE_EQ(EditorSettings::readDecimal("EditorNewLength", -1, 0.1, 10), 10);
    ASSERT_TRUE(EditorSettings::writeText("EditorNewLength", "nan"));
    // Stored "nan" is not accepted, so the default 5 is returned.
    EXPECT_DOUBLE_EQ(EditorSettings::readDecimal("EditorNewLength", 5, 0.1, 10), 5);
    // Infinity is refused and nothing is written.
    EXPECT_FALSE(EditorSettings::writeDecimal("EditorNewLength", std::numeric_limits<double>::infinity()));
}

}  // namespace
