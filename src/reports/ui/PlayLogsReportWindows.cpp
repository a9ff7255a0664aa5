/*
 * Routes play log report requests by their action: "new" asks for options and offers them to the
 * save dialog, "saved" opens a report with the request's name and settings, and any other action
 * asks for options and opens an unnamed report with them. Report windows are given the station's
 * general and audio components, either of which may be null, and send their own feature requests
 * back to the host's handler.
 */
#include "reports/ui/PlayLogsReportWindows.h"

#include "components/FeatureRequests.h"
#include "components/HavrelComponents.h"
#include "components/PlayoutGeneral.h"
#include "components/ui/WorkspaceHost.h"
#include "reports/Report_FN.h"
#include "reports/ui/frmPlayLogsOptions.h"
#include "reports/ui/frmPlayLogsReport.h"

#include <QMdiSubWindow>

namespace {

std::optional<QString> askOptions(WorkspaceHost& host, const QString& settings = {})
{
    // Every call in this file uses the empty default, so the options dialog is never given an
    // existing settings string.
    return frmPlayLogsOptions::ask(settings, host.components().playoutGeneral.get(), host.stationDatabaseName(),
                                   host.hostWindow());
}

void openReport(WorkspaceHost& host, const QString& name, const QString& settings)
{
    frmPlayLogsReport* report = nullptr;
    host.openChildWindow(QStringLiteral("PlayLogsReport"), [&host, &report] {
        report = new frmPlayLogsReport;
        report->setReportsFolder(host.reportsFolder());
        report->setStation(host.components().playoutGeneral.get(), host.components().playoutAudio.get(),
                           host.stationDatabaseName());
        return report;
    });
    // Stays null unless openChildWindow ran the factory; then nothing more is set up.
    if (!report)
        return;
    QWidget* const context = host.hostWindow();
    QObject::connect(report, &QWidget::windowTitleChanged, context,
                     [&host, report](const QString& caption) { host.UpdateWindowCaption(report->parentWidget(), caption); });
    QObject::connect(report, &frmPlayLogsReport::featureRequested, context,
                     [&host](const FeatureRequest& r) { host.requests().request(r); });
    // Name and settings are set before the refresh command, which runs the report with them.
    report->setReport(name, settings);
    report->command(QStringLiteral("refresh"));
}

void openPlayLogsReport(WorkspaceHost& host, const FeatureRequest& request)
{
    if (request.action == QLatin1String("new")) {
        // A cancelled options dialog offers nothing for saving and opens no window.
        if (const std::optional<QString> settings = askOptions(host))
            Report_FN::SaveReportSettingsAs(host.reportsFolder(), Report_FN::rkPlayLogReports, {},
                                            Report_FN::ReportIconKey(Report_FN::rkPlayLogReports), *settings);
        return;
    }
    if (request.action == QLatin1String("saved")) {
        openReport(host, request.name, request.settings);
        return;
    }
    // A custom report runs with an empty name; cancelling the options opens nothing.
    if (const std::optional<QString> settings = askOptions(host))
        openReport(host, {}, *settings);
}

}  // namespace

void RegisterPlayLogsReportWindows(WorkspaceHost& host)
{
    host.requests().setHandler(Feature::PlayLogReport,
                               [&host](const FeatureRequest& r) { openPlayLogsReport(host, r); });
}
