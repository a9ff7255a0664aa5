/*
 * Puts the pad window in the MDI workspace and registers the Pad feature handler, which shows the
 * pad and fills it from requests. The pad is loaded hidden in Load and held through a shared
 * QPointer, which drops to null when its frame is closed; the next request loads it again. Its
 * context looks carts up in PlayoutAudio and sends play and cart selection as feature requests.
 * Directory login signals and station cart changes keep its user and contents current.
 */
#include "players/ui/PadWindows.h"

#include "components/DirectoryInterface.h"
#include "components/FeatureRequests.h"
#include "components/HavrelComponents.h"
#include "components/PlayoutAudio.h"
#include "components/StationChanges.h"
#include "components/PlayoutInterface.h"
#include "components/ui/WorkspaceHost.h"
#include "players/ui/frmPad.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>

#include <memory>

namespace PadWindows {

namespace {

QString loggedOnUser(WorkspaceHost& host)
{
    // No directory or no logged-on user gives an empty login.
    const DirectoryInterface* directory = host.components().directory.get();
    return directory && directory->currentUser() ? directory->currentUser()->loginName : QString();
}

frmPad::Context padContext(WorkspaceHost& host)
{
    frmPad::Context context;
    // The lambdas capture the host by reference, so the host must outlive the pad.
    context.lookUp = [&host](int cart) -> std::optional<CartRecord> {
        const PlayoutAudio* audio = host.components().playoutAudio.get();
        // Without PlayoutAudio every lookup finds no record.
        return audio ? audio->cart(cart) : std::nullopt;
    };
    context.play = [&host](int cart) {
        FeatureRequest request{Feature::CartPlayers, QStringLiteral("play")};
        request.carts = {cart};
        host.requests().request(request);
    };
    context.askForCart = [&host](int cart, std::function<void(int)> answer) {
        FeatureRequest request{Feature::AudioBrowser, QStringLiteral("select")};
        request.cart = cart;
        request.answer = std::move(answer);
        if (!host.requests().request(request) && request.answer)
            request.answer(0);  // nobody serves it: the pad does not wait for nothing
    };
    return context;
}

// The width grows by 160 per column plus 40; for example, 4 columns would give 680 by 320.
const QSize kPadSize(frmPad::kColumns * 160 + 40, 320);

// The pad loaded into the workspace, hidden until it is asked for; null when the program
// holds its maximum of windows.
frmPad* loadPad(WorkspaceHost& host)
{
    if (!host.mayOpenWindow())
        return nullptr;
    // addSubWindow puts the pad inside a new frame, and WA_DeleteOnClose deletes both when the
    // frame is closed, which nulls any QPointer to the pad.
    auto* made = new frmPad(padContext(host));
    QMdiSubWindow* frame = host.workspace()->addSubWindow(made);
    frame->setAttribute(Qt::WA_DeleteOnClose);
    frame->hide();
    host.WindowOpened(frame, QStringLiteral("Pad"), made->windowTitle());
    // The user is set now and then follows login and logout; the pad is the connections' context,
    // so they go when the pad does.
    made->setUser(loggedOnUser(host));
    if (DirectoryInterface* directory = host.components().directory.get()) {
        QObject::connect(directory, &DirectoryInterface::contactLoggedIn, made, [made](const QString& login) { made->setUser(login); });
        QObject::connect(directory, &DirectoryInterface::contactLoggedOut, made, [made] { made->setUser(QString()); });
    }
    if (PlayoutAudio* audio = host.components().playoutAudio.get()) {
        StationChanges& changes = audio->playout().changes();
        // Changed, added and deleted carts all lead to a full refresh.
        QObject::connect(&changes, &StationChanges::cartsChanged, made, &frmPad::refresh);
        QObject::connect(&changes, &StationChanges::cartsAdded, made, &frmPad::refresh);
        QObject::connect(&changes, &StationChanges::cartsDeleted, made, &frmPad::refresh);
    }
    return made;
}

// The pad shown, loaded first when it is not (closed since); null when it cannot be.
frmPad* padWindow(WorkspaceHost& host, QPointer<frmPad>& pad)
{
    // A closed pad is loaded again here; this still gives null when the program holds its maximum
    // of windows.
    if (!pad)
        pad = loadPad(host);
    auto* frame = pad ? qobject_cast<QMdiSubWindow*>(pad->parentWidget()) : nullptr;
    if (!frame)
        return nullptr;
    // Its size is given the first time it is shown, when the workspace has its own.
    if (!frame->property("placed").toBool()) {
        // The mark is kept on the frame, so a pad loaded again gets a new frame and is placed
        // again.
        frame->setProperty("placed", true);
        host.showInWorkspace(frame, kPadSize);
    }
    frame->show();
    frame->raise();
    host.workspace()->setActiveSubWindow(frame);
    return pad;
}

}  // namespace

void Load(WorkspaceHost& host)
{
    // A shared pointer lets every copy of the handler share one QPointer, so a pad loaded again is
    // seen by later requests.
    auto pad = std::make_shared<QPointer<frmPad>>(loadPad(host));
    host.requests().setHandler(Feature::Pad, [&host, pad](const FeatureRequest& request) {
        frmPad* window = padWindow(host, *pad);
        if (!window)
            return;
        // "add" appends the carts and "open" replaces them; any other action only shows the pad.
        if (request.action == QLatin1String("add"))
            window->append(request.carts);
        else if (request.action == QLatin1String("open"))
            window->replace(request.carts);
    });
}

}  // namespace PadWindows
