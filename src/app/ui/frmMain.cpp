/*
 * Main window of the program. The constructor builds the tabbed panel, the workspace and the
 * player area, sets the window's size limits and hooks application-wide events. Load then runs the
 * numbered start-up steps behind a splash window and ends by starting a deferred logon. Log-on and
 * log-out signals from the directory show or hide the tabs and refresh the contact and website
 * lists. Every way of ending (the user's close, a signal, an application quit, the desktop session
 * ending) leads to closeEvent or commitSessionData, which ask the child windows to close newest
 * first. unloadProgram then tears everything down once, guarded by m_unloaded.
 */
#include "app/ui/frmMain.h"
#include "app/ui/PlaysWaitingLabel.h"

#include "app/DeferredCodecCheck.h"
#include "core/DiagnosticLog.h"
#include "core/ErrorReport.h"
#include "app/Havrel3_Common_FN.h"
#include "app/MainWindowPlacement.h"
#include "core/Prompter.h"
#include "app/ShutdownFlow.h"
#include "app/UpdateInformation.h"
#include "app/ui/LogoMdiArea.h"
#include "app/ui/PlayerKeyFilter.h"
#include "app/ui/WindowSizeLimiter.h"
#include "app/ui/frmQuit.h"
#include "app/ui/frmSplash.h"
#include "components/DirectoryChanges.h"
#include "components/DirectoryInterface.h"
#include "components/FileUtility.h"
#include "components/GeneralLibrary.h"
#include "components/RereduridInterface.h"
#include "components/SystemCheck.h"
#include "components/ui/DirectoryViews.h"
#include "reports/Report_FN.h"
#include "editor/ui/VelvetEditWindows.h"
#include "import/ui/ImportWindows.h"
#include "players/Havrel3_AudioPlayer_FN.h"
#include "players/ui/frmPlayers.h"
#include "reports/ui/CartReportWindows.h"
#include "reports/ui/CopyrightReportWindows.h"
#include "players/ui/PadWindows.h"
#include "players/ui/RecorderWindows.h"
#include "reports/ui/PlayLogsReportWindows.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QHideEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScreen>
#include <QSessionManager>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabBar>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

using namespace brGeneral;

namespace {
// Relative to the program folder. hideMissingHelp hides the help menu items when this file is
// missing or empty.
const QString kHelpFile = QStringLiteral("help/index.html");
// How often a close the system asked for looks again whether a dialog is still open.
constexpr int kDialogAnswerCheckMs = 250;

// The desktop's session manager as the closing steps use it.
class QtSessionEnd final : public ShutdownFlow::SessionEnd {
public:
    // Holds only a reference to the manager, so an instance lives just for the one
    // commitDataRequest call that creates it.
    explicit QtSessionEnd(QSessionManager& manager) : m_manager(manager) {}
    bool allowsInteraction() override { return m_manager.allowsInteraction(); }
    void release() override { m_manager.release(); }
    void cancel() override { m_manager.cancel(); }

private:
    QSessionManager& m_manager;
};
}  // namespace

