#pragma once

#include <QList>
#include <QString>

// The main window's navigation tree of audio tasks and reports, as data: the window only
// turns the nodes into items, and a node's key says what opening it does.
struct NavigationNode {
    QString text;
    QString key;            // empty: a branch that opens nothing
    QString image;          // image key
    QString expandedImage;  // image key while expanded; empty: the same as image
    QString tag;            // a saved report's settings string
    bool expanded = false;
    QList<NavigationNode> children;
};

// What opening a node asks for.
struct NavigationTarget {
    enum class Action { None, ImportWizard, NewReport, CustomReport, SavedReport };
    enum class ImportPage { First, CompactDisc, Files };

    Action action = Action::None;
    ImportPage importPage = ImportPage::First;
    int reportKind = -1;  // Report_FN::ReportKind for the report actions
    int position = 0;     // a saved report's position in its kind's list, from 1
};

namespace NavigationTree {

// The key of the node the tree brings into view after it is built.
inline constexpr const char* kScrolledIntoViewKey = "IMPORTCD";

// The whole tree, its report branches holding the saved sets of each kind read afresh
// from the reports folder (no reports folder: no saved entries).
QList<NavigationNode> Build(const QString& reportsFolder);

// What a node with this key and text opens: the key is tested by its prefix; a report
// node whose text starts with "(" is the run-a-custom-report entry.
NavigationTarget TargetOf(const QString& key, const QString& text);

// The report kind and position of a saved-report key ("AUDIOREPORT2" is the second
// cart report); false for any other key.
bool SavedReportOf(const QString& key, int& kind, int& position);

}  // namespace NavigationTree
