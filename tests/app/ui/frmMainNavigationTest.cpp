/*
 * Tests the audio navigation tree in the main window. The tree is built from the saved report sets
 * of kinds 0, 1 and 2 in the reports folder, each kind under its own branch. The tests also check
 * that nodes send feature requests when opened, and that renaming and deleting a set through
 * editReportNode rewrites both the settings file and the tree. The helpers flatten the tree into
 * strings and find branches by their text, so each test can compare plain string lists.
 */
#include "core/ScriptedPrompter.h"
#include "components/HavrelLibrary.h"
#include "reports/Report_FN.h"
#include "support/ui/MainWindowFixture.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QStatusBar>
#include <QTreeWidget>

namespace {

using frmMainNavigationTest = MainWindowTest;

// Every node below the top one as "parent text > text [key] image".
QStringList describeTree(const QTreeWidget& tree)
{
    QStringList lines;
    // QTreeWidgetItemIterator takes a non-const pointer, hence the cast. It visits every item
    // depth-first in tree order, top-level items included.
    for (QTreeWidgetItemIterator it(const_cast<QTreeWidget*>(&tree)); *it; ++it) {
        const QTreeWidgetItem* item = *it;
        // A top-level item has no parent and gets no prefix, so the root prints as "Audio Options:
        // [] closed". Qt::UserRole holds the node key and Qt::UserRole + 2 holds the image name.
        const QString parent = item->parent() ? item->parent()->text(0) + " > " : QString();
        lines << parent + item->text(0) + " [" + item->data(0, Qt::UserRole).toString() + "] " +
                     item->data(0, Qt::UserRole + 2).toString();
    }
    return lines;
}

// A null branch gives an empty list, so a missing branch and a branch with no children look the
// same to callers.
QStringList childTexts(const QTreeWidgetItem* branch)
{
    QStringList texts;
    for (int i = 0; branch && i < branch->childCount(); ++i)
        texts << branch->child(i)->text(0);
    return texts;
}

// MatchRecursive searches every level. When several items share the text, the first in tree order
// is returned, and null when none match.
QTreeWidgetItem* branchNamed(const QTreeWidget& tree, const QString& text)
{
    const QList<QTreeWidgetItem*> found = tree.findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

// On a first start the three settings files are written, and the tree lists their built-in sets in
// file order with keys numbered from 1.
TEST_F(frmMainNavigationTest, FirstStartWritesTheBuiltInSetsAndTheTreeListsThem)
{
    frmMain& w = loggedOnWindow();
    const QString reports = w.reportsFolder();
    for (int kind : {0, 1, 2})
        EXPECT_TRUE(QFile::exists(Report_FN::ReportSettingsPath(reports, kind))) << kind;

    const QStringList expected = {
        "Audio Options: [] closed",
        "Audio Options: > Import Audio using Wizard [] importaudio",
        "Import Audio using Wizard > Rip tracks from CD [IMPORTCD] cd",
        "Import Audio using Wizard > Import Audio files [IMPORTFILES] importfile",
        "Audio Options: > Cart Reports [] hditems",
        "Cart Reports > (Run a custom Cart Report) [AUDIOREPORT] hditems",
        "Cart Reports > Show carts with the wrong length [AUDIOREPORT1] hditems",
        "Cart Reports > Show carts that are not compressed [AUDIOREPORT2] hditems",
        "Cart Reports > Show carts with long Extros [AUDIOREPORT3] hditems",
        "Cart Reports > (Add a new Cart Report) [AUDIOREPORTnew] new",
        "Audio Options: > Audio Play Logs Reports [] logs",
        "Audio Play Logs Reports > (Run a custom Play Logs Report) [PLAYLOGREPORT] logs",
        "Audio Play Logs Reports > Show carts played in the last 7 days [PLAYLOGREPORT1] logs",
        "Audio Play Logs Reports > Show carts played in the last 30 days [PLAYLOGREPORT2] logs",
        "Audio Play Logs Reports > Show the most played carts this week [PLAYLOGREPORT3] logs",
        "Audio Play Logs Reports > (Add a new Play Logs Report) [PLAYLOGREPORTnew] new",
        "Audio Options: > Copyright Reports [] clock",
        "Copyright Reports > General Copyright Report [COPYRIGHT1] clockpanel",
        "Copyright Reports > UK PRS Commercial Return [COPYRIGHT2] clockpanel",
        "Copyright Reports > UK PRS Music Return [COPYRIGHT3] clockpanel",
        "Copyright Reports > IMRO Commercial+Ident Return [COPYRIGHT4] clockpanel",
        "Copyright Reports > IMRO Music Return [COPYRIGHT5] clockpanel",
    };
    EXPECT_EQ(describeTree(*w.treeAudio), expected);
    EXPECT_TRUE(w.treeAudio->topLevelItem(0)->isExpanded());
    EXPECT_EQ(w.findNode("COPYRIGHT2")->data(0, Qt::UserRole + 1).toString(),
              Report_FN::BuiltInReportSettings(2)[1].Settings);
    EXPECT_TRUE(w.picMainTabs->isVisible());
}

TEST_F(frmMainNavigationTest, BranchesFollowTheSavedSetsAndEmptyFilesLeaveOnlyTheFixedEntries)
{
    frmMain& w = loggedOnWindow();
    const QString reports = w.reportsFolder();
    ASSERT_TRUE(Report_FN::SaveReportSettingsList(reports, 0, {{"Mine", "hditems", R"(LenErr="1")"}}));
    for (int kind : {1, 2}) {
        QFile empty(Report_FN::ReportSettingsPath(reports, kind));
        ASSERT_TRUE(empty.open(QIODevice::WriteOnly | QIODevice::Truncate));
    }
    w.LoadSettings();

    EXPECT_EQ(childTexts(branchNamed(*w.treeAudio, "Cart Reports")),
              QStringList({"(Run a custom Cart Report)", "Mine", "(Add a new Cart Report)"}));
    EXPECT_EQ(childTexts(branchNamed(*w.treeAudio, "Audio Play Logs Reports")),
              QStringList({"(Run a custom Play Logs Report)", "(Add a new Play Logs Report)"}));
    EXPECT_TRUE(childTexts(branchNamed(*w.treeAudio, "Copyright Reports")).isEmpty());
}

TEST_F(frmMainNavigationTest, NodesOpenTheirFeatureOrSayItIsNotAvailable)
{
    frmMain& w = loggedOnWindow();
    QList<FeatureRequest> seen;
    w.requests().setHandler(Feature::CartReport, [&seen](const FeatureRequest& r) { seen << r; });
    w.requests().setHandler(Feature::ImportWizard, [&seen](const FeatureRequest& r) { seen << r; });

    // The five keys map to the actions saved, custom, new, cd and files, in that order. Opening
    // the branch afterwards adds no request, so the count stays at 5.
    for (const char* key : {"AUDIOREPORT2", "AUDIOREPORT", "AUDIOREPORTnew", "IMPORTCD", "IMPORTFILES"})
        w.openNode(w.findNode(key));
    w.openNode(branchNamed(*w.treeAudio, "Cart Reports"));  // a branch opens nothing
    ASSERT_EQ(seen.size(), 5);
    EXPECT_EQ(seen[0].action, "saved");
    EXPECT_EQ(seen[0].name, "Show carts that are not compressed");
    EXPECT_EQ(seen[0].settings, R"(AudFmtMode="1")");
    EXPECT_EQ(seen[1].action, "custom");
    EXPECT_EQ(seen[2].action, "new");
    EXPECT_EQ(seen[3].action, "cd");
    EXPECT_EQ(seen[4].action, "files");

    // The Play Logs handler is registered only now, so a play-log node is sent to
    // Feature::PlayLogReport as a saved set with that set's settings.
    w.requests().setHandler(Feature::PlayLogReport, [&seen](const FeatureRequest& r) { seen << r; });
    w.openNode(w.findNode("PLAYLOGREPORT1"));
    ASSERT_EQ(seen.size(), 6);
    EXPECT_EQ(seen[5].feature, Feature::PlayLogReport);
    EXPECT_EQ(seen[5].action, "saved");
    EXPECT_EQ(seen[5].settings, R"(PlayedRec="168")");

    // A feature nobody serves says so.
    w.requests().request(FeatureRequest{Feature::WebBrowser});
    EXPECT_EQ(w.statusBar()->currentMessage(), FeatureRequests::nameOf(Feature::WebBrowser) + " is not available yet");
}

TEST_F(frmMainNavigationTest, RenamingRefusesBarsAndBlanksAndKeepsTheEntry)
{
    frmMain& w = loggedOnWindow();
    const struct {
        const char* typed;
        const char* refusal;
    } refused[] = {
        {"Long | Extros", "You cannot include the | character in Report names"},
        {"   ", "You must enter a name for this report"},
        {"(Extros)", "You cannot start a Report name with the '(' character"},
    };
    // For each bad name, the input prompt and then an exclamation message are recorded, and the
    // node keeps its old text. prompts.clear() resets the records so each case counts exactly two.
    for (const auto& c : refused) {
        SCOPED_TRACE(c.typed);
        prompts.clear();
        prompts.answerInput(QString::fromUtf8(c.typed)).answer(PromptAnswer::Ok);
        w.editReportNode(w.findNode("AUDIOREPORT3"), "1");
        ASSERT_EQ(prompts.records().size(), 2);
        EXPECT_EQ(prompts.records()[0].title, "Rename Report");
        EXPECT_EQ(prompts.records()[0].text, "What to do you want to call this Report?");
        EXPECT_EQ(prompts.records()[0].defaultText, "Show carts with long Extros");
        EXPECT_EQ(prompts.records()[1].text, c.refusal);
        EXPECT_EQ(prompts.records()[1].icon, PromptIcon::Exclamation);
        EXPECT_EQ(w.findNode("AUDIOREPORT3")->text(0), "Show carts with long Extros");
    }

    // The surrounding spaces are trimmed before saving. AUDIOREPORT3 is index 2 in the kind 0
    // file, and only its name changes: its image and settings stay the same.
    prompts.answerInput(QStringLiteral("  Long Extros  "));
    w.editReportNode(w.findNode("AUDIOREPORT3"), "1");
    EXPECT_EQ(w.findNode("AUDIOREPORT3")->text(0), "Long Extros");
    const auto saved = Report_FN::LoadReportSettings(w.reportsFolder(), 0);
    EXPECT_EQ(saved[2], (Report_FN::SavedReport{"Long Extros", "hditems", R"(AudFmtMode="0" OvSizeExtro=20)"}));
}

TEST_F(frmMainNavigationTest, DeletingAsksAndNoKeepsTheSet)
{
    frmMain& w = loggedOnWindow();
    // Answering No leaves all three Play Logs sets in the file, and the question defaults to No.
    prompts.answer(PromptAnswer::No);
    w.editReportNode(w.findNode("PLAYLOGREPORT2"), "2");
    ASSERT_EQ(prompts.records().size(), 1);
    EXPECT_EQ(prompts.records()[0].text, "Are you sure you want to delete this Report ('Show carts played in the last 30 days')?");
    EXPECT_EQ(prompts.records()[0].buttons, PromptButtons::YesNo);
    EXPECT_EQ(prompts.records()[0].defaultButton, PromptAnswer::No);
    EXPECT_EQ(Report_FN::LoadReportSettings(w.reportsFolder(), 1).size(), 3);

    prompts.answer(PromptAnswer::Yes);
    // After a Yes the keys are renumbered by position, so PLAYLOGREPORT2 now names the set that
    // used to be third.
    w.editReportNode(w.findNode("PLAYLOGREPORT2"), "2");
    EXPECT_EQ(childTexts(branchNamed(*w.treeAudio, "Audio Play Logs Reports")),
              QStringList({"(Run a custom Play Logs Report)", "Show carts played in the last 7 days",
                           "Show the most played carts this week", "(Add a new Play Logs Report)"}));
    EXPECT_EQ(w.findNode("PLAYLOGREPORT2")->text(0), "Show the most played carts this week");
}

TEST_F(frmMainNavigationTest, DeletingTheLastSetLeavesTheBranchEmptyForGood)
{
    frmMain& w = loggedOnWindow();
    for (int i = 0; i < 5; ++i) {
        prompts.answer(PromptAnswer::Yes);
        w.editReportNode(w.findNode("COPYRIGHT1"), "2");
    }
    EXPECT_TRUE(childTexts(branchNamed(*w.treeAudio, "Copyright Reports")).isEmpty());
    w.LoadSettings();  // the built-in sets do not come back
    EXPECT_TRUE(childTexts(branchNamed(*w.treeAudio, "Copyright Reports")).isEmpty());
    EXPECT_EQ(QFileInfo(Report_FN::ReportSettingsPath(w.reportsFolder(), 2)).size(), 0);
}

TEST_F(frmMainNavigationTest, ASetSavedFromAReportWindowAppearsInTheTree)
{
    frmMain& w = loggedOnWindow();
    prompts.answerInput(QStringLiteral("Late extros"));
    // SaveReportSettingsAs takes the name from the scripted input and returns it. The tree gains
    // the new set as key 4, after the three built-ins, with no LoadSettings call.
    EXPECT_EQ(Report_FN::SaveReportSettingsAs(w.reportsFolder(), 0, {}, "hditems", "OvSizeExtro=30"), "Late extros");
    EXPECT_EQ(w.findNode("AUDIOREPORT4")->text(0), "Late extros");
}

}  // namespace
