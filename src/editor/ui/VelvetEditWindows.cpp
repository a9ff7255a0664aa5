/*
 * Opens cart editors in the workspace host's window area, one per cart, tracked by the host's
 * numbered editor slots. Register sends cart editor requests to OpenCart, which reuses the editor
 * already holding the cart or claims a free slot, creates and shows a new editor and opens the
 * cart in it. AnyHoldsWork asks each slot's editor whether it holds work.
 */
#include "editor/ui/VelvetEditWindows.h"

#include "core/DiagnosticLog.h"
#include "core/Prompter.h"
#include "components/EditorSlots.h"
#include "components/FeatureRequests.h"
#include "components/ui/WorkspaceHost.h"
#include "editor/ui/frmVelvetEdit.h"

#include <QMdiArea>
#include <QMdiSubWindow>

namespace VelvetEditWindows {

void Register(WorkspaceHost& host)
{
    // The handler keeps a reference to host, so host must outlive its request handlers; carts of
    // zero or less are ignored.
    host.requests().setHandler(Feature::CartEditor, [&host](const FeatureRequest& request) {
        if (request.cart > 0)
            OpenCart(host, request.cart);
    });
}

frmVelvetEdit* OpenCart(WorkspaceHost& host, int cart)
{
    EditorSlots& slots = host.editorSlots();
    // A nonzero slot means the cart is already open there; slots count from 1, so 0 means not
    // found.
    if (const int open = slots.find(cart)) {
        auto* editor = qobject_cast<frmVelvetEdit*>(slots.editor(open));
        if (!editor)
            return nullptr;
        host.AudioEditorActivated(editor);
        // An editor cleared because the cart's audio would not open tries again.
        if (editor->session().cartNumberText().isEmpty())
            editor->OpenHDItem(cart);
        return editor;
    }
    const int slot = slots.firstFree();
    if (!slot) {
        prompter().message(QStringLiteral("You must close some Editors before you can edit another item"),
                           PromptButtons::Ok, PromptIcon::Exclamation);
        return nullptr;
    }
    if (!host.mayOpenWindow())
        return nullptr;
    // The slot is claimed and the editor attached before the cart opens, so the slot is held while
    // the editor loads.
    slots.take(slot, QString::number(cart));
    auto* editor = new frmVelvetEdit(host);
    slots.attach(slot, editor);
    QMdiSubWindow* frame = host.workspace()->addSubWindow(editor);
    frame->setAttribute(Qt::WA_DeleteOnClose);
    host.showInWorkspace(frame, editor->size());
    host.workspace()->setActiveSubWindow(frame);
    // Only audio that was not read closes the new window, deleted on close, and frees the slot;
    // other results keep the editor.
    if (editor->OpenHDItem(cart) == frmVelvetEdit::OpenResult::NotRead) {
        frame->close();
        slots.release(slot);
        return nullptr;
    }
    return editor;
}

bool AnyHoldsWork(WorkspaceHost& host)
{
    const EditorSlots& slots = host.editorSlots();
    for (int slot = 1; slot <= EditorSlots::Count; ++slot)
        if (const auto* editor = qobject_cast<const frmVelvetEdit*>(slots.editor(slot)); editor && editor->holdsWork())
            return true;
    return false;
}

}  // namespace VelvetEditWindows