frmMain::frmMain(ComponentDialogs& dialogs, QWidget* parent) : QMainWindow(parent), m_dialogs(dialogs)
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Havrel Manager"));
    // The panels come before the size limiter and the menus, since those later steps work on
    // widgets made here.
    buildPanels();
    resize(1024, 720);  // until Load places it on the screen
    // Twips: 800 x 633 to 6000 x 6000 pixels, the minimum never more than the screen holds
    // (start-up accepts a screen 600 pixels high).
    const QSize screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableSize() : QSize();
    const auto twips = [](int pixels) { return pixels * WindowSizeLimiter::kTwipsPerPixel; };
    auto* sizeLimiter = new WindowSizeLimiter(this);
    // Worked through for a 1024 x 600 available area: twips(1024) is 15360 and twips(600) is 9000.
    // The minimum is then min(12000, 15360) = 12000 by min(9500, 9000) = 9000 twips, which is 800
    // x 600 pixels.
    sizeLimiter->setMinWidth(screen.isValid() ? qMin(12000, twips(screen.width())) : 12000);
    sizeLimiter->setMinHeight(screen.isValid() ? qMin(9500, twips(screen.height())) : 9500);
    sizeLimiter->setMaxWidth(90000);
    sizeLimiter->setMaxHeight(90000);
    sizeLimiter->setCorrectAfterSize(true);
    sizeLimiter->setActive(true);
    // Attach comes last. Before it, each setter's applyHints returns early for lack of a window,
    // so the hints reach the window system once, with every limit set.
    sizeLimiter->Attach(this);

    // The timer is a zero-interval single shot, so the logon runs from the event loop after the
    // current work returns. Its tag tells onLogonTimer whether this is the start-up logon ("1") or
    // a logout-and-logon ("0").
    tmrLogon = new QTimer(this);
    tmrLogon->setObjectName(QStringLiteral("tmrLogon"));
    tmrLogon->setSingleShot(true);
    tmrLogon->setInterval(0);
    tmrLogon->setProperty("tag", QStringLiteral("0"));
    connect(tmrLogon, &QTimer::timeout, this, &frmMain::onLogonTimer);

    m_urlOpener = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    // The reporter's text stays in the status bar for 8000 ms.
    m_requests.setUnavailableReporter([this](const QString& text) { statusBar()->showMessage(text, 8000); });
    // Before the desktop session ends the child windows close (their questions may cancel
    // the log-out); when it ends the application is told to quit (eventFilter).
    connect(
        qApp, &QGuiApplication::commitDataRequest, this,
        [this](QSessionManager& manager) {
            // The connection is direct, so this runs inside the signal while the session manager
            // reference it receives is still valid.
            QtSessionEnd session(manager);
            commitSessionData(session);
        },
        Qt::DirectConnection);
    // Sees every application event, so eventFilter can catch QEvent::Quit before the application
    // acts on it.
    qApp->installEventFilter(this);
    buildMenus();
}

