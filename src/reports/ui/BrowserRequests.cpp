/*
 * Turns each of a browser's four cart signals into a feature request handed to the host's request
 * handler, so the browser itself never reaches the pad, the cart editor, the import wizard or the
 * cart players. Every connection has the host window as its context, so it is cut when that window
 * goes. Opening and playing first check the cart against the playout audio component, which may be
 * absent; sending to the pad and importing pass the numbers on unchecked.
 */
#include "reports/ui/BrowserRequests.h"

#include "core/DiagnosticLog.h"
#include "components/FeatureRequests.h"
#include "components/HavrelComponents.h"
#include "components/PlayoutAudio.h"
#include "components/ui/WorkspaceHost.h"
#include "components/ui/ctlBrowser.h"

#include <QWidget>

void RouteBrowserRequests(ctlBrowser& browser, WorkspaceHost& host)
{
    // The connections end with the main window, so the host outlives every call.
    QWidget* const context = host.hostWindow();
    // The whole selection goes into one "add" request, not one request per cart.
    QObject::connect(&browser, &ctlBrowser::sendToPad, context, [&host](const QList<int>& carts) {
        FeatureRequest request{Feature::Pad, QStringLiteral("add")};
        request.carts = carts;
        host.requests().request(request);
    });
    QObject::connect(&browser, &ctlBrowser::openCart, context, [&host](int cart) {
        // The list may be older than the Reredurid: a cart deleted meanwhile opens nothing.
        const PlayoutAudio* audio = host.components().playoutAudio.get();
        // With no playout audio component every cart counts as gone, so nothing opens.
        if (!audio || !audio->cartExists(cart)) {
            brGeneral::WriteDebugLine(QStringLiteral("Cart ") + QString::number(cart) +
                                      QStringLiteral(" no longer exists, not opened"));
            return;
        }
        FeatureRequest request{Feature::CartEditor, QStringLiteral("open")};
        request.cart = cart;
        host.requests().request(request);
    });
    QObject::connect(&browser, &ctlBrowser::importIntoCart, context, [&host](int cart, int variant) {
        // Any variant other than ImportFromCD opens the wizard on files.
        FeatureRequest request{Feature::ImportWizard,
                               variant == ctlBrowser::ImportFromCD ? QStringLiteral("cd") : QStringLiteral("files")};
        request.cart = cart;
        host.requests().request(request);
    });
    QObject::connect(&browser, &ctlBrowser::playCart, context, [&host](int cart, int variant) {
        const PlayoutAudio* audio = host.components().playoutAudio.get();
        // Unlike opening, a missing cart is dropped here without a log line.
        if (!audio || !audio->cartExists(cart))
            return;
        // Any variant other than Cue plays the cart.
        FeatureRequest request{Feature::CartPlayers,
                               variant == ctlBrowser::Cue ? QStringLiteral("cue") : QStringLiteral("play")};
        request.cart = cart;
        host.requests().request(request);
    });
}
