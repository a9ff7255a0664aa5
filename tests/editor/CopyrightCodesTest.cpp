#include "editor/CopyrightCodes.h"

#include <gtest/gtest.h>

#include "support/TestEnvironment.h"

namespace {

TEST(CopyrightCodes, ListInItsOrder)
{
    EXPECT_EQ(CopyrightCodes::entries(), QStringList({"<Not Specified>", "C - Commercial", "D - Disc", "L - Live/Local",
                                                      "P - Promo", "S - Station Ident"}));
}

TEST(CopyrightCodes, StoredCodeShowsItsEntry)
{
    struct Case {
        const char* stored;
        int index;
    };
    // "<" is what codeOfEntry stores for "<Not Specified>", and it reads back as index 0 as well.
    // Blank, multi-character or unlisted codes also give 0.
    const Case cases[] = {{"d", 2}, {"D", 2}, {"C", 1}, {"l", 3}, {"p", 4}, {"S", 5},
                          {"X", 0}, {"", 0},  {"<", 0}, {"DC", 0}, {" ", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(CopyrightCodes::indexOfCode(c.stored), c.index);
    }
    EXPECT_EQ(CopyrightCodes::entries().at(CopyrightCodes::indexOfCode("d")), "D - Disc");
    EXPECT_EQ(CopyrightCodes::entries().at(CopyrightCodes::indexOfCode("X")), "<Not Specified>");
}

TEST(CopyrightCodes, ChosenEntryStoresItsFirstCharacter)
{
    EXPECT_EQ(CopyrightCodes::codeOfEntry("<Not Specified>"), "<");
    EXPECT_EQ(CopyrightCodes::codeOfEntry("C - Commercial"), "C");
    const QStringList codes = {"<", "C", "D", "L", "P", "S"};
    for (int i = 0; i < codes.size(); ++i)
        EXPECT_EQ(CopyrightCodes::codeOfIndex(i), codes.at(i));
    // Indices outside the list's six entries give an empty code, not "<".
    EXPECT_EQ(CopyrightCodes::codeOfIndex(-1), "");
    EXPECT_EQ(CopyrightCodes::codeOfIndex(6), "");
}

TEST(CopyrightCodes, TitlesAreLineOneTrimmed)
{
    EXPECT_EQ(CopyrightCodes::copyMusicTitle("  Blue Monday \t"), "Blue Monday");
    EXPECT_EQ(CopyrightCodes::copyProductTitle(" Power, Corruption & Lies "), "Power, Corruption & Lies");
}

TEST(CopyrightCodes, PerformerFromLinesTwoAndThree)
{
    struct Case {
        const char* line2;
        const char* line3;
        const char* expected;
    };
    // Lines two and three are trimmed and joined with " / ". A blank line is left out, and when
    // both are blank the kept performer is returned.
    const Case cases[] = {
        {"The Grey Herons", "Ana Lind", "The Grey Herons / Ana Lind"},
        {"  The Grey Herons ", "  Ana Lind  ", "The Grey Herons / Ana Lind"},
        {"The Grey Herons", "   ", "The Grey Herons"},
        {"", "Ana Lind", "Ana Lind"},
        {"  ", " Ana Lind", "Ana Lind"},
        {"", "", "Kept Performer"},
        {" ", "\t", "Kept Performer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.line2 << "|" << c.line3);
        EXPECT_EQ(CopyrightCodes::copyPerformer(c.line2, c.line3, "Kept Performer"), c.expected);
    }
}

TEST(CopyrightCodes, TotalDurationIsTheLengthCutToWholeSeconds)
{
    struct Case {
        double length;
        const char* expected;
    };
    // Truncated, not rounded: 59.99 gives "59". Zero, negatives and NaN all give "0".
    const Case cases[] = {{183.7, "183"}, {59.99, "59"}, {60.0, "60"}, {0.4, "0"},
                          {0, "0"},       {-1, "0"},     {std::nan(""), "0"}, {7200.999, "7200"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        EXPECT_EQ(CopyrightCodes::copyTotalDuration(c.length), c.expected);
    }
}

}  // namespace
