/*
 * Builds the navigation tree as plain nodes and maps a node's key and text back to what opening it
 * asks for. Build puts an import branch and one branch per kBranches entry under a single root.
 * reportBranch reads each kind's saved reports and numbers their keys after the branch's prefix.
 * TargetOf and SavedReportOf parse these same keys by prefix, so key-making and key-parsing must
 * agree on the suffixes: "new", a number, or nothing for the custom entry.
 */
#include "app/NavigationTree.h"

#include "reports/Report_FN.h"

namespace NavigationTree {
namespace {

// One report branch. kind is passed to LoadReportSettings and reported back by TargetOf; keyPrefix
// starts the key of every node under the branch.
struct ReportBranch {
    int kind;
    const char* keyPrefix;
    const char* text;
    const char* image;
    const char* customText;  // nullptr: the branch has no custom or new entries
    const char* newText;
};

// In the order the tree shows them.
constexpr ReportBranch kBranches[] = {
    {Report_FN::rkCartReports, "AUDIOREPORT", "Cart Reports", "hditems", "(Run a custom Cart Report)",
     "(Add a new Cart Report)"},
    {Report_FN::rkPlayLogReports, "PLAYLOGREPORT", "Audio Play Logs Reports", "logs",
     "(Run a custom Play Logs Report)", "(Add a new Play Logs Report)"},
    {Report_FN::rkCopyrightReports, "COPYRIGHT", "Copyright Reports", "clock", nullptr, nullptr},
};

// TargetOf tests this prefix before any report prefix.
constexpr const char* kImportPrefix = "IMPORT";

NavigationNode node(const QString& text, const QString& key, const QString& image, bool expanded = false)
{
    NavigationNode n;
    n.text = text;
    n.key = key;
    n.image = image;
    n.expanded = expanded;
    return n;
}

// Children come in this order: the custom entry (its key is the bare prefix), the saved reports,
// then the "new" entry. The branch node's own key is empty, so it opens nothing.
NavigationNode reportBranch(const ReportBranch& branch, const QString& reportsFolder)
{
    const QString prefix = QString::fromLatin1(branch.keyPrefix);
    NavigationNode parent = node(QString::fromLatin1(branch.text), {}, QString::fromLatin1(branch.image), true);
    if (branch.customText)
        parent.children.append(node(QString::fromLatin1(branch.customText), prefix, QString::fromLatin1(branch.image)));
    const QList<Report_FN::SavedReport> saved = Report_FN::LoadReportSettings(reportsFolder, branch.kind);
    for (qsizetype i = 0; i < saved.size(); ++i) {
        // Positions count from 1, so the third saved cart report gets "AUDIOREPORT3", which
        // SavedReportOf turns back into position 3.
        NavigationNode entry = node(saved[i].Name, prefix + QString::number(i + 1), saved[i].Icon);
        entry.tag = saved[i].Settings;
        parent.children.append(entry);
    }
    if (branch.newText)
        parent.children.append(node(QString::fromLatin1(branch.newText), prefix + QStringLiteral("new"),
                                    QStringLiteral("new")));
    return parent;
}

}  // namespace

QList<NavigationNode> Build(const QString& reportsFolder)
{
    NavigationNode root = node(QStringLiteral("Audio Options:"), {}, QStringLiteral("closed"), true);
    root.expandedImage = QStringLiteral("open");

    NavigationNode import = node(QStringLiteral("Import Audio using Wizard"), {}, QStringLiteral("importaudio"), true);
    import.children.append(node(QStringLiteral("Rip tracks from CD"), QStringLiteral("IMPORTCD"), QStringLiteral("cd")));
    import.children.append(
        node(QStringLiteral("Import Audio files"), QStringLiteral("IMPORTFILES"), QStringLiteral("importfile")));
    root.children.append(import);

    for (const ReportBranch& branch : kBranches)
        root.children.append(reportBranch(branch, reportsFolder));
    return {root};
}

NavigationTarget TargetOf(const QString& key, const QString& text)
{
    NavigationTarget target;
    // A rest of "CD" or "FILES" picks that page; any other rest, or a bare "IMPORT", opens the
    // first page.
    if (key.startsWith(QLatin1String(kImportPrefix))) {
        const QString rest = key.mid(int(qstrlen(kImportPrefix)));
        target.action = NavigationTarget::Action::ImportWizard;
        target.importPage = rest == QLatin1String("CD")      ? NavigationTarget::ImportPage::CompactDisc
                            : rest == QLatin1String("FILES") ? NavigationTarget::ImportPage::Files
                                                             : NavigationTarget::ImportPage::First;
        return target;
    }
    // Prefixes are tested in kBranches order and the first match decides. A key matching none,
    // such as a branch node's empty key, leaves Action::None.
    for (const ReportBranch& branch : kBranches) {
        const QLatin1String prefix(branch.keyPrefix);
        if (!key.startsWith(prefix))
            continue;
        const QString rest = key.mid(prefix.size());
        target.reportKind = branch.kind;
        // "new" is tested before the "(" text because the new entry's text also starts with "(".
        // The custom entry's rest is empty, so it is told apart by its text. For "PLAYLOGREPORT2",
        // position becomes 2.
        if (rest == QLatin1String("new")) {
            target.action = NavigationTarget::Action::NewReport;
        } else if (text.startsWith(u'(')) {
            target.action = NavigationTarget::Action::CustomReport;
        } else {
            target.action = NavigationTarget::Action::SavedReport;
            target.position = rest.toInt();
        }
        return target;
    }
    return target;
}

bool SavedReportOf(const QString& key, int& kind, int& position)
{
    for (const ReportBranch& branch : kBranches) {
        const QLatin1String prefix(branch.keyPrefix);
        if (!key.startsWith(prefix))
            continue;
        // "AUDIOREPORTnew" and the bare "AUDIOREPORT" fail toInt, and "AUDIOREPORT0" fails the
        // bound. Each returns false at once, leaving kind and position unchanged.
        bool numeric = false;
        const int number = key.mid(prefix.size()).toInt(&numeric);
        if (!numeric || number < 1)
            return false;
        kind = branch.kind;
        position = number;
        return true;
    }
    return false;
}

}  // namespace NavigationTree
