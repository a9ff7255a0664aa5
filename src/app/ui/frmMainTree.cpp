// The main window's navigation tree: building it from the saved reports, opening its
// nodes and renaming or deleting saved reports from its pop-up menu.
#include "app/ui/frmMain.h"

#include "core/DiagnosticLog.h"
#include "app/MainWindowSettings.h"
#include "app/NavigationTree.h"
#include "core/ui/TreeImages.h"
#include "components/HavrelLibrary.h"
#include "reports/Report_FN.h"
#include "reports/SavedReportEdits.h"

#include <QHeaderView>
#include <QMenu>
#include <QSplitter>
#include <QTreeWidget>

using brGeneral::WriteDebugLine;

namespace {

// Per-item data: the node's key, its tag (read back as a saved report's settings) and the image
// names shown when collapsed and when expanded.
constexpr int kKeyRole = Qt::UserRole;
constexpr int kTagRole = Qt::UserRole + 1;
constexpr int kImageRole = Qt::UserRole + 2;
constexpr int kExpandedImageRole = Qt::UserRole + 3;

// Creates one item per node, under parent or at the top level of tree when parent is null, and
// fills its children before expanding it, so an expanded node opens with its branch already built.
void addNodes(QTreeWidget* tree, QTreeWidgetItem* parent, const QList<NavigationNode>& nodes)
{
    for (const NavigationNode& node : nodes) {
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
        item->setText(0, node.text);
        item->setData(0, kKeyRole, node.key);
        item->setData(0, kTagRole, node.tag);
        item->setData(0, kImageRole, node.image);
        // A node with no open image of its own keeps its plain one, so the expand handler always
        // finds a name to look up.
        item->setData(0, kExpandedImageRole, node.expandedImage.isEmpty() ? node.image : node.expandedImage);
        item->setIcon(0, TreeImages::icon(node.image));
        addNodes(tree, item, node.children);
        if (node.expanded) {
            item->setExpanded(true);
            // An expanded node shows its open image from the start, matching what the itemExpanded
            // handler sets.
            item->setIcon(0, TreeImages::icon(item->data(0, kExpandedImageRole).toString()));
        }
    }
}

QString keyOf(const QTreeWidgetItem* item) { return item ? item->data(0, kKeyRole).toString() : QString(); }

}  // namespace

// Empty when there is no havrel component, in which case the tree is built from an empty path.
QString frmMain::reportsFolder() const
{
    return m_components.havrel ? Report_FN::ReportsFolder(m_components.havrel->dataLocation()) : QString();
}

void frmMain::LoadSettings()
{
    WriteDebugLine(QStringLiteral("Main Form - LoadSettings"));
    fillWebPageItems();
    mnuViewItemsSep->setVisible(true);
    ProcessPriority::apply(MainWindowSettings::load(m_components.profileName).processPriority);
    rebuildTree();
    WriteDebugLine(QStringLiteral("Main Form - LoadSettings Finished"));
}

void frmMain::rebuildTree()
{
    // The whole tree is rebuilt, so which branches are open follows what NavigationTree::Build
    // says, not what the user had open before.
    treeAudio->clear();
    addNodes(treeAudio, nullptr, NavigationTree::Build(reportsFolder()));
    if (QTreeWidgetItem* cd = findNode(QString::fromLatin1(NavigationTree::kScrolledIntoViewKey)))
        treeAudio->scrollToItem(cd);
    fitPanelToTree();
}

void frmMain::fitPanelToTree()
{
    // Wide enough for the longest report name, within reason; the tree scrolls past that.
    auto* splitter = qobject_cast<QSplitter*>(centralWidget());
    if (!splitter)
        return;
    // The gap between the tab area's width and the tree viewport's width serves as padding, never
    // less than 40.
    const int margins = picMainTabs->width() - treeAudio->viewport()->width();
    // Example: a 300-wide column with 20 of margin wants 340; a 500-wide column would want 540 and
    // is held to 460.
    const int wanted = std::clamp(treeAudio->header()->sectionSize(0) + std::max(margins, 40), 260, 460);
    QList<int> sizes = splitter->sizes();
    // Only ever widens the tree pane, taking the width from the second pane: sizes 200 and 800
    // with 340 wanted become 340 and 660.
    if (sizes.size() == 2 && sizes[0] < wanted) {
        sizes[1] -= wanted - sizes[0];
        sizes[0] = wanted;
        splitter->setSizes(sizes);
    }
}

