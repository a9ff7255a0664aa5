#include "editor/ui/VelvetEditWindows.h"

#include "core/DiagnosticLog.h"
#include "app/Havrel3_Manager_FN.h"
#include "core/Prompter.h"
#include "app/ui/LogoMdiArea.h"
#include "app/ui/frmMain.h"
#include "editor/ui/frmVelvetEdit.h"

#include <QMdiSubWindow>

namespace VelvetEditWindows {

void Register(frmMain& main)
{
    main.requests().setHandler(Feature::CartEditor, [&main](const FeatureRequest& request) {
        if (request.cart > 0)
            OpenCart(main, request.cart);
    });
}

frmVelvetEdit* OpenCart(frmMain& main, int cart)
{
    EditorSlots& slots = main.editorSlots();
    if (const int open = slots.find(cart)) {
        auto* editor = qobject_cast<frmVelvetEdit*>(slots.editor(open));
        if (!editor)
            return nullptr;
        main.AudioEditorActivated(editor);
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
    if (!Havrel3_Manager_FN::MayOpenWindow(main.windows()))
        return nullptr;
    slots.take(slot, QString::number(cart));
    auto* editor = new frmVelvetEdit(main);
    slots.attach(slot, editor);
    QMdiSubWindow* frame = main.mdiArea->addSubWindow(editor);
    frame->setAttribute(Qt::WA_DeleteOnClose);
    main.showInWorkspace(frame, editor->size());
    main.mdiArea->setActiveSubWindow(frame);
    if (editor->OpenHDItem(cart) == frmVelvetEdit::OpenResult::NotRead) {
        frame->close();
        slots.release(slot);
        return nullptr;
    }
    return editor;
}

bool AnyHoldsWork(frmMain& main)
{
    const EditorSlots& slots = main.editorSlots();
    for (int slot = 1; slot <= EditorSlots::Count; ++slot)
        if (const auto* editor = qobject_cast<const frmVelvetEdit*>(slots.editor(slot)); editor && editor->holdsWork())
            return true;
    return false;
}

}  // namespace VelvetEditWindows
