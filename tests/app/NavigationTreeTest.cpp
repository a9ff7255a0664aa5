/*
 * Tests how NavigationTree maps a tree node's key to a NavigationTarget. The key's prefix chooses
 * the action, the report kind and the import page. A trailing number names a saved report
 * position, and SavedReportOf accepts only those numbered keys.
 */
#include "app/NavigationTree.h"

#include <gtest/gtest.h>

namespace {

using Action = NavigationTarget::Action;
using Page = NavigationTarget::ImportPage;

TEST(NavigationTreeTest, KeysAreReadByTheirPrefix)
{
    const struct {
        const char* key;
        const char* text;
        Action action;
        int kind;
        int position;
        Page page;
    } cases[] = {
        {"IMPORTCD", "Rip tracks from CD", Action::ImportWizard, -1, 0, Page::CompactDisc},
        {"IMPORTFILES", "Import Audio files", Action::ImportWizard, -1, 0, Page::Files},
        {"IMPORT", "Import", Action::ImportWizard, -1, 0, Page::First},
        {"AUDIOREPORT", "(Run a custom Cart Report)", Action::CustomReport, 0, 0, Page::First},
        {"AUDIOREPORT2", "Show carts that are not compressed", Action::SavedReport, 0, 2, Page::First},
        {"AUDIOREPORTnew", "(Add a new Cart Report)", Action::NewReport, 0, 0, Page::First},
        {"PLAYLOGREPORT12", "Twelfth", Action::SavedReport, 1, 12, Page::First},
        {"PLAYLOGREPORTnew", "(Add a new Play Logs Report)", Action::NewReport, 1, 0, Page::First},
        {"COPYRIGHT3", "UK PRS Music Return", Action::SavedReport, 2, 3, Page::First},
        {"SOMETHING", "Other", Action::None, -1, 0, Page::First},
        {"", "Cart Reports", Action::None, -1, 0, Page::First},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        const NavigationTarget t = NavigationTree::TargetOf(QString::fromLatin1(c.key), QString::fromLatin1(c.text));
        EXPECT_EQ(t.action, c.action);
        EXPECT_EQ(t.reportKind, c.kind);
        EXPECT_EQ(t.position, c.position);
        EXPECT_EQ(t.importPage, c.page);
    }
}

TEST(NavigationTreeTest, OnlyNumberedReportKeysNameASavedSet)
{
    int kind = -1;
    int position = 0;
    EXPECT_TRUE(NavigationTree::SavedReportOf("COPYRIGHT5", kind, position));
    EXPECT_EQ(kind, 2);
    EXPECT_EQ(position, 5);
    // No suffix, "new", a zero, a non-number or a key that is not a report all give false.
    for (const char* key : {"AUDIOREPORT", "AUDIOREPORTnew", "IMPORTCD", "PLAYLOGREPORT0", "COPYRIGHTx"})
        EXPECT_FALSE(NavigationTree::SavedReportOf(QString::fromLatin1(key), kind, position)) << key;
}

}  // namespace
