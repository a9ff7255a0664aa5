#pragma once

#include "app/HavrelComponents.h"

#include <QMainWindow>
#include <QPointer>

#include <functional>

class ComponentDialogs;
class QAction;
class QMdiArea;
class QMenu;
class QTimer;
class frmSplash;

// The program's multiple-document main window. Its load runs the whole start-up; its
// close asks whether to log out or quit and then shuts the program down in order.
class frmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit frmMain(ComponentDialogs& dialogs, QWidget* parent = nullptr);
    ~frmMain() override;

    // The main window's load. False when start-up stopped: the splash is gone, the
    // components are released and the window was never shown.
    bool Load();

    // Rebuilds what depends on the settings.
    void LoadSettings();
    // Logs a user on through the Directory; at start-up after the window is shown,
    // otherwise after logging the current user out.
    void Logon(bool atStartup);

    HavrelComponents& components() { return m_components; }
    bool isLoading() const { return m_loading; }
    frmSplash* splash() const;

    // The height the resolution check reads; the primary screen's unless set.
    void setScreenHeight(int pixels) { m_screenHeight = pixels; }
    // The setup wizard run at start-up when due; true when completed.
    void setSetupWizard(std::function<bool(const QString&)> wizard) { m_setupWizard = std::move(wizard); }

    QMdiArea* mdiArea = nullptr;
    QTimer* tmrLogon = nullptr;
    QMenu* mnuFile = nullptr;
    QAction* mnuLogin = nullptr;
    QAction* mnuLogout = nullptr;
    QAction* mnuExit = nullptr;
    QMenu* mnuHelp = nullptr;
    QAction* mnuHelpContents = nullptr;
    QAction* mnuHelpSearch = nullptr;
    QAction* mnuHelpBar2 = nullptr;
    QAction* mnuTutorials = nullptr;
    QAction* mnuTutorialsSep = nullptr;
    QAction* mnuHelpTip = nullptr;
    QAction* mnuHelpTipSep = nullptr;
    QMenu* mnuReportPopup = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildMenus();
    bool checkMachine();
    void showSplash();
    void setSplashCaption(const QString& text);
    void setSplashIcon(int index, const QString& key, const QString& description);
    void unloadSplash();
    void hideMissingHelp();
    void connectDirectory();
    void onLogonTimer();
    void onLoggedIn(const QString& loginName, const QString& fullName);
    void onLoggedOut();
    int screenHeight() const;
    void unloadProgram();

    ComponentDialogs& m_dialogs;
    HavrelComponents m_components;
    QPointer<frmSplash> m_splash;
    std::function<bool(const QString&)> m_setupWizard;
    int m_screenHeight = 0;
    bool m_loading = false;
    bool m_quitDialogOpen = false;
    bool m_unloaded = false;
    bool m_systemClosing = false;
};
