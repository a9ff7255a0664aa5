#pragma once

#include <QSize>
#include <QString>

#include <functional>

class EditorSlots;
class FeatureRequests;
class QMdiArea;
class QMdiSubWindow;
class QWidget;
struct HavrelComponents;

// What a feature's windows need of the main window that hosts them: the request handler
// to register with, the workspace their windows open in, the notices the main window keeps
// its window list and editor slots by, and what the run is working with. The main window
// implements it; features see only this, so they never depend on the main window itself.
class WorkspaceHost {
public:
    virtual ~WorkspaceHost() = default;

    // The main window: parent of the dialogs a feature shows, and the context of its
    // connections (they end with the main window).
    virtual QWidget* hostWindow() = 0;
    // The workspace child windows are added to.
    virtual QMdiArea* workspace() = 0;

    virtual FeatureRequests& requests() = 0;
    virtual EditorSlots& editorSlots() = 0;
    virtual HavrelComponents& components() = 0;
    virtual QString reportsFolder() const = 0;
    // The Station Database's name as users know it.
    virtual QString stationDatabaseName() const = 0;
    // True once the program's closing steps have begun.
    virtual bool isUnloading() const = 0;

    // False, after telling the user, when the program holds its maximum of windows.
    virtual bool mayOpenWindow() = 0;
    // Opens a child window made by 'create' in the workspace, unless the program holds its
    // maximum of windows. Nothing (nullptr) when refused.
    virtual QMdiSubWindow* openChildWindow(const QString& kind, const std::function<QWidget*()>& create) = 0;
    // Shows a window just added to the workspace at the size its content asks for.
    virtual void showInWorkspace(QMdiSubWindow* window, const QSize& wantedContentSize) = 0;

    // Child windows report here, counted under a kind ("AudioReport", ...).
    virtual void WindowOpened(QWidget* window, const QString& kind, const QString& caption) = 0;
    virtual void UpdateWindowCaption(QWidget* window, const QString& caption) = 0;
    // The cart editors report here; the editor slots follow them.
    virtual void AudioEditorOpened(QWidget* editor, const QString& caption) = 0;
    virtual void AudioEditorActivated(QWidget* editor) = 0;
    virtual void AudioEditorClosed(QWidget* editor) = 0;
    virtual void UpdateAudioEditorCaption(QWidget* editor, const QString& caption) = 0;
};
