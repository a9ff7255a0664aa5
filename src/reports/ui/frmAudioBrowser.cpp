/*
 * Puts one compact ctlBrowser in a window and turns each way of closing it into hideRequested: the
 * close box, Escape and the browser's own close request. The window and its search therefore last
 * until allowUnload lets the next close go through.
 */
#include "reports/ui/frmAudioBrowser.h"

#include "components/ui/ctlBrowser.h"
#include "core/ui/TreeImages.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QVBoxLayout>

frmAudioBrowser::frmAudioBrowser(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmAudioBrowser"));
    setWindowTitle(QStringLiteral("Audio Browser"));
    setWindowIcon(TreeImages::icon(QStringLiteral("hditems")));
    browser = new ctlBrowser(this);
    browser->setCompact(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(browser);
    connect(browser, &ctlBrowser::closeRequested, this, &frmAudioBrowser::hideRequested);
}

void frmAudioBrowser::closeEvent(QCloseEvent* event)
{
    // Once unloading is allowed, any running search stops and the close goes ahead as usual.
    if (m_unloading) {
        browser->stop();
        QWidget::closeEvent(event);
        return;
    }
    // The close box keeps the window and its search; a running search stops.
    browser->stop();
    // Ignoring the event keeps the window alive; hiding it is left to the host, which may hold it
    // in a frame of its own.
    event->ignore();
    Q_EMIT hideRequested();
}

QString frmAudioBrowser::selectedCartNumber() const { return cartNumberText(browser->selectedCart()); }

void frmAudioBrowser::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        Q_EMIT hideRequested();
        return;
    }
    QWidget::keyPressEvent(event);
}
