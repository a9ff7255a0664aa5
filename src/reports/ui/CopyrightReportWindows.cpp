#include "reports/ui/CopyrightReportWindows.h"

#include "components/FeatureRequests.h"
#include "components/HavrelComponents.h"
#include "components/PlayoutAudio.h"
#include "components/PlayoutGeneral.h"
#include "components/PlayoutInterface.h"
#include "components/StationChanges.h"
#include "components/ui/WorkspaceHost.h"
#include "core/ui/TreeImages.h"
#include "reports/ui/ReportPrinter.h"
#include "reports/ui/frmCopyrightReport.h"
#include "reports/ui/frmPrintPreview.h"

#include <QMdiSubWindow>

namespace {

// A saved copyright report opens with its settings and runs at once.
void openCopyrightReport(WorkspaceHost& host, const FeatureRequest& request)
{
    frmCopyrightReport* report = nullptr;
    host.openChildWindow(QStringLiteral("CopyrightReport"), [&host, &report] {
        report = new frmCopyrightReport;
        report->setReportsFolder(host.reportsFolder());
        if (const PlayoutGeneral* general = host.components().playoutGeneral.get()) {
            report->setStation(general->playout());
            report->setComputers(general->computers());
        }
        return report;
    });
    // Stays null unless openChildWindow ran the factory; then nothing more is set up.
    if (!report)
        return;
    QWidget* const context = host.hostWindow();
    QObject::connect(report, &QWidget::windowTitleChanged, context,
                     [&host, report](const QString& caption) { host.UpdateWindowCaption(report->parentWidget(), caption); });
    QObject::connect(report, &frmCopyrightReport::featureRequested, context,
                     [&host](const FeatureRequest& r) { host.requests().request(r); });
    // Without the playout audio component the report is never told of changed carts; with it, the
    // report is the context, so the connection ends with the window.
    if (const PlayoutAudio* audio = host.components().playoutAudio.get()) {
        // A cart saved in the editor (here or elsewhere) shows its new details.
        QObject::connect(&audio->playout().changes(), &StationChanges::cartsChanged, report,
                         [report, audio](const QList<int>& carts) {
                             // The report gets the changed numbers and a lookup, and fetches each
                             // cart's details through the audio component itself.
                             report->cartsChanged(carts, [audio](int number) { return audio->cart(number); });
                         });
    }
    report->setReport(request.name.isEmpty() ? QStringLiteral("Copyright Report") : request.name, request.settings);
    report->command(QStringLiteral("refresh"));
}

void openDocument(WorkspaceHost& host, const FeatureRequest& request)
{
    auto* viewer = new frmPrintPreview(host.hostWindow());
    // Qt::Window makes the viewer its own top-level window even though the host window is its
    // parent.
    viewer->setWindowFlag(Qt::Window);
    // A document that does not load leaves no window: the viewer is deleted before it is shown.
    if (!viewer->load(request.path, request.name)) {
        delete viewer;
        return;
    }
    viewer->setWindowIcon(TreeImages::icon(QStringLiteral("clockpanel")));
    if (request.action == QLatin1String("modal"))
        viewer->setWindowModality(Qt::ApplicationModal);
    viewer->show();
}

}  // namespace

void RegisterCopyrightReportWindows(WorkspaceHost& host)
{
    host.requests().setHandler(Feature::CopyrightReport, [&host](const FeatureRequest& r) { openCopyrightReport(host, r); });
    host.requests().setHandler(Feature::DocumentViewer, [&host](const FeatureRequest& r) { openDocument(host, r); });
    host.requests().setHandler(Feature::PrinterSetup, [](const FeatureRequest&) { ReportPrinter::choosePrinter(); });
}
