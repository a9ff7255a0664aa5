/*
 * Tests AngleBrackets::removeFromInserted, which compares the text before and after an edit. It
 * strips < and > only from the characters the edit inserted and leaves brackets that were already
 * there.
 */
#include "editor/AngleBrackets.h"

#include <gtest/gtest.h>

#include "support/TestEnvironment.h"

namespace {

TEST(AngleBracketsTest, OnlyWhatTheEditInsertedLosesItsBrackets)
{
    const struct {
        const char* name;
        const char* before;
        const char* after;
        const char* expected;
    } cases[] = {
        {"typed at the end", "abc", "abc<", "abc"},
        {"typed in the middle", "ab", "a>b", "ab"},
        {"pasted with text", "Notes: ", "Notes: <b>x</b>", "Notes: bx/b"},
        {"loaded brackets stay when typing after them", "<b>", "<b>!", "<b>!"},
        {"loaded brackets stay when typing before them", "<b>", "x<b>", "x<b>"},
        {"a bracket beside a loaded one", "a<b", "a<<b", "a<b"},
        {"a paste over a selection", "<keep> old <keep>", "<keep> n<e>w <keep>", "<keep> new <keep>"},
        {"a deletion removes nothing else", "<a> b", "<a>b", "<a>b"},
        {"no brackets at all", "plain", "plainer", "plainer"},
        {"from empty", "", "<<>>", ""},
    };
    // Where a typed bracket sits beside a loaded one, one of the two is kept. Only the count
    // matters, so "a<<b" goes back to "a<b".
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AngleBrackets::removeFromInserted(c.before, c.after), QString::fromLatin1(c.expected));
    }
}

}  // namespace