void frmMain::connectTreeImages()
{
    // Branches show their open image while expanded.
    connect(treeAudio, &QTreeWidget::itemExpanded, this, [](QTreeWidgetItem* item) {
        item->setIcon(0, TreeImages::icon(item->data(0, kExpandedImageRole).toString()));
    });
    connect(treeAudio, &QTreeWidget::itemCollapsed, this, [](QTreeWidgetItem* item) {
        item->setIcon(0, TreeImages::icon(item->data(0, kImageRole).toString()));
    });
    // A report saved from any window shows up in its branch at once.
    Report_FN::setReportBranchesChanged([this] { rebuildTree(); });
}

QTreeWidgetItem* frmMain::findNode(const QString& key) const
{
    // Walks every item depth-first and returns the first match, so with duplicate keys the
    // earliest wins.
    for (QTreeWidgetItemIterator it(treeAudio); *it; ++it)
        if (keyOf(*it) == key)
            return *it;
    return nullptr;
}

void frmMain::openNode(QTreeWidgetItem* node)
{
    // Top-level items and items without a key open nothing.
    if (!node || !node->parent() || keyOf(node).isEmpty())
        return;
    const NavigationTarget target = NavigationTree::TargetOf(keyOf(node), node->text(0));
    switch (target.action) {
    case NavigationTarget::Action::None:
        return;
    case NavigationTarget::Action::ImportWizard: {
        FeatureRequest request{Feature::ImportWizard};
        // Any other import page gives an empty action.
        request.action = target.importPage == NavigationTarget::ImportPage::CompactDisc ? QStringLiteral("cd")
                         : target.importPage == NavigationTarget::ImportPage::Files     ? QStringLiteral("files")
                                                                                        : QString();
        m_requests.request(request);
        return;
    }
    default:
        openReport(target, node);
        return;
    }
}

void frmMain::openReport(const NavigationTarget& target, QTreeWidgetItem* node)
{
    FeatureRequest request;
    request.feature = target.reportKind == Report_FN::rkCartReports      ? Feature::CartReport
                      : target.reportKind == Report_FN::rkPlayLogReports ? Feature::PlayLogReport
                                                                         : Feature::CopyrightReport;
    switch (target.action) {
    case NavigationTarget::Action::NewReport:
        request.action = QStringLiteral("new");
        break;
    case NavigationTarget::Action::CustomReport:
        request.action = QStringLiteral("custom");
        break;
    // Every other action opens the saved report named by the node's text, with the settings kept
    // in its tag.
    default:
        request.action = QStringLiteral("saved");
        request.name = node->text(0);
        request.settings = node->data(0, kTagRole).toString();
        break;
    }
    m_requests.request(request);
}

void frmMain::showReportPopup(const QPoint& position)
{
    QTreeWidgetItem* node = treeAudio->itemAt(position);
    int kind = 0;
    int number = 0;
    // The menu appears only on nodes that NavigationTree recognises as saved reports.
    if (!node || !NavigationTree::SavedReportOf(keyOf(node), kind, number))
        return;
    treeAudio->setCurrentItem(node);
    // The chosen action's "tag" property names the command; dismissing the menu returns no action
    // and nothing happens.
    if (QAction* chosen = mnuReportPopup->exec(treeAudio->viewport()->mapToGlobal(position)))
        editReportNode(node, chosen->property("tag").toString());
}

void frmMain::editReportNode(QTreeWidgetItem* node, const QString& command)
{
    int kind = 0;
    int position = 0;
    if (!node || !NavigationTree::SavedReportOf(keyOf(node), kind, position))
        return;
    mnuReportPopup->setProperty("tag", command);
    const QString folder = reportsFolder();
    // "1" renames and "2" deletes the saved report at that position of that kind; any other
    // command changes nothing.
    const bool changed = command == QLatin1String("1")   ? SavedReportEdits::Rename(folder, kind, position)
                         : command == QLatin1String("2") ? SavedReportEdits::Delete(folder, kind, position)
                                                         : false;
    // The tree is rebuilt only when the edit reports a change.
    if (changed)
        rebuildTree();
}