void frmMain::buildPanels()
{
    // Left: the tabbed panel; right: the workspace over the cart players.
    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(QStringLiteral("splitMain"));
    splitter->setChildrenCollapsible(false);

    picMainTabs = new QWidget(splitter);
    picMainTabs->setObjectName(QStringLiteral("picMainTabs"));
    auto* tabsLayout = new QVBoxLayout(picMainTabs);
    tabsLayout->setContentsMargins(4, 4, 0, 4);
    tabsLayout->setSpacing(0);
    tbsMain = new QTabBar(picMainTabs);
    tbsMain->setObjectName(QStringLiteral("tbsMain"));
    tbsMain->setExpanding(false);
    tbsMain->setDrawBase(false);
    for (const QString& caption : {QStringLiteral("Audio"), QStringLiteral("Contacts / Users"), QStringLiteral("Websites")})
        tbsMain->addTab(caption);
    tabPages = new QStackedWidget(picMainTabs);
    tabPages->setObjectName(QStringLiteral("tabPages"));
    tabPages->setFrameShape(QFrame::StyledPanel);
    tabsLayout->addWidget(tbsMain);
    tabsLayout->addWidget(tabPages, 1);
    // Tab index and page index match only because the pages are added below in the same order as
    // the tabs: Audio, Contacts / Users, Websites.
    connect(tbsMain, &QTabBar::currentChanged, tabPages, &QStackedWidget::setCurrentIndex);

    picAudiowall = new QWidget(tabPages);
    picAudiowall->setObjectName(QStringLiteral("picAudiowall"));
    auto* audioLayout = new QVBoxLayout(picAudiowall);
    lblAudioOptionsDesc = new QLabel(QStringLiteral("Audio Options:"), picAudiowall);
    lblAudioOptionsDesc->setObjectName(QStringLiteral("lblAudioOptionsDesc"));
    treeAudio = new QTreeWidget(picAudiowall);
    treeAudio->setObjectName(QStringLiteral("treeAudio"));
    treeAudio->setHeaderHidden(true);
    treeAudio->setIconSize(QSize(16, 16));
    // Report names are read whole: the tree scrolls sideways rather than cutting them.
    treeAudio->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    treeAudio->header()->setStretchLastSection(false);
    treeAudio->setContextMenuPolicy(Qt::CustomContextMenu);
    cmdOpenAudio = new QPushButton(QStringLiteral("Open >"), picAudiowall);
    cmdOpenAudio->setObjectName(QStringLiteral("cmdOpenAudio"));
    audioLayout->addWidget(lblAudioOptionsDesc);
    audioLayout->addWidget(treeAudio, 1);
    audioLayout->addWidget(cmdOpenAudio, 0, Qt::AlignRight);
    connect(treeAudio, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item, int) { openNode(item); });
    // Double-clicking an item and pressing Open go through the same openNode. With nothing
    // current, openNode receives null.
    connect(cmdOpenAudio, &QPushButton::clicked, this, [this] { openNode(treeAudio->currentItem()); });
    connect(treeAudio, &QWidget::customContextMenuRequested, this, &frmMain::showReportPopup);
    connectTreeImages();

    picContacts = new QWidget(tabPages);
    picContacts->setObjectName(QStringLiteral("picContacts"));
    auto* contactsLayout = new QVBoxLayout(picContacts);
    DirectoryContactsList = new DirectoryContactsView(picContacts);
    contactsLayout->addWidget(DirectoryContactsList);
    connect(DirectoryContactsList, &DirectoryContactsView::contactOpened, this,
            [this](int id) {
                FeatureRequest request(Feature::ContactWindow);
                request.id = id;
                // Opening a contact is not done here; it becomes a ContactWindow request carrying
                // the contact's id.
                m_requests.request(request);
            });
    connect(DirectoryContactsList, &DirectoryContactsView::emailAddressClicked, this,
            [this](const QString& address) { openUrl(QUrl(QStringLiteral("mailto:") + address)); });

    picWebsites = new QWidget(tabPages);
    picWebsites->setObjectName(QStringLiteral("picWebsites"));
    auto* websitesLayout = new QVBoxLayout(picWebsites);
    DirectoryWebsitesList = new DirectoryWebsitesView(picWebsites);
    websitesLayout->addWidget(DirectoryWebsitesList);
    connect(DirectoryWebsitesList, &DirectoryWebsitesView::websiteOpened, this, [this](int id, const QString& address) {
        FeatureRequest request(Feature::WebsiteWindow);
        request.id = id;
        // A website request carries both the id and the address.
        request.path = address;
        m_requests.request(request);
    });

    tabPages->addWidget(picAudiowall);
    tabPages->addWidget(picContacts);
    tabPages->addWidget(picWebsites);
    picMainTabs->setVisible(false);  // until a user logs on

    auto* right = new QSplitter(Qt::Vertical, splitter);
    right->setObjectName(QStringLiteral("splitWorkspace"));
    right->setChildrenCollapsible(false);
    mdiArea = new LogoMdiArea(right);
    mdiArea->setObjectName(QStringLiteral("mdiArea"));
    picPlayers = new QWidget(right);
    picPlayers->setObjectName(QStringLiteral("picPlayers"));
    picPlayers->setVisible(false);  // until the cart players are hosted here
    // Only the workspace takes extra height; the players area keeps its own size.
    right->setStretchFactor(0, 1);

    splitter->setStretchFactor(1, 1);
    // The tabs start 330 pixels wide. Any later width change goes to the workspace side, the one
    // with stretch factor 1.
    splitter->setSizes({330, 690});
    setCentralWidget(splitter);
    statusBar()->setObjectName(QStringLiteral("statusBar"));
}

frmMain::~frmMain()
{
    Report_FN::setReportBranchesChanged({});
    // unloadProgram returns at once if a close has already run it, so destroying the window after
    // a normal close repeats nothing.
    unloadProgram();
}

void frmMain::checkCodecsOnceShown()
{
    auto* check = new DeferredCodecCheck(this);
    connect(check, &DeferredCodecCheck::codecsMissing, this, [](const QString& missing) {
        prompter().message(SystemCheck::missingCodecsMessage(missing), PromptButtons::Ok, PromptIcon::Exclamation);
    });
    // The check starts only after kCodecCheckDelayMs. Its one result handled here is a warning
    // that names what is missing.
    check->start(kCodecCheckDelayMs);
}

frmSplash* frmMain::splash() const { return m_splash.data(); }

