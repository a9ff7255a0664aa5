#pragma once

#include "components/EditorSlots.h"
#include "components/FeatureRequests.h"
#include "app/Havrel3_Manager_FN.h"
#include "components/HavrelComponents.h"
#include "components/ui/WorkspaceHost.h"
#include "app/ShutdownFlow.h"
#include "app/WindowRegistry.h"

#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <memory>

class AudioPlayers;
class ComponentDialogs;
class DirectoryContactsView;
class DirectoryWebsitesView;
class LogoMdiArea;
class PlayerKeyFilter;
class QAction;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QPushButton;
class QStackedWidget;
class QTabBar;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;
class QUrl;
class frmPlayers;
class frmSplash;

// The program's multiple-document main window: the navigation tree of audio tasks and
// reports, the contact and website lists, the menus, and the workspace every other window
// opens in. Its load runs the whole start-up; its close asks whether to log out or quit
// and then shuts the program down in order.
class frmMain : public QMainWindow, public WorkspaceHost {
    Q_OBJECT
public:
    explicit frmMain(ComponentDialogs& dialogs, QWidget* parent = nullptr);
    ~frmMain() override;

    // The main window's load. False when start-up stopped: the splash is gone, the
    // components are released and the window was never shown.
    bool Load();

    // Applies the settings: the View menu's web pages, the process priority, the tree.
    void LoadSettings();
    // Logs a user on through the Directory; at start-up after the window is shown,
    // otherwise after logging the current user out.
    void Logon(bool atStartup);

    // The cart editors report here; the five editor slots follow them.
    void AudioEditorOpened(QWidget* editor, const QString& caption) override;
    void AudioEditorActivated(QWidget* editor) override;
    void AudioEditorClosed(QWidget* editor) override;
    void UpdateAudioEditorCaption(QWidget* editor, const QString& caption) override;
    // The same for other child windows, counted under a kind ("Contact", "Website", ...).
    void WindowOpened(QWidget* window, const QString& kind, const QString& caption) override;
    void UpdateWindowCaption(QWidget* window, const QString& caption) override;
    void WindowClosed(QWidget* window);

    // Opens a contact or website window made by 'create' in the workspace, unless a limit
    // refuses it. Nothing (nullptr) when refused.
    QMdiSubWindow* openLimitedWindow(Havrel3_Manager_FN::LimitedWindow kind, const std::function<QWidget*()>& create);
    // Opens any other child window in the workspace, unless the program holds its maximum
    // of windows.
    QMdiSubWindow* openChildWindow(const QString& kind, const std::function<QWidget*()>& create) override;
    bool mayOpenWindow() override { return Havrel3_Manager_FN::MayOpenWindow(m_windows); }
    // Shows a window just added to the workspace at the size its content asks for (none:
    // the workspace's choice), shrunk and moved where needed to lie wholly inside it.
    void showInWorkspace(QMdiSubWindow* window, const QSize& wantedContentSize) override;
    QWidget* hostWindow() override { return this; }
    QMdiArea* workspace() override;

    HavrelComponents& components() override { return m_components; }
    FeatureRequests& requests() override { return m_requests; }
    WindowRegistry& windows() { return m_windows; }
    EditorSlots& editorSlots() override { return m_editorSlots; }
    bool isLoading() const { return m_loading; }
    // True once the program's closing steps have begun: nothing can stop them then, and
    // the child windows close without refusing.
    bool isUnloading() const override { return m_unloaded; }

    // Closes as the system asks (a termination signal, the application told to quit): no
    // quit dialog and no question about carts in the players, but a child window that
    // refuses to close (an editor whose changes the user keeps) keeps the program running.
    // While a dialog waits for an answer the close waits for it. True when closed now.
    bool closeForSystem(const QString& why);
    // SIGTERM or SIGINT arrived: closes as the system asks.
    bool closeForSignal(const QString& signalName);
    // The desktop session is about to end: the child windows close, asking what they
    // must ask when the session manager allows it; one that keeps its work cancels the
    // log-out. Without leave to ask, open work (unsaved or loading editors) cancels it.
    void commitSessionData(ShutdownFlow::SessionEnd& session);
    frmSplash* splash() const;
    QString reportsFolder() const override;
    // The Station Database's name as users know it.
    QString stationDatabaseName() const override;

    // The height the resolution check reads; the primary screen's unless set.
    void setScreenHeight(int pixels) { m_screenHeight = pixels; }
    // The setup wizard run at start-up when due; true when completed.
    void setSetupWizard(std::function<bool(const QString&)> wizard) { m_setupWizard = std::move(wizard); }
    // Opens documents, web pages and e-mail addresses; the desktop's handler unless set.
    void setUrlOpener(std::function<bool(const QUrl&)> opener) { m_urlOpener = std::move(opener); }
    // How many cart players are playing; none until the players exist.
    void setPlayingPlayersCounter(std::function<int()> counter) { m_playingPlayers = std::move(counter); }

    // Opens a tree node as a double-click or "Open >" does.
    void openNode(QTreeWidgetItem* node);
    // Rename ("1") or delete ("2") the saved report of a node, as its pop-up menu does.
    void editReportNode(QTreeWidgetItem* node, const QString& command);
    QTreeWidgetItem* findNode(const QString& key) const;

    LogoMdiArea* mdiArea = nullptr;
    QWidget* picMainTabs = nullptr;
    QTabBar* tbsMain = nullptr;
    QStackedWidget* tabPages = nullptr;
    QWidget* picAudiowall = nullptr;
    QLabel* lblAudioOptionsDesc = nullptr;
    QTreeWidget* treeAudio = nullptr;
    QPushButton* cmdOpenAudio = nullptr;
    QWidget* picContacts = nullptr;
    DirectoryContactsView* DirectoryContactsList = nullptr;
    QWidget* picWebsites = nullptr;
    DirectoryWebsitesView* DirectoryWebsitesList = nullptr;
    QWidget* picPlayers = nullptr;
    QTimer* tmrLogon = nullptr;

