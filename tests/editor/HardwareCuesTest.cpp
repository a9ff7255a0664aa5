/*
 * Tests HardwareCues, which packs a hardware line and a cue type into one stored 16-bit cue and
 * unpacks it. It builds the list of line entries offered for choosing from a HardwareLineTable or
 * NoHardwareLines, and turns a chosen entry text and type index back into a stored cue. Entry
 * texts begin with the line number, and "<N/A>" stands for no line and stores 0.
 */
#include "editor/HardwareCues.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

using namespace HardwareCues;

namespace {

// Keeps only the shown texts, for comparing whole lists.
QStringList texts(const QList<LineEntry>& entries)
{
    QStringList out;
    for (const LineEntry& e : entries)
        out << e.text;
    return out;
}

}  // namespace

TEST(HardwareCuesTest, CuesPackLineAndType)
{
    const struct {
        int line, type;
        std::uint16_t value;
    } cases[] = {
        {1, CartRecord::CueClear, 0x0001}, {5, CartRecord::CueSet, 0x0405},  {300, CartRecord::CueFlash, 0x092C},
        {1023, CartRecord::CuePulse, 0x0FFF}, {0, CartRecord::CuePulse, 0}, {-4, CartRecord::CueSet, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(pack(c.line, c.type), c.value) << c.line << " " << c.type;
        if (c.line >= 1) {
            EXPECT_EQ(unpack(c.value), (CueParts{c.line, c.type}));
        }
    }
    EXPECT_EQ(typeNames(), (QStringList{"Clear", "Set", "Flash", "Pulse"}));
}

TEST(HardwareCuesTest, LineListOffersTheConfiguredLinesOfEachCard)
{
    // Card 1 is given 3 lines (1 to 3) and card 2 is given 2 lines (101 and 102). Only configured
    // lines are offered, so the names for 150 and 201 are ignored and names are trimmed.
    HardwareLineTable table;
    table.setCardLineCount(1, 3);
    table.setCardLineCount(2, 2);  // a count: lines 101 and 102
    table.setLineName(1, "  Studio light ");
    table.setLineName(2, "Mic live");
    table.setLineName(101, "Fader 1 start");
    table.setLineName(150, "Not wired");
    table.setLineName(201, "Card 3 is absent");
    EXPECT_EQ(texts(lineEntries(table)),
              (QStringList{"<N/A>", "1 Studio light", "2 Mic live", "3", "101 Fader 1 start", "102"}));
    EXPECT_EQ(lineEntries(table).at(4).line, 101);

    EXPECT_EQ(Hardware3_FN::addressOf(100), (Hardware3_FN::LineAddress{1, 100}));
    EXPECT_EQ(Hardware3_FN::addressOf(101), (Hardware3_FN::LineAddress{2, 1}));

    // Card 3's 500 is held to 100 lines (201 to 300), giving 3 + 2 + 100 = 105 offered lines.
    table.setCardLineCount(3, 500);  // never more than a card holds
    EXPECT_EQ(table.offeredLines().size(), 105);
    EXPECT_EQ(table.offeredLines().last(), 300);
}

TEST(HardwareCuesTest, NoLineStoresNoCueWhateverTheType)
{
    // "<N/A>" stores 0 for every type.
    for (int type = 0; type < typeNames().size(); ++type)
        EXPECT_EQ(cueFromCombos("<N/A>", type), 0) << type;
    EXPECT_EQ(cueFromCombos("101 Fader 1 start", CartRecord::CuePulse), pack(101, CartRecord::CuePulse));
}

TEST(HardwareCuesTest, LineIsTheEntryTextUpToItsFirstSpace)
{
    const struct {
        const char* text;
        int line;
    } cases[] = {{"12 Studio light", 12}, {"12", 12}, {"300 Fader 3 start", 300}, {"<N/A>", 0}, {"", 0},
                 {"abc def", 0},          {"0 zero", 0}, {"-3 x", 0},         {"1024 x", 0}, {" 12 x", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(lineFromEntryText(QString::fromLatin1(c.text)), c.line) << c.text;
}

TEST(HardwareCuesTest, StoredCuesSurviveALoadAndSaveWithoutALineTable)
{
    // Nothing offered here, yet a cart with cues saved unchanged keeps them.
    CartRecord cart;
    cart.ExtroCue = pack(250, CartRecord::CueFlash);
    cart.HookEndCue = pack(7, 9);  // a type without a name
    const NoHardwareLines none;
    EXPECT_EQ(texts(lineEntries(none)), QStringList{"<N/A>"});

    // Passing the cart adds the lines its cues use, 7 and 250, so they are offered even with no
    // table.
    const QList<LineEntry> entries = lineEntries(none, &cart);
    EXPECT_EQ(texts(entries), (QStringList{"<N/A>", "7", "250"}));

    CartRecord saved = cart;
    // Rebuilds each cue as a load and save of the form would: line to entry, type to type index,
    // then cueFromCombos. The cue with no line stays 0, and the unnamed type comes back as
    // CueClear.
    for (CueMarker m : AllCueMarkers) {
        const CueParts parts = unpack(cue(cart, m));
        const int line = entryIndex(entries, parts.line);
        setCue(saved, m, cueFromCombos(entries.at(line).text, typeIndex(parts.type)));
    }
    EXPECT_EQ(saved.ExtroCue, cart.ExtroCue);
    EXPECT_EQ(saved.IntroStartCue, 0);
    EXPECT_EQ(saved.HookEndCue, pack(7, CartRecord::CueClear));
    EXPECT_EQ(entryIndex(entries, 0), 0);
    EXPECT_EQ(entryIndex(entries, 99), 0);
}