bool frmMain::Load()
{
    // Any std::exception from the steps is reported through ErrorText and unwinds like a failed
    // step: splash closed, program unloaded, false returned.
    try {
        // 1-2: loading, the program registered with the general library, the diagnostic level.
        m_loading = true;
        GeneralLibrary& library = GeneralLibrary::instance();
        if (library.programName().isEmpty())
            library.setProgramName(QStringLiteral("havrel-manager"));
        SetupDebugLevel();

        // Nothing beyond the diagnostic level exists yet, and the splash is not yet open, so
        // unloadProgram alone is enough.
        if (!checkMachine()) {
            unloadProgram();
            return false;
        }
        mnuReportPopup->menuAction()->setVisible(false);  // 6
        // /NOLOGO anywhere in the command line, in any letter case, hides the workspace logo.
        mdiArea->setLogoShown(!library.commandLine().toUpper().contains(QStringLiteral("/NOLOGO")));

        showSplash();  // 7
        setSplashCaption(QStringLiteral("Loading Computer Settings"));  // 8
        StartupContext context;
        context.dialogs = &m_dialogs;
        context.programFolder = QCoreApplication::applicationDirPath();
        context.screenHeight = screenHeight();
        // The start-up steps report their progress on the splash through this callback.
        context.caption = [this](const QString& text) { setSplashCaption(text); };
        context.displaySetupWizard = m_setupWizard;
        if (!Havrel3_Common_FN::InitialiseHavrel(m_components, context, Havrel3_Common_FN::kProgramKey, true)) {
            unloadSplash();
            unloadProgram();
            return false;
        }
        connectDirectory();  // 9
        m_components.watchChanges();
        // The waiting-plays label is added only when initialisation made a play queue.
        if (m_components.playQueue)
            statusBar()->addPermanentWidget(new PlaysWaitingLabel(*m_components.playQueue, statusBar()));

        setSplashCaption(QStringLiteral("Positioning Main Window"));  // 10
        placeOnScreen();
        // Lights the first of the three splash pictures, using its "on" key.
        setSplashIcon(1, QStringLiteral("localon"), QStringLiteral("Local Settings"));
        setSplashCaption(QStringLiteral("Loading Audio Engine"));  // 11
        // Without an audio engine the program stops loading. The splash is already open here, so
        // it is closed as well.
        if (!startAudioEngine()) {
            unloadSplash();
            unloadProgram();
            return false;
        }
        setSplashCaption(QStringLiteral("Loading Contacts/Websites"));  // 12
        setSplashCaption(QStringLiteral("Loading Audio Players"));  // 13
        // Runs before the report, editor, import, recorder and pad windows are registered with
        // this window.
        loadPlayersWindow();
        RegisterCartReportWindows(*this);  // 14
        RegisterCopyrightReportWindows(*this);
        RegisterPlayLogsReportWindows(*this);
        setSplashCaption(QStringLiteral("Loading VelvetEditors"));  // 15
        VelvetEditWindows::Register(*this);
        ImportWindows::Register(*this);
        setSplashCaption(QStringLiteral("Loading Pad"));  // 16
        RecorderWindows::Register(*this);
        PadWindows::Load(*this);

        setSplashIcon(2, QStringLiteral("playouton"), QStringLiteral("Audio Systems"));  // 17
        // Loading ends before the window is shown, so any hide from then on can save the
        // placement.
        m_loading = false;
        setSplashIcon(3, QStringLiteral("securityon"), QStringLiteral("User Security"));

        WriteDebugLine(QStringLiteral("Sub Class main window"));  // 18
        // The filter asks for the players on every use through the lambda. Because m_playersWindow
        // is a guarded pointer, that gives null once the players window is deleted.
        m_playerKeyFilter = new PlayerKeyFilter(
            m_components, [this] { return m_playersWindow ? &m_playersWindow->players() : nullptr; }, this);
        qApp->installEventFilter(m_playerKeyFilter);
        unloadSplash();  // 19
        hideMissingHelp();  // 20

        // Shown only after the splash has closed, and before the codec check, whose delay is
        // counted from here.
        showPlaced();  // 21
        checkCodecsOnceShown();
        LoadSettings();
        if (UpdateInformation::IsDue(QCoreApplication::applicationDirPath(), Havrel3_Common_FN::kProgramKey))  // 22
            showUpdateInformation();

        // Tag "1" makes the first logon try the system user before prompting.
        tmrLogon->setProperty("tag", QStringLiteral("1"));  // 23
        tmrLogon->start();
        return true;
    } catch (const std::exception& e) {
        ErrorText(QStringLiteral("loading the main window"), QString::fromLocal8Bit(e.what()));
        unloadSplash();
        unloadProgram();
        return false;
    }
}

