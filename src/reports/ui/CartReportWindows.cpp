/*
 * Wires the cart report and the audio browser into the main window's request handler. A cart
 * report request either offers newly chosen options to the save dialog, or opens a report window,
 * asking for options first unless a saved set is run. The audio browser is built once, hidden, at
 * registration; each request shows it, may select a cart, and may wait for the cart selected when
 * the browser is next hidden. A guarded pointer lets a request after the browser is gone still
 * answer 0.
 */
#include "reports/ui/CartReportWindows.h"

#include "core/DiagnosticLog.h"
#include "components/FeatureRequests.h"
#include "components/HavrelComponents.h"
#include "components/PlayoutGeneral.h"
#include "components/ui/WorkspaceHost.h"
#include "components/ui/ctlBrowser.h"
#include "reports/Report_FN.h"
#include "reports/ui/BrowserRequests.h"
#include "reports/ui/frmAudioBrowser.h"
#include "reports/ui/frmAudioReport.h"
#include "reports/ui/frmAudioReportOptions.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>

#include <functional>
#include <memory>
#include <utility>

namespace {

// The title a report gets when it is run without a saved set.
const QString kCustomReportName = QStringLiteral("Custom Cart Report");

void connectStation(ctlBrowser& browser, WorkspaceHost& host)
{
    // The station is given only when the playout general component exists; the requests are routed
    // either way.
    if (const PlayoutGeneral* general = host.components().playoutGeneral.get())
        browser.setStation(*general, host.stationDatabaseName());
    RouteBrowserRequests(browser, host);
}

// A saved report runs with its own settings; a custom one shows the report's options first
// and runs with what the user chose there (cancelled: no window opens).
void openCartReport(WorkspaceHost& host, const FeatureRequest& request)
{
    // "new" only picks settings and offers them to the save dialog with no suggested name; no
    // report window opens, and a cancelled options dialog saves nothing.
    if (request.action == QLatin1String("new")) {
        const std::optional<QString> settings = AskCartReportSettings(host.hostWindow());
        if (settings)
            Report_FN::SaveReportSettingsAs(host.reportsFolder(), Report_FN::rkCartReports, {},
                                            Report_FN::ReportIconKey(Report_FN::rkCartReports), *settings);
        return;
    }
    const bool saved = request.action == QLatin1String("saved");
    QString settings = request.settings;
    if (!saved) {
        const std::optional<QString> chosen = AskCartReportSettings(host.hostWindow());
        if (!chosen)
            return;
        settings = *chosen;
    }
    frmAudioReport* report = nullptr;
    host.openChildWindow(QStringLiteral("AudioReport"), [&host, &report] {
        report = new frmAudioReport;
        report->setReportsFolder(host.reportsFolder());
        connectStation(*report->browser, host);
        return report;
    });
    // Stays null unless openChildWindow ran the factory; then nothing more is set up.
    if (!report)
        return;
    // Each later title change is passed to the host with the report's parent widget, so the host's
    // caption for that window follows the report's.
    QObject::connect(report, &QWidget::windowTitleChanged, host.hostWindow(),
                     [&host, report](const QString& caption) { host.UpdateWindowCaption(report->parentWidget(), caption); });
    // Name and settings are set before run(), which uses them.
    report->setReport(saved ? request.name : kCustomReportName, settings);
    report->run();
}

QMdiSubWindow* loadAudioBrowser(WorkspaceHost& host)
{
    auto* browser = new frmAudioBrowser;
    connectStation(*browser->browser, host);
    QMdiSubWindow* frame = host.workspace()->addSubWindow(browser);
    frame->setObjectName(QStringLiteral("frmAudioBrowserFrame"));
    host.WindowOpened(frame, QStringLiteral("AudioBrowser"), browser->windowTitle());
    // Hiding only hides the frame, so the same browser and its selection serve every later
    // request.
    QObject::connect(browser, &frmAudioBrowser::hideRequested, frame, &QWidget::hide);
    frame->hide();
    return frame;
}

// Against the workspace's right edge, as tall as the workspace; done when first shown, as
// the workspace has its size only once the main window is on the screen.
void placeAudioBrowser(QMdiSubWindow& frame)
{
    // The "placed" property limits placement to the first show; afterwards the user's position and
    // size are kept.
    if (frame.property("placed").toBool())
        return;
    frame.setProperty("placed", true);
    const QRect area = frame.mdiArea()->viewport()->rect();
    // The frame's borders are added to the browser's width: a frame 20 pixels wider than its
    // widget, in a viewport whose right edge is 999, gets x = 1000 - (kWidthPixels + 20); a frame
    // wider than the viewport starts at 0.
    const int borders = frame.frameGeometry().width() - frame.widget()->width();
    const int width = frmAudioBrowser::kWidthPixels + std::max(0, borders);
    frame.setGeometry(std::max(0, area.right() + 1 - width), 0, width, area.height());
}

// Hands the browser's selected cart to 'answer' once, when the browser is hidden or goes.
void answerWhenHidden(QMdiSubWindow& frame, frmAudioBrowser& window, const std::function<void(int)>& answer)
{
    // The answer is shared by the hide handler and the destroyed handler; whichever fires first
    // takes it and empties it, so the caller is answered once.
    auto pending = std::make_shared<std::function<void(int)>>(answer);
    auto* watch = new QObject(&frame);
    const auto give = [pending, watch](int cart) {
        if (!*pending)
            return;
        const std::function<void(int)> once = std::move(*pending);
        *pending = nullptr;
        // Deleting the watcher cuts the hide connection, so later hides of the same browser answer
        // nothing more.
        watch->deleteLater();
        once(cart);
    };
    QObject::connect(&window, &frmAudioBrowser::hideRequested, watch, [give, &window] { give(window.browser->selectedCart()); });
    // If the frame is destroyed before the browser is hidden, the waiting caller gets 0.
    QObject::connect(&frame, &QObject::destroyed, [pending] {
        if (*pending)
            std::exchange(*pending, nullptr)(0);
    });
}

}  // namespace

void RegisterCartReportWindows(WorkspaceHost& host)
{
    host.requests().setHandler(Feature::CartReport, [&host](const FeatureRequest& r) { openCartReport(host, r); });
    QPointer<QMdiSubWindow> browser = loadAudioBrowser(host);
    host.requests().setHandler(Feature::AudioBrowser, [browser](const FeatureRequest& request) {
        // The frame is gone; the QPointer reads null, and a caller waiting for a cart still gets
        // 0.
        if (!browser) {
            if (request.answer)
                request.answer(0);
            return;
        }
        auto* window = qobject_cast<frmAudioBrowser*>(browser->widget());
        // A cart number of 0 or below leaves the current selection as it is.
        if (request.cart > 0)
            window->browser->selectCart(request.cart);
        if (request.answer)
            answerWhenHidden(*browser, *window, request.answer);
        // Placement comes before show() so the browser never appears at a default position.
        placeAudioBrowser(*browser);
        browser->show();
        browser->raise();
        browser->mdiArea()->setActiveSubWindow(browser);
        browser->widget()->setFocus();
    });
}
