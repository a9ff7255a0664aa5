#include "editor/MarkerText.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(MarkerTextTest, CompleteTextsGiveSeconds)
{
    const struct {
        const char* text;
        double seconds;
    } cases[] = {
        {"00:00:00.00", 0.0},        {"00:01:23.45", 83.45},     {"01:00:00.00", 3600.0},
        {"25:00:00.01", 90000.01},   {"99:59:59.99", 359999.99}, {"00:75:00.00", 4500.0},
    };
    for (const auto& c : cases) {
        const auto seconds = MarkerText::toSeconds(QString::fromLatin1(c.text));
        ASSERT_TRUE(seconds.has_value()) << c.text;
        EXPECT_DOUBLE_EQ(*seconds, c.seconds) << c.text;
        EXPECT_FALSE(MarkerText::isIncomplete(QString::fromLatin1(c.text))) << c.text;
    }
}

TEST(MarkerTextTest, IncompleteOrMalformedTextsGiveNothing)
{
    // What a masked box holds part-way through typing, and what it can never hold.
    for (const char* text : {"", "__:__:__.__", "00:01:2_.__", "00:01:23.4 ", " 0:01:23.45", "::.", "0:01:23.45",
                             "00:01:23,45", "ab:cd:ef.gh", "00:01:23.456", "-0:01:23.45"}) {
        EXPECT_FALSE(MarkerText::toSeconds(QString::fromLatin1(text)).has_value()) << text;
        EXPECT_TRUE(MarkerText::isIncomplete(QString::fromLatin1(text))) << text;
    }
    // Digits of other scripts are not the box's digits.
    EXPECT_TRUE(MarkerText::isIncomplete(QStringLiteral("00:01:23.4\u0665")));
}

TEST(MarkerTextTest, SecondsGiveCanonicalText)
{
    const struct {
        double seconds;
        const char* text;
    } cases[] = {
        {0.0, "00:00:00.00"},
        {83.45, "00:01:23.45"},
        {1.006, "00:00:01.01"},
        {59.999, "00:01:00.00"},
        {90000.0, "25:00:00.00"},  // hours go on past a day
        {-3.0, "00:00:00.00"},
        {std::numeric_limits<double>::quiet_NaN(), "00:00:00.00"},
        {1e12, "99:59:59.99"},  // the most the box can show
        {std::numeric_limits<double>::infinity(), "99:59:59.99"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MarkerText::fromSeconds(c.seconds), QString::fromLatin1(c.text)) << c.seconds;
}

TEST(MarkerTextTest, HundredthsSurviveTheRecordsSinglePrecision)
{
    // Markers are stored as float: every hundredth up to ten hours must come back as typed.
    for (qint64 hundredths = 0; hundredths <= 3600000; hundredths += 997) {
        const QString text = MarkerText::fromSeconds(double(hundredths) / 100.0);
        const auto seconds = MarkerText::toSeconds(text);
        ASSERT_TRUE(seconds.has_value()) << text.toStdString();
        const float stored = static_cast<float>(*seconds);
        EXPECT_EQ(MarkerText::fromSeconds(stored), text);
    }
}
