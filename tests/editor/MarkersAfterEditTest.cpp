#include "editor/MarkersAfterEdit.h"
#include "support/TestEnvironment.h"

namespace {

CartRecord markedCart()
{
    CartRecord r;
    r.Length = r.End = 60;
    r.IntroStart = 2;
    r.IntroEnd = 8;
    r.Extro = 59.95f;
    r.HookStart = 52;
    r.HookEnd = 58;
    r.LoopStart = 30;
    r.LoopEnd = 55;
    return r;
}

TEST(MarkersAfterEditTest, MarkersFollowTheNewLength)
{
    struct Case {
        const char* name;
        double oldLength, newLength;
        float extro, hookStart, hookEnd, loopEnd;
    };
    const Case cases[] = {
        // The last 10 seconds deleted: the extro at the end moves to the new end, the hook
        // and loop beyond it come back to it.
        {"shorter", 60, 50, 50, 50, 50, 50},
        {"longer", 60, 70, 70, 52, 58, 55},
        {"same length", 60, 60, 59.95f, 52, 58, 55},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CartRecord r = markedCart();
        MarkersAfterEdit::fitToLength(r, c.oldLength, c.newLength);
        EXPECT_FLOAT_EQ(r.Length, float(c.newLength));
        EXPECT_FLOAT_EQ(r.End, float(c.newLength));
        EXPECT_FLOAT_EQ(r.Extro, c.extro);
        EXPECT_FLOAT_EQ(r.HookStart, c.hookStart);
        EXPECT_FLOAT_EQ(r.HookEnd, c.hookEnd);
        EXPECT_FLOAT_EQ(r.LoopEnd, c.loopEnd);
        EXPECT_FLOAT_EQ(r.IntroEnd, 8);
    }
    // An extro well before the end stays where it is; a cart that does not loop keeps its
    // loop end as it was.
    CartRecord r = markedCart();
    r.Extro = 40;
    r.LoopStart = 0;
    MarkersAfterEdit::fitToLength(r, 60, 45);
    EXPECT_FLOAT_EQ(r.Extro, 40);
    EXPECT_FLOAT_EQ(r.LoopEnd, 55);
}

TEST(MarkersAfterEditTest, MarkersMoveWithTheAudioTheyMark)
{
    // Spans in frames at 100 frames a second.
    constexpr int rate = 100;
    struct Case {
        const char* name;
        ChangedSpans spans;
        double newLength;
        float introStart, introEnd, extro, hookStart, hookEnd, loopStart, loopEnd;
    };
    const Case cases[] = {
        {"the first 2 s cut: the intro end marks what it marked, now at 6 s",
         {{0, 200, 0, false}}, 58, 0, 6, 58, 50, 56, 28, 53},
        {"5 s to 54 s removed: markers inside go to its start, those after move back",
         {{500, 5400, 500, false}}, 11, 2, 5, 11, 5, 9, 5, 6},
        {"10 s pasted at 5 s: the markers after it move on", {{500, 500, 1500, false}}, 70, 2, 18, 70, 62, 68, 40, 65},
        {"the whole stretched to 30 s: the markers scale", {{0, 6000, 3000, true}}, 30, 1, 4, 30, 26, 29, 15, 27.5f},
        {"amplified: nothing moves", {}, 60, 2, 8, 59.95f, 52, 58, 30, 55},
        {"two silences deleted, the later first", {{4000, 4500, 4000, false}, {100, 300, 100, false}}, 53, 1, 6, 53, 45, 51, 28, 48},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CartRecord r = markedCart();
        MarkersAfterEdit::followEdit(r, c.spans, rate, 60, c.newLength);
        EXPECT_FLOAT_EQ(r.Length, float(c.newLength));
        EXPECT_FLOAT_EQ(r.End, float(c.newLength));
        EXPECT_FLOAT_EQ(r.IntroStart, c.introStart);
        EXPECT_FLOAT_EQ(r.IntroEnd, c.introEnd);
        EXPECT_FLOAT_EQ(r.Extro, c.extro);
        EXPECT_FLOAT_EQ(r.HookStart, c.hookStart);
        EXPECT_FLOAT_EQ(r.HookEnd, c.hookEnd);
        EXPECT_FLOAT_EQ(r.LoopStart, c.loopStart);
        EXPECT_FLOAT_EQ(r.LoopEnd, c.loopEnd);

        // Undo takes the markers back with the audio (those a removal gathered at its start stay there).
        MarkersAfterEdit::followEdit(r, inverted(c.spans), rate, c.newLength, 60);
        EXPECT_FLOAT_EQ(r.HookEnd, 58);
        EXPECT_FLOAT_EQ(r.Length, 60);
    }
}

}  // namespace
