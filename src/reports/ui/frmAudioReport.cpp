/*
 * Runs a ctlBrowser under a toolbar that holds a single Save action. setReport loads a report's
 * name and the browser's settings, and run searches with them. A save from the toolbar and one
 * asked for by the browser both go through saveSettings, which renames the window when a set is
 * added. The window deletes itself on close and stops a running search first.
 */
#include "reports/ui/frmAudioReport.h"

#include "core/DiagnosticLog.h"
#include "core/ui/TreeImages.h"
#include "components/ui/ctlBrowser.h"
#include "reports/Report_FN.h"

#include <QAction>
#include <QCloseEvent>
#include <QIcon>
#include <QToolBar>
#include <QVBoxLayout>

frmAudioReport::frmAudioReport(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmAudioReport"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowIcon(TreeImages::icon(QStringLiteral("hditems")));
    toolMain = new QToolBar(this);
    toolMain->setObjectName(QStringLiteral("toolMain"));
    toolMain->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toolMain->addSeparator()->setObjectName(QStringLiteral("savesep"));
    save = toolMain->addAction(QIcon::fromTheme(QStringLiteral("document-save")), QStringLiteral("Save"));
    save->setObjectName(QStringLiteral("save"));
    save->setToolTip(QStringLiteral("Save this Report's Settings"));
    browser = new ctlBrowser(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolMain);
    layout->addWidget(browser, 1);
    connect(save, &QAction::triggered, this, &frmAudioReport::saveSettings);
    // The browser can ask for a save itself, and that save takes the same path as the toolbar's.
    connect(browser, &ctlBrowser::saveSettingsRequested, this, &frmAudioReport::saveSettings);
    resize(860, 520);
    updateCaption();
}

void frmAudioReport::setReport(const QString& name, const QString& settings)
{
    m_name = name;
    browser->setSettings(settings);
    updateCaption();
}

void frmAudioReport::run()
{
    // The run is logged with the report's name before the browser searches.
    brGeneral::WriteDebugLine(QStringLiteral("Running Cart Report '") + m_name + u'\'');
    browser->search();
}

QString frmAudioReport::selectedCartNumber() const { return cartNumberText(browser->selectedCart()); }

bool frmAudioReport::saveSettings()
{
    // The name that comes back is the one the set was added under, which may differ from m_name;
    // when it is empty the window keeps its name and caption and the call gives false.
    const QString added = Report_FN::SaveReportSettingsAs(m_reportsFolder, Report_FN::rkCartReports, m_name,
                                                          QStringLiteral("hditems"), browser->settings());
    if (added.isEmpty())
        return false;
    m_name = added;
    updateCaption();
    return true;
}

void frmAudioReport::updateCaption()
{
    setWindowTitle(QStringLiteral("Audio Report - '") + m_name + u'\'');
}

void frmAudioReport::closeEvent(QCloseEvent* event)
{
    // A running search is stopped before the window, which deletes itself on close, takes the
    // browser with it.
    if (browser->isSearching())
        browser->stop();
    QWidget::closeEvent(event);
}
