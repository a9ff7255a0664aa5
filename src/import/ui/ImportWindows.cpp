/*
 * Wires the import wizard into the workspace. Register installs a handler for the ImportWizard
 * feature request. The handler either brings the one open wizard forward, or checks the user's
 * add-carts right and opens a new wizard. openWizard builds the wizard's context from the host's
 * components. It creates a CartStore only when the Reredurid, playout audio and playout general
 * components exist and a station database is present, and it hands the store to
 * ImportWizardWindow, which owns it for the window's life. The wizard's finished signal closes its
 * workspace frame.
 */
#include "import/ui/ImportWindows.h"

#include "core/Prompter.h"
#include "components/CartStore.h"
#include "components/DirectoryInterface.h"
#include "components/FeatureRequests.h"
#include "components/HavrelComponents.h"
#include "components/PlayoutAudio.h"
#include "components/PlayoutGeneral.h"
#include "components/PlayoutInterface.h"
#include "components/RereduridInterface.h"
#include "components/ui/WorkspaceHost.h"
#include "import/ui/frmImportAudio.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>

#include <memory>

namespace ImportWindows {

namespace {

// The wizard with the cart store it imports through; the store lives as long as the window.
class ImportWizardWindow : public frmImportAudio {
public:
    // withStore takes the raw pointer before the base class is built, while the unique_ptr still
    // owns the store; m_store takes ownership only after the base constructor has run.
    ImportWizardWindow(std::unique_ptr<CartStore> store, Context context)
        : frmImportAudio(withStore(std::move(context), store.get())), m_store(std::move(store))
    {
    }

private:
    static Context withStore(Context context, CartStore* store)
    {
        context.store = store;
        return context;
    }
    // Null when openWizard found no station database; the base's context then holds a null store
    // too.
    std::unique_ptr<CartStore> m_store;
};

bool mayAddCarts(WorkspaceHost& host)
{
    // With no directory component, or nobody logged on, no right is checked and the wizard may
    // open.
    const DirectoryInterface* directory = host.components().directory.get();
    if (!directory || !directory->currentUser() || directory->currentUser()->has(RightAddCarts))
        return true;
    prompter().message(QStringLiteral("You do not have the correct permissions to add carts to the Reredurid - you will "
                                      "need to contact your System Administrator to have the correct permissions "
                                      "granted to you"),
                       PromptButtons::Ok, PromptIcon::Exclamation);
    // The handler in Register opens nothing when this returns false.
    return false;
}

frmImportAudio* openWizard(WorkspaceHost& host)
{
    HavrelComponents& c = host.components();
    frmImportAudio::Context context;
    std::unique_ptr<CartStore> store;
    // If any of these is missing, the context keeps a null store and general, and the wizard shows
    // its initialisation message and stays uninitialised.
    if (c.reredurid && c.playoutAudio && c.playoutGeneral && c.playoutAudio->playout().hasStationDatabase()) {
        store = std::make_unique<CartStore>(*c.reredurid, *c.playoutAudio);
        context.general = c.playoutGeneral.get();
    }
    // Set only when someone is logged on. Without it the wizard has no user cart range and no
    // per-user folder.
    if (c.directory && c.directory->currentUser())
        context.user = *c.directory->currentUser();
    // Select on the cart page asks for the audio browser. The handler in Register passes the cart
    // of a later ImportWizard request to the open wizard.
    context.selectCart = [&host] { host.requests().request(Feature::AudioBrowser); };
    frmImportAudio* wizard = nullptr;
    // The factory captures by reference and moves store and context into the new window, so wizard
    // is set only if the factory runs.
    QMdiSubWindow* frame = host.openChildWindow(QStringLiteral("ImportAudio"), [&] {
        wizard = new ImportWizardWindow(std::move(store), std::move(context));
        return wizard;
    });
    if (!frame)
        return nullptr;
    // Finish and Cancel end the dialog; its frame in the workspace goes with it.
    QObject::connect(wizard, &QDialog::finished, frame, &QMdiSubWindow::close);
    return wizard;
}

}  // namespace

void Register(WorkspaceHost& host)
{
    // Shared, so every copy of the handler sees the same pointer. The QPointer turns null once the
    // wizard object is destroyed, and a later request then opens a new wizard.
    auto open = std::make_shared<QPointer<frmImportAudio>>();
    host.requests().setHandler(Feature::ImportWizard, [&host, open](const FeatureRequest& request) {
        frmImportAudio* wizard = *open;
        if (wizard) {
            // One wizard at a time: it comes forward, and takes a cart chosen in the browser.
            if (auto* frame = qobject_cast<QMdiSubWindow*>(wizard->parentWidget())) {
                frame->show();
                host.workspace()->setActiveSubWindow(frame);
            }
            // setStartingCart ignores an invalid cart number, so a request without a usable cart
            // leaves the start field as it was.
            wizard->setStartingCart(request.cart);
            return;
        }
        if (!mayAddCarts(host))
            return;
        wizard = openWizard(host);
        if (!wizard)
            return;
        *open = wizard;
        wizard->setStartingCart(request.cart);
        // The action "cd" is mode 1, "files" is mode 2, and any other action, including an empty
        // one, is mode 0. For example, action files with path a.wav|b.wav lists both files on the
        // files page.
        const int mode = request.action == QLatin1String("cd") ? 1 : request.action == QLatin1String("files") ? 2 : 0;
        wizard->DisplayWizard(mode, request.path);
    });
}

}  // namespace ImportWindows