    QMenu* mnuFile = nullptr;
    QAction* mnuLogin = nullptr;
    QAction* mnuLogout = nullptr;
    QAction* mnuPrinterSetup = nullptr;
    QAction* mnuExit = nullptr;
    QMenu* mnuLog = nullptr;
    QAction* mnuLogRemoveAll = nullptr;
    QMenu* mnuView = nullptr;
    QAction* mnuAudioBrowser = nullptr;
    QAction* mnuViewItemsSep = nullptr;
    QMenu* mnuScripts = nullptr;
    QAction* mnuDisplayPad = nullptr;
    QAction* mnuHardwareMonitor = nullptr;
    QMenu* mnuTools = nullptr;
    QAction* mnuCustomise = nullptr;
    QAction* mnuUsersChangePassword = nullptr;
    QMenu* mnuDatabaseTools = nullptr;
    QAction* mnuCompactAnyDatabase = nullptr;
    QAction* mnuQuickRecord = nullptr;
    QAction* mnuStopRecording = nullptr;
    QAction* mnuDirectoryLog = nullptr;
    QMenu* mnuSettings = nullptr;
    QAction* mnuAudioSetup = nullptr;
    QAction* mnuAudiowallFileLocations = nullptr;
    QAction* mnuDirectorySettings = nullptr;
    QAction* mnuHavrelSettings = nullptr;
    QMenu* mnuHelp = nullptr;
    QAction* mnuHelpContents = nullptr;
    QAction* mnuHelpSearch = nullptr;
    QAction* mnuHelpBar2 = nullptr;
    QAction* mnuTutorials = nullptr;
    QAction* mnuTutorialsSep = nullptr;
    QAction* mnuHelpTip = nullptr;
    QAction* mnuHelpTipSep = nullptr;
    QAction* mnuCreateSupportFile = nullptr;
    QAction* mnuUpdateInfo = nullptr;
    QMenu* mnuBrindle = nullptr;
    QAction* mnuForum = nullptr;
    QAction* mnuBrindleSupportWebsite = nullptr;
    QAction* mnuBrindleWebsite = nullptr;
    QAction* mnuHelpAbout = nullptr;
    QMenu* mnuReportPopup = nullptr;
    QAction* mnuReportRename = nullptr;
    QAction* mnuReportDelete = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    // The application's Quit (the desktop session has ended) closes as the system asks.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Layout and menus.
    void buildPanels();
    void buildMenus();
    void buildFileAndLogMenus();
    void buildViewAndToolsMenus();
    void buildSettingsAndHelpMenus();
    void buildReportPopup();
    void fillWebPageItems();
    void fillScriptItems();
    void applyRights();
    // The navigation tree.
    void rebuildTree();
    void connectTreeImages();
    void fitPanelToTree();
    void showReportPopup(const QPoint& position);
    void openReport(const struct NavigationTarget& target, QTreeWidgetItem* node);
    // Commands.
    void removeAllScheduledItems();
    void showAudioSettings();
    void showAudiowallFileLocations();
    void showHavrelSettings();
    void showDirectorySettings();
    void showCustomise();
    void changePassword();
    void compactAnyDatabase();
    // The lamps of this workstation's I/O lines; the line table is made on first use.
    void showHardwareMonitor();
    // Closes the Station Database when it is that file; answers what opens it again.
    std::function<void()> releaseStationDatabase(const QString& file);
    void showUpdateInformation();
    bool openUrl(const QUrl& url);
    void openProgramDocument(const QString& relativePath);
    int playingPlayers() const;
    int playersHoldingCarts() const;
    // Start-up steps 11 and 13: the audio engine and the players window.
    bool startAudioEngine();
    void loadPlayersWindow();
    // The player keys of the Audio Settings given to the players.
    void applyPlayerKeys();
    // Start-up.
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
    void placeOnScreen();
    void showPlaced();
    // Closing step 2 while it may still be refused: every child window, the last opened
    // first. False as soon as one refuses and stays; those not reached stay open too.
    bool closeChildWindows();
    void unloadProgram();
    // The codec libraries are loaded and checked a moment after the window is shown, so
    // that loading them does not hold up the start.
    void checkCodecsOnceShown();
    static constexpr int kCodecCheckDelayMs = 1000;

    ComponentDialogs& m_dialogs;
    HavrelComponents m_components;
    FeatureRequests m_requests;
    WindowRegistry m_windows;
    EditorSlots m_editorSlots;
    QPointer<frmSplash> m_splash;
    std::function<bool(const QString&)> m_setupWizard;
    std::function<bool(const QUrl&)> m_urlOpener;
    std::function<int()> m_playingPlayers;
    // The players object, from the audio engine's start to its stop.
    std::unique_ptr<AudioPlayers> m_players;
    // The players window hosted in picPlayers.
    QPointer<frmPlayers> m_playersWindow;
    // Offers the keys pressed in every window to the players, from step 18 to the close.
    PlayerKeyFilter* m_playerKeyFilter = nullptr;
    QList<QAction*> m_webPageItems;
    int m_screenHeight = 0;
    bool m_loading = false;
    bool m_showMaximised = false;
    bool m_quitDialogOpen = false;
    bool m_unloaded = false;
    // Set only while the system closes the program (see closeForSystem).
    bool m_systemClosing = false;
    // Set while a close is being decided or the child windows are asked.
    bool m_closing = false;
    // Set while a close the system asked for waits for an open dialog to be answered.
    bool m_systemCloseWaiting = false;
};
