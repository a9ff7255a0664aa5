#include "reports/ui/BrowserRequests.h"

#include "core/DiagnosticLog.h"
#include "app/ui/frmMain.h"
#include "components/Playout.h"
#include "components/ui/ctlBrowser.h"

#include <QPointer>

void RouteBrowserRequests(ctlBrowser& browser, frmMain& main)
{
    QPointer<frmMain> target(&main);
    QObject::connect(&browser, &ctlBrowser::sendToPad, &main, [target](const QList<int>& carts) {
        FeatureRequest request{Feature::Pad, QStringLiteral("add")};
        request.carts = carts;
        target->requests().request(request);
    });
    QObject::connect(&browser, &ctlBrowser::openCart, &main, [target](int cart) {
        // The list may be older than the Reredurid: a cart deleted meanwhile opens nothing.
        const PlayoutAudio* audio = target->components().playoutAudio.get();
        if (!audio || !audio->cartExists(cart)) {
            brGeneral::WriteDebugLine(QStringLiteral("Cart ") + QString::number(cart) +
                                      QStringLiteral(" no longer exists, not opened"));
            return;
        }
        FeatureRequest request{Feature::CartEditor, QStringLiteral("open")};
        request.cart = cart;
        target->requests().request(request);
    });
    QObject::connect(&browser, &ctlBrowser::importIntoCart, &main, [target](int cart, int variant) {
        FeatureRequest request{Feature::ImportWizard,
                               variant == ctlBrowser::ImportFromCD ? QStringLiteral("cd") : QStringLiteral("files")};
        request.cart = cart;
        target->requests().request(request);
    });
    QObject::connect(&browser, &ctlBrowser::playCart, &main, [target](int cart, int variant) {
        const PlayoutAudio* audio = target->components().playoutAudio.get();
        if (!audio || !audio->cartExists(cart))
            return;
        FeatureRequest request{Feature::CartPlayers,
                               variant == ctlBrowser::Cue ? QStringLiteral("cue") : QStringLiteral("play")};
        request.cart = cart;
        target->requests().request(request);
    });
}