bool frmMain::startAudioEngine()
{
    // No audio settings from initialisation means no engine, and Load gives up.
    if (!m_components.audioSettings)
        return false;
    return Havrel3_AudioPlayer_FN::InitialiseAudio(m_players, *m_components.audioSettings,
                                                   GeneralLibrary::instance().startupOptions());
}

void frmMain::loadPlayersWindow()
{
    // The players are placed inside picPlayers, which is shown from now on and gets the key map.
    m_playersWindow = frmPlayers::Load(*this, *m_players, picPlayers);
    picPlayers->setVisible(true);
    applyPlayerKeys();
}

void frmMain::applyPlayerKeys()
{
    // Nothing happens unless both the players window and the audio settings exist.
    if (m_playersWindow && m_components.audioSettings)
        m_playersWindow->players().setKeyMap(Havrel3_Manager_FN::LoadPlayerKeys(*m_components.audioSettings));
}

bool frmMain::checkMachine()
{
    GeneralLibrary& library = GeneralLibrary::instance();
    // /NOPREVCHECK, in any letter case, skips the already-running question but still takes the
    // instance lock if it is free.
    if (!library.commandLine().toUpper().contains(QStringLiteral("/NOPREVCHECK"))) {
        WriteDebugLine(QStringLiteral("Check if already running"));
        if (library.isAnotherInstanceRunning()) {
            prompter().message(QStringLiteral("Havrel is already running for you on this computer."), PromptButtons::Ok,
                               PromptIcon::Exclamation);
            return false;
        }
    } else {
        library.holdInstanceLockIfFree();
    }
    WriteDebugLine(QStringLiteral("Checking Operating System"));
    if (!SystemCheck::platformUsable(true))
        return false;
    WriteDebugLine(QStringLiteral("Check for Audio Codecs"));  // made once the main window is up
    WriteDebugLine(QStringLiteral("Check for Database Driver"));
    return SystemCheck::databaseDriverPresent(true);
}

void frmMain::showSplash()
{
    WriteDebugLine(QStringLiteral("Loading Splash screen"));
    m_splash = new frmSplash;
    // Deleted on close, so unloadSplash's close also frees it, and the guarded m_splash becomes
    // null.
    m_splash->setAttribute(Qt::WA_DeleteOnClose);
    m_splash->setCurrentAction(QStringLiteral("Starting Havrel"));
    m_splash->show();
    m_splash->setNumberIcons(3);
    m_splash->SetIconInfo(1, QStringLiteral("local"), QStringLiteral("Local Settings"));
    m_splash->SetIconInfo(2, QStringLiteral("playout"), QStringLiteral("Audio Systems"));
    m_splash->SetIconInfo(3, QStringLiteral("security"), QStringLiteral("User Security"));
    m_splash->setLastIconChangedIndex(0);
    // The screen's available centre minus the splash's own centre puts the middle of the splash at
    // the middle of that area.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        m_splash->move(screen->availableGeometry().center() - m_splash->rect().center());
    // One pass of the event loop so the splash paints before the long start-up steps block it.
    QCoreApplication::processEvents();
}

