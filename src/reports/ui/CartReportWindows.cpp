#include "reports/ui/CartReportWindows.h"

#include "core/DiagnosticLog.h"
#include "app/ui/LogoMdiArea.h"
#include "app/ui/frmMain.h"
#include "components/Playout.h"
#include "components/ui/ctlBrowser.h"
#include "reports/Report_FN.h"
#include "reports/ui/BrowserRequests.h"
#include "reports/ui/frmAudioBrowser.h"
#include "reports/ui/frmAudioReport.h"
#include "reports/ui/frmAudioReportOptions.h"

#include <QMdiSubWindow>
#include <QPointer>

namespace {

const QString kCustomReportName = QStringLiteral("Custom Cart Report");

void connectStation(ctlBrowser& browser, frmMain& main)
{
    if (const PlayoutGeneral* general = main.components().playoutGeneral.get())
        browser.setStation(*general, main.stationDatabaseName());
    RouteBrowserRequests(browser, main);
}

// A saved report runs with its own settings; a custom one shows the report's options first
// and runs with what the user chose there (cancelled: no window opens).
void openCartReport(frmMain& main, const FeatureRequest& request)
{
    if (request.action == QLatin1String("new")) {
        const std::optional<QString> settings = AskCartReportSettings(&main);
        if (settings)
            Report_FN::SaveReportSettingsAs(main.reportsFolder(), Report_FN::rkCartReports, {},
                                            Report_FN::ReportIconKey(Report_FN::rkCartReports), *settings);
        return;
    }
    const bool saved = request.action == QLatin1String("saved");
    QString settings = request.settings;
    if (!saved) {
        const std::optional<QString> chosen = AskCartReportSettings(&main);
        if (!chosen)
            return;
        settings = *chosen;
    }
    frmAudioReport* report = nullptr;
    main.openChildWindow(QStringLiteral("AudioReport"), [&main, &report] {
        report = new frmAudioReport;
        report->setReportsFolder(main.reportsFolder());
        connectStation(*report->browser, main);
        return report;
    });
    if (!report)
        return;
    QObject::connect(report, &QWidget::windowTitleChanged, &main,
                     [&main, report](const QString& caption) { main.UpdateWindowCaption(report->parentWidget(), caption); });
    report->setReport(saved ? request.name : kCustomReportName, settings);
    report->run();
}

QMdiSubWindow* loadAudioBrowser(frmMain& main)
{
    auto* browser = new frmAudioBrowser;
    connectStation(*browser->browser, main);
    QMdiSubWindow* frame = main.mdiArea->addSubWindow(browser);
    frame->setObjectName(QStringLiteral("frmAudioBrowserFrame"));
    main.WindowOpened(frame, QStringLiteral("AudioBrowser"), browser->windowTitle());
    QObject::connect(browser, &frmAudioBrowser::hideRequested, frame, &QWidget::hide);
    frame->hide();
    return frame;
}

// Against the workspace's right edge, as tall as the workspace; done when first shown, as
// the workspace has its size only once the main window is on the screen.
void placeAudioBrowser(QMdiSubWindow& frame)
{
    if (frame.property("placed").toBool())
        return;
    frame.setProperty("placed", true);
    const QRect area = frame.mdiArea()->viewport()->rect();
    const int borders = frame.frameGeometry().width() - frame.widget()->width();
    const int width = frmAudioBrowser::kWidthPixels + std::max(0, borders);
    frame.setGeometry(std::max(0, area.right() + 1 - width), 0, width, area.height());
}

}  // namespace

void RegisterCartReportWindows(frmMain& main)
{
    main.requests().setHandler(Feature::CartReport, [&main](const FeatureRequest& r) { openCartReport(main, r); });
    QPointer<QMdiSubWindow> browser = loadAudioBrowser(main);
    main.requests().setHandler(Feature::AudioBrowser, [browser](const FeatureRequest&) {
        if (!browser)
            return;
        placeAudioBrowser(*browser);
        browser->show();
        browser->raise();
        browser->mdiArea()->setActiveSubWindow(browser);
        browser->widget()->setFocus();
    });
}
