// The main window's child windows: the cart editors' slots, the other windows' registration
// and the limits on how many may be open.
#include "app/ui/frmMain.h"

#include "core/DiagnosticLog.h"
#include "app/ui/LogoMdiArea.h"

#include <QMdiSubWindow>

namespace {
const QString kEditorKind = QStringLiteral("VelvetEdit");
}

void frmMain::AudioEditorOpened(QWidget* editor, const QString& caption)
{
    m_windows.opened(editor, kEditorKind, caption);
}

void frmMain::AudioEditorActivated(QWidget* editor)
{
    // The editor comes to the front of the workspace, restored when minimised.
    QWidget* frame = editor && editor->parentWidget() ? editor->parentWidget() : editor;
    auto* window = qobject_cast<QMdiSubWindow*>(frame);
    if (!window)
        return;
    if (window->isMinimized())
        window->showNormal();
    mdiArea->setActiveSubWindow(window);
    window->raise();
}

void frmMain::AudioEditorClosed(QWidget* editor)
{
    m_editorSlots.release(editor);
    m_windows.closed(editor);
}

void frmMain::UpdateAudioEditorCaption(QWidget* editor, const QString& caption)
{
    m_windows.captionChanged(editor, caption);
}

void frmMain::WindowOpened(QWidget* window, const QString& kind, const QString& caption)
{
    m_windows.opened(window, kind, caption);
}

void frmMain::UpdateWindowCaption(QWidget* window, const QString& caption) { m_windows.captionChanged(window, caption); }

void frmMain::WindowClosed(QWidget* window) { m_windows.closed(window); }

QMdiSubWindow* frmMain::openLimitedWindow(Havrel3_Manager_FN::LimitedWindow kind, const std::function<QWidget*()>& create)
{
    if (!Havrel3_Manager_FN::MayOpenLimitedWindow(m_windows, kind))
        return nullptr;
    return openChildWindow(Havrel3_Manager_FN::KindOf(kind), create);
}

QMdiSubWindow* frmMain::openChildWindow(const QString& kind, const std::function<QWidget*()>& create)
{
    if (!Havrel3_Manager_FN::MayOpenWindow(m_windows))
        return nullptr;
    QWidget* content = create();
    if (!content)
        return nullptr;
    // The size the window asked for, as far as the workspace holds it.
    const QSize wanted = content->testAttribute(Qt::WA_Resized) ? content->size() : QSize();
    QMdiSubWindow* window = mdiArea->addSubWindow(content);
    window->setAttribute(Qt::WA_DeleteOnClose);
    // Closing deletes the window, which takes it off the list.
    m_windows.opened(window, kind, content->windowTitle());
    brGeneral::WriteDebugLine(QStringLiteral("Opened ") + kind + QStringLiteral(" window ") + content->windowTitle());
    showInWorkspace(window, wanted);
    window->raise();
    mdiArea->setActiveSubWindow(window);
    content->setFocus();
    return window;
}

void frmMain::showInWorkspace(QMdiSubWindow* window, const QSize& wantedContentSize)
{
    window->show();
    const QSize frame = window->size() - window->widget()->size();
    QSize size = wantedContentSize.isValid() ? wantedContentSize + frame : window->size();
    // Before the main window is on the screen the workspace has no size of its own yet.
    if (!mdiArea->isVisible()) {
        window->resize(size);
        return;
    }
    // Wholly inside the workspace: shrunk to it where it is larger, moved in from whichever
    // edge it crosses.
    const QSize workspace = mdiArea->viewport()->size();
    size = size.boundedTo(workspace);
    const QPoint at(qBound(0, window->x(), workspace.width() - size.width()),
                    qBound(0, window->y(), workspace.height() - size.height()));
    window->setGeometry(QRect(at, size));
}

QMdiArea* frmMain::workspace() { return mdiArea; }