void frmMain::setSplashCaption(const QString& text)
{
    if (!m_splash)
        return;
    m_splash->setCurrentAction(text);
    // User input is held back so clicks and keys made during start-up are not handled until
    // loading returns to the event loop.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void frmMain::setSplashIcon(int index, const QString& key, const QString& description)
{
    if (m_splash)
        m_splash->SetIconInfo(index, key, description);
}

void frmMain::unloadSplash()
{
    if (m_splash)
        m_splash->close();
    // Reset even when the splash had already closed itself.
    m_splash = nullptr;
}

void frmMain::hideMissingHelp()
{
    const QString folder = QCoreApplication::applicationDirPath() + '/';
    // A length of zero or less counts as missing, so an empty file hides its menu items too.
    const auto missing = [&folder](const QString& name) { return FileUtility::fileLength(folder + name) <= 0; };
    WriteDebugLine(QStringLiteral("Check for help file"));
    if (missing(kHelpFile)) {
        mnuHelpContents->setVisible(false);
        mnuHelpSearch->setVisible(false);
        mnuHelpBar2->setVisible(false);
    }
    WriteDebugLine(QStringLiteral("Check for Tip of the Day"));
    if (missing(QStringLiteral("tipofday.txt"))) {
        mnuHelpTip->setVisible(false);
        mnuHelpTipSep->setVisible(false);
    }
    WriteDebugLine(QStringLiteral("Check for Tutorials"));
    if (missing(QStringLiteral("tutorials/index.htm"))) {
        mnuTutorials->setVisible(false);
        mnuTutorialsSep->setVisible(false);
    }
}

void frmMain::connectDirectory()
{
    DirectoryInterface* directory = m_components.directory.get();
    connect(directory, &DirectoryInterface::contactLoggedIn, this, &frmMain::onLoggedIn);
    connect(directory, &DirectoryInterface::contactLoggedOut, this, &frmMain::onLoggedOut);
    // Contacts and websites changed here or at another workstation show in the lists at once.
    connect(&directory->changes(), &DirectoryChanges::directoryChanged, this, [this](const QString& what) {
        const DirectoryInterface* directory = m_components.directory.get();
        // Ignored while no user is logged on, since the lists were emptied at log-out.
        if (!directory || !directory->currentUser())
            return;
        if (what == DirectoryChanges::contacts())
            DirectoryContactsList->refresh(directory);
        else if (what == DirectoryChanges::websites())
            DirectoryWebsitesList->refresh(directory);
    });
}

void frmMain::onLogonTimer()
{
    tmrLogon->stop();
    bool numeric = false;
    // Tag "1" gives Logon(true); "0", or any tag that is not a number, gives Logon(false). The tag
    // goes back to "0" first, so a later start that does not set it logs the user out and on
    // again.
    const int tag = tmrLogon->property("tag").toString().toInt(&numeric);
    tmrLogon->setProperty("tag", QStringLiteral("0"));
    Logon(numeric && tag != 0);
}

void frmMain::Logon(bool atStartup)
{
    DirectoryInterface* directory = m_components.directory.get();
    if (!directory)
        return;
    // At start-up the system user is tried first, and the logon prompt appears only if that fails.
    // Otherwise the current user is logged out before the prompt.
    if (!atStartup)
        directory->logUserOut();
    else if (directory->logonAsSystemUser())
        return;
    directory->logon();
}

void frmMain::onLoggedIn(const QString& loginName, const QString& fullName)
{
    picMainTabs->setVisible(true);
    // Uses the full name when known, else the login name.
    mnuLogin->setText("(Logged in as " + (fullName.isEmpty() ? loginName : fullName) + ")");
    DirectoryContactsList->refresh(m_components.directory.get());
    DirectoryWebsitesList->refresh(m_components.directory.get());
    // Runs after the lists are filled, so rights are worked out with the user already set.
    applyRights();
}

void frmMain::onLoggedOut()
{
    mnuLogin->setText(QStringLiteral("&Login"));
    // What needs a user closes with him: his contact and website windows and the lists.
    for (QObject* window : m_windows.windows()) {
        const QString kind = m_windows.kindOf(window);
        if (kind == Havrel3_Manager_FN::KindOf(Havrel3_Manager_FN::LimitedWindow::Contact) ||
            kind == Havrel3_Manager_FN::KindOf(Havrel3_Manager_FN::LimitedWindow::Website))
            if (auto* widget = qobject_cast<QWidget*>(window))
                widget->close();
    }
    // A null directory empties both lists.
    DirectoryContactsList->refresh(nullptr);
    DirectoryWebsitesList->refresh(nullptr);
    picMainTabs->setVisible(false);
    applyRights();
}

// Where the last start left it, or on the first start the whole of the screen's available
// area; always wholly on the screen.
void frmMain::placeOnScreen()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const std::optional<MainWindowPlacement> remembered = MainWindowPlacement::load(Havrel3_Common_FN::kProgramKey);
    setGeometry(MainWindowPlacement::onScreen(remembered, screen->availableGeometry()));
    // True only when a placement was remembered and it was maximised; showPlaced reads it.
    m_showMaximised = remembered && remembered->maximised;
}

