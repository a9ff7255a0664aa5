/*
 * Tests how a playback position in a cart record maps to a part of the audio with its name and
 * colour, how AudioPartDisplay reports only changes of part, and which marker regions are listed.
 * The intro runs from IntroStart up to IntroEnd, the extro from Extro to the end, and an Extro of
 * 0 means there is none.
 */
#include "components/MarkerDisplay.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

// Intro from 5 to 20 and extro from 180 to the end at 200.
CartRecord markedCart()
{
    CartRecord c;
    c.Length = 200.0f;
    c.End = 200.0f;
    c.IntroStart = 5.0f;
    c.IntroEnd = 20.0f;
    c.Extro = 180.0f;
    return c;
}

}  // namespace

TEST(MarkerDisplayTest, PartAtPositionHasItsNameAndColour)
{
    CartRecord noExtro = markedCart();
    noExtro.Extro = 0.0f;
    const struct {
        const CartRecord record;
        double position;
        const char* name;
        std::uint32_t colour;
    } cases[] = {
        {markedCart(), 0.0, "Pre-Intro", 0x5050FF}, {markedCart(), 4.99, "Pre-Intro", 0x5050FF},
        {markedCart(), 5.0, "Intro", 0x00FF00},     {markedCart(), 19.99, "Intro", 0x00FF00},
        {markedCart(), 20.0, "Main", 0xFFFFFF},     {markedCart(), 179.99, "Main", 0xFFFFFF},
        {markedCart(), 180.0, "Extro", 0xFF0000},   {markedCart(), 199.0, "Extro", 0xFF0000},
        {noExtro, 199.0, "Main", 0xFFFFFF},  // an extro of 0 is no extro
        {CartRecord{}, 0.0, "Main", 0xFFFFFF},  // no intro: everything is the main part
    };
    // Each boundary is checked at the marker itself and just before it, so each part's start
    // belongs to that part.
    for (const auto& c : cases) {
        const AudioPart part = audioPartAt(c.record, c.position);
        EXPECT_EQ(audioPartName(part), QString::fromLatin1(c.name)) << c.position;
        EXPECT_EQ(audioPartColour(part), c.colour) << c.position;
    }
}

TEST(MarkerDisplayTest, PartIsRewrittenOnlyWhenItChanges)
{
    const CartRecord c = markedCart();
    AudioPartDisplay display;
    // update returns true only when the part differs from the last one it reported: 3.0 stays
    // pre-intro and 7.0 stays intro, while a jump from 190 to 0 reports pre-intro again.
    EXPECT_TRUE(display.update(c, 0.0));
    EXPECT_FALSE(display.update(c, 3.0));
    EXPECT_TRUE(display.update(c, 6.0));
    EXPECT_EQ(display.current(), AudioPart::Intro);
    EXPECT_FALSE(display.update(c, 7.0));
    EXPECT_TRUE(display.update(c, 190.0));
    EXPECT_TRUE(display.update(c, 0.0));  // back to the start after a jump
    display.reset();
    // After reset, the same part counts as new again.
    EXPECT_TRUE(display.update(c, 0.0));
}

TEST(MarkerDisplayTest, RegionsShowHookOnlyWhenSetAndLoopOnlyWhileLooping)
{
    CartRecord c = markedCart();
    c.HookStart = 0.0f;
    // With HookEnd unset there is no hook even though HookStart is 0.
    c.LoopEnd = 150.0f;  // an end without a start does not loop
    EXPECT_EQ(markerRegions(c),
              (QList<MarkerRegion>{{"Intro", 5.0, 20.0}, {"Extro", 180.0, 200.0}}));

    c.HookEnd = 40.0f;  // a hook from the very start
    c.LoopStart = 100.0f;
    EXPECT_EQ(markerRegions(c), (QList<MarkerRegion>{{"Intro", 5.0, 20.0},
                                                    {"Extro", 180.0, 200.0},
                                                    {"Hook", 0.0, 40.0},
                                                    {"Loop", 100.0, 150.0}}));
}
