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

}  // namespace