void frmMain::showPlaced()
{
    if (m_showMaximised) {
        // A maximised window fills the screen, so the frame check below is not needed.
        showMaximized();
        return;
    }
    show();
    // The window system's frame is known once shown: the frame too must be on the screen.
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen || screen->availableGeometry().contains(frameGeometry()))
        return;
    const QRect available = screen->availableGeometry();
    // Frame margins, worked through: a frame 8 pixels wide at the sides and bottom and 31 at the
    // top gives QMargins(8, 31, 8, 8). The whole frame rectangle is moved onto the screen, then
    // shrunk by these margins to give the inner geometry.
    const QMargins frame(geometry().left() - frameGeometry().left(), geometry().top() - frameGeometry().top(),
                         frameGeometry().right() - geometry().right(), frameGeometry().bottom() - geometry().bottom());
    setGeometry(MainWindowPlacement::onScreen(MainWindowPlacement{frameGeometry(), false}, available) - frame);
}

void frmMain::hideEvent(QHideEvent* event)
{
    // Closed (not minimised): the next start opens where this one was left.
    if (!event->spontaneous() && !m_loading)
        MainWindowPlacement{normalGeometry(), isMaximized()}.save(Havrel3_Common_FN::kProgramKey);
    QMainWindow::hideEvent(event);
}

int frmMain::screenHeight() const
{
    // A positive m_screenHeight overrides the primary screen. With no screen at all the height is
    // 0.
    if (m_screenHeight > 0)
        return m_screenHeight;
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->size().height() : 0;
}

void frmMain::closeEvent(QCloseEvent* event)
{
    using namespace ShutdownFlow;
    // After unloadProgram every close is accepted without asking.
    if (m_unloaded) {
        event->accept();
        return;
    }
    // A close that arrives while the quit question is open, or while another close is being
    // decided, is refused, so the closing steps never run twice at once.
    if (m_quitDialogOpen || m_closing) {
        event->ignore();
        return;
    }
    // m_closing goes back to false whichever branch returns.
    const QScopedValueRollback<bool> closing(m_closing, true);
    // System when closeForSystem has set m_systemClosing, User for a close from the window system,
    // and ProgramCode for any other close.
    const CloseReason reason = m_systemClosing       ? CloseReason::System
                               : event->spontaneous() ? CloseReason::User
                                                      : CloseReason::ProgramCode;
    const bool loggedOn = m_components.directory && m_components.directory->currentUser().has_value();
    const auto askQuit = [this] {
        m_quitDialogOpen = true;
        // The flag is held around the question so a close arriving during it is ignored, as
        // checked above.
        const int answer = frmQuit::ask(this);
        m_quitDialogOpen = false;
        return answer;
    };
    switch (Decide(reason, m_loading, loggedOn, askQuit, playersHoldingCarts())) {
    case CloseDecision::KeepOpen:
        event->ignore();
        return;
    case CloseDecision::Logout:
        event->ignore();
        // Logout keeps the window open: tag "0" makes the timer log the user out and show the
        // logon again.
        tmrLogon->setProperty("tag", QStringLiteral("0"));
        tmrLogon->start();
        return;
    case CloseDecision::Close:
        // A child window that refuses to close (an editor whose changes the user keeps,
        // or one still loading) keeps the whole program.
        if (!closeChildWindows()) {
            WriteDebugLine(QStringLiteral("A window refused to close, so the program stays"));
            event->ignore();
            return;
        }
        event->accept();
        // Accepted before unloading, so the close goes through even though unloadProgram closes
        // the child windows again.
        unloadProgram();
        return;
    }
}

