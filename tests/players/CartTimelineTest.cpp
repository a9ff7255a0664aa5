/*
 * Checks CartTimeline, which turns a cart's marker times in seconds into frame positions, given a
 * frame rate and the audio's length in frames. It then answers questions about those frames: where
 * the next cart segues in, which part of the cart a frame lies in, and how long is left. Each test
 * starts from one marked cart, changes a few fields, and compares the timeline's answers with
 * values worked out by hand at 1000 frames a second over 60000 frames.
 */
#include "components/CartRecord.h"
#include "players/CartTimeline.h"

#include <gtest/gtest.h>

namespace {

// A cart of 60 s at 1000 frames a second: intro 2 s to 10 s, extro at 50 s.
CartRecord markedCart()
{
    CartRecord cart;
    cart.CartNumber = 7;
    cart.Length = 60.0f;
    cart.End = 60.0f;
    cart.IntroStart = 2.0f;
    cart.IntroEnd = 10.0f;
    cart.Extro = 50.0f;
    return cart;
}

TEST(CartTimelineTest, MarkersBecomeFramesWithinTheAudio)
{
    CartRecord cart = markedCart();
    cart.Start = 1.5f;
    cart.End = 75.0f;  // past the audio: its end
    cart.HookStart = 20.0f;
    cart.HookEnd = 25.0f;
    // At 1000 frames a second each second is 1000 frames, so Start 1.5 s gives 1500. End 75 s lies
    // past the 60000-frame audio and is held at 60000.
    const CartTimeline t = CartTimeline::of(cart, 1000, 60000);
    EXPECT_EQ(t.start, 1500);
    EXPECT_EQ(t.end, 60000);
    EXPECT_EQ(t.introStart, 2000);
    EXPECT_EQ(t.introEnd, 10000);
    EXPECT_EQ(t.extro, 50000);
    EXPECT_TRUE(t.hasHook());
    EXPECT_EQ(t.hookStart, 20000);
    // No LoopStart or LoopEnd is set on this cart, so the timeline has no loop.
    EXPECT_FALSE(t.loops());
}

TEST(CartTimelineTest, ACartWithoutEndPlaysToTheEndOfItsAudio)
{
    CartRecord cart = markedCart();
    cart.End = 0.0f;
    // An End of zero counts as no end, so the timeline ends with the audio at frame 60000.
    EXPECT_EQ(CartTimeline::of(cart, 1000, 60000).end, 60000);
    cart.Start = 30.0f;
    cart.End = 20.0f;  // before the start
    EXPECT_EQ(CartTimeline::of(cart, 1000, 60000).end, 60000);
}

TEST(CartTimelineTest, TheNextCartOfAListStartsAtTheExtroElseAtTheEnd)
{
    struct Case {
        float extro;
        float end;
        qint64 segue;
    };
    const Case cases[] = {
        {50.0f, 60.0f, 50000},  // the extro
        {0.0f, 60.0f, 60000},   // no extro: the end
        {0.0f, 40.0f, 40000},   // an earlier end
        {55.0f, 40.0f, 40000},  // an extro after the end never comes
    };
    // The segue frame is the extro when there is one before the end, else the end. In the last
    // case the extro at 55 s lies past the 40 s end, so 40000 is expected.
    for (const Case& c : cases) {
        CartRecord cart = markedCart();
        cart.Extro = c.extro;
        cart.End = c.end;
        EXPECT_EQ(CartTimeline::of(cart, 1000, 60000).segueFrame(), c.segue) << c.extro << " " << c.end;
    }
}

TEST(CartTimelineTest, ThePartAtAPositionIsNamedAndColouredAsTheEditorDoes)
{
    const CartTimeline t = CartTimeline::of(markedCart(), 1000, 60000);
    struct Case {
        qint64 frame;
        QString name;
        std::uint32_t colour;
    };
    const Case cases[] = {
        {0, "Pre-Intro", 0x5050FFu}, {1999, "Pre-Intro", 0x5050FFu},
        {2000, "Intro", 0x00FF00u},        {9999, "Intro", 0x00FF00u},
        {10000, "Main", 0xFFFFFFu},  {49999, "Main", 0xFFFFFFu},
        {50000, "Extro", 0xFF0000u},       {59999, "Extro", 0xFF0000u},
    };
    // Each part begins exactly at its marker's frame. Frame 1999 is still Pre-Intro and 2000 is
    // already Intro, so one frame either side of each marker is checked.
    for (const Case& c : cases) {
        EXPECT_EQ(audioPartName(t.partAt(c.frame)), c.name) << c.frame;
        EXPECT_EQ(audioPartColour(t.partAt(c.frame)), c.colour) << c.frame;
    }
}

TEST(CartTimelineTest, RemainingCountsTheLoopsStillDueAndTheIntroCountsDown)
{
    CartRecord cart = markedCart();
    cart.LoopStart = 20.0f;
    cart.LoopEnd = 30.0f;
    cart.MaxLoop = 3;
    const CartTimeline t = CartTimeline::of(cart, 1000, 60000);
    ASSERT_TRUE(t.loops());
    // The second argument counts the loops already played. With a 10 s loop and MaxLoop 3, the 60
    // s of audio holds one pass, and two more passes add 20 s, giving 80 s.
    EXPECT_DOUBLE_EQ(t.remainingSeconds(0, 0), 60.0 + 2 * 10.0);
    EXPECT_DOUBLE_EQ(t.remainingSeconds(25000, 2), 35.0);  // the last time round
    EXPECT_DOUBLE_EQ(t.remainingSeconds(40000, 0), 20.0);  // past the loop

    cart.MaxLoop = 0;  // for ever: the loop adds nothing it can count
    EXPECT_DOUBLE_EQ(CartTimeline::of(cart, 1000, 60000).remainingSeconds(0, 0), 60.0);

    // The intro ends at frame 10000, so 6 s remain at frame 4000. At frame 10000 the intro is over
    // and there is no countdown.
    EXPECT_EQ(t.introRemaining(4000), 6.0);
    EXPECT_EQ(t.introRemaining(10000), std::nullopt);
    cart.IntroEnd = 0.0f;
    cart.IntroStart = 0.0f;
    // With both intro markers zeroed the cart has no intro, so there is nothing to count down even
    // at frame 0.
    EXPECT_EQ(CartTimeline::of(cart, 1000, 60000).introRemaining(0), std::nullopt);
}

}  // namespace