bool frmMain::closeForSystem(const QString& why)
{
    if (m_unloaded)
        return true;
    if (QApplication::activeModalWidget()) {
        // A dialog waiting for its answer may be using what the closing steps release
        // (the log-on dialog, the Directory): the program closes once it is answered.
        if (!m_systemCloseWaiting) {
            // Only one retry timer waits at a time. Each tick clears the flag and tries again,
            // setting a new timer every 250 ms while a dialog is still open.
            m_systemCloseWaiting = true;
            WriteDebugLine(why + QStringLiteral(", once the open dialog is answered"));
            QTimer::singleShot(kDialogAnswerCheckMs, this, [this, why] {
                m_systemCloseWaiting = false;
                closeForSystem(why);
            });
        }
        // False tells eventFilter to keep the program running for now.
        return false;
    }
    WriteDebugLine(why);
    // m_systemClosing is true only for the length of close(), so closeEvent sees
    // CloseReason::System.
    const QScopedValueRollback<bool> system(m_systemClosing, true);
    return close();
}

bool frmMain::closeForSignal(const QString& signalName)
{
    return closeForSystem(QStringLiteral("Closing because of ") + signalName);
}

void frmMain::commitSessionData(ShutdownFlow::SessionEnd& session)
{
    WriteDebugLine(QStringLiteral("The desktop session is ending"), dbmNormal, brIndent);
    bool agreed = true;
    if (m_closing) {
        agreed = false;  // a close of the program is asking its own questions
    } else if (!m_unloaded && session.allowsInteraction()) {
        const QScopedValueRollback<bool> closing(m_closing, true);
        agreed = closeChildWindows();
        // Ends this program's interaction with the session manager once the child windows have
        // been asked.
        session.release();
    } else if (!m_unloaded) {
        // Nobody may be asked now: open work keeps the session.
        agreed = !VelvetEditWindows::AnyHoldsWork(*this);
    }
    // Cancelling the session keeps both the desktop session and this program running.
    if (!agreed)
        session.cancel();
    WriteDebugLine(agreed ? QStringLiteral("Ready for the session to end")
                          : QStringLiteral("A window keeps its work, so the log-out is cancelled"),
                   dbmNormal, brOutdent);
}

bool frmMain::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == qApp && event->type() == QEvent::Quit && !m_unloaded &&
        !closeForSystem(QStringLiteral("The program was asked to quit"))) {
        event->ignore();
        // The Quit event is swallowed, so a refusal, or a wait for an open dialog, keeps the
        // application running.
        return true;  // a window kept its work: the program goes on
    }
    return QMainWindow::eventFilter(watched, event);
}

bool frmMain::closeChildWindows()
{
    const QList<QMdiSubWindow*> children = mdiArea->subWindowList(QMdiArea::CreationOrder);
    // Guarded pointers, so a window deleted while another closes is skipped rather than used.
    QList<QPointer<QMdiSubWindow>> lastFirst;
    for (auto it = children.crbegin(); it != children.crend(); ++it)
        lastFirst << *it;
    // Newest first. The first visible window that refuses stops the loop and leaves the older
    // windows unasked.
    for (const QPointer<QMdiSubWindow>& child : lastFirst) {
        if (!child || child->close())
            continue;
        // A window that only hides when closed (the audio browser) keeps nothing back.
        if (child->isHidden())
            continue;
        return false;
    }
    return true;
}

void frmMain::unloadProgram()
{
    if (m_unloaded)
        return;
    // Set first, so the destructor or a close arriving during unloading returns at once.
    m_unloaded = true;
    WriteDebugLine(QStringLiteral("Remove Sub classing"));
    // The filter is deleted before the windows close, so player keys stop being handled first.
    delete m_playerKeyFilter;  // leaves the application's filters with it
    m_playerKeyFilter = nullptr;
    tmrLogon->stop();
    // Every other window, the last opened first.
    const QList<QMdiSubWindow*> children = mdiArea->subWindowList(QMdiArea::CreationOrder);
    for (auto it = children.crbegin(); it != children.crend(); ++it)
        (*it)->close();
    unloadSplash();
    // The players go with their window (logging what played); then the engine stops.
    delete m_playersWindow.data();
    // The engine stops only after the players window has gone.
    Havrel3_AudioPlayer_FN::TerminateAudio(m_players);
    if (DirectoryInterface* directory = m_components.directory.get()) {
        directory->logUserOut();
        directory->closeHistory(QStringLiteral("havrelv3"));
        directory->close();
        // After this no directory signal reaches this window while its members are released.
        disconnect(directory, nullptr, this, nullptr);
    }
    // Released last, after the directory has logged out and closed.
    m_components.release();
}
