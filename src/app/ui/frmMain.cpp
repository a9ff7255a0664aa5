#include "app/ui/frmMain.h"

#include "app/DiagnosticLog.h"
#include "app/ErrorReport.h"
#include "app/Havrel3_Common_FN.h"
#include "app/Prompter.h"
#include "app/ShutdownFlow.h"
#include "app/ui/WindowSizeLimiter.h"
#include "app/ui/frmQuit.h"
#include "app/ui/frmSplash.h"
#include "components/DirectoryInterface.h"
#include "components/FileUtility.h"
#include "components/GeneralLibrary.h"
#include "components/RereduridInterface.h"
#include "components/SystemCheck.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QScreen>
#include <QSessionManager>
#include <QTimer>

using namespace brGeneral;

namespace {
const QString kHelpFile = QStringLiteral("help/index.html");
}

frmMain::frmMain(ComponentDialogs& dialogs, QWidget* parent) : QMainWindow(parent), m_dialogs(dialogs)
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Havrel Manager"));
    mdiArea = new QMdiArea(this);
    mdiArea->setObjectName(QStringLiteral("mdiArea"));
    setCentralWidget(mdiArea);
    resize(1024, 720);
    auto* sizeLimiter = new WindowSizeLimiter(this);  // twips: 800 x 633 to 6000 x 6000 pixels
    sizeLimiter->setMinWidth(12000);
    sizeLimiter->setMinHeight(9500);
    sizeLimiter->setMaxWidth(90000);
    sizeLimiter->setMaxHeight(90000);
    sizeLimiter->setCorrectAfterSize(true);
    sizeLimiter->setActive(true);
    sizeLimiter->Attach(this);

    tmrLogon = new QTimer(this);
    tmrLogon->setObjectName(QStringLiteral("tmrLogon"));
    tmrLogon->setSingleShot(true);
    tmrLogon->setInterval(0);
    tmrLogon->setProperty("tag", QStringLiteral("0"));
    connect(tmrLogon, &QTimer::timeout, this, &frmMain::onLogonTimer);

    // A session that ends closes the program without questions.
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager&) { m_systemClosing = true; });
    buildMenus();
}

frmMain::~frmMain() { unloadProgram(); }

frmSplash* frmMain::splash() const { return m_splash.data(); }

void frmMain::buildMenus()
{
    const auto action = [this](QMenu* menu, const char* name, const QString& caption) {
        QAction* a = menu->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };
    const auto separator = [](QMenu* menu, const char* name) {
        QAction* a = menu->addSeparator();
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };
    mnuFile = menuBar()->addMenu(QStringLiteral("&File"));
    mnuFile->setObjectName(QStringLiteral("mnuFile"));
    mnuLogin = action(mnuFile, "mnuLogin", QStringLiteral("&Login"));
    mnuLogout = action(mnuFile, "mnuLogout", QStringLiteral("&Logout"));
    mnuLogout->setEnabled(false);
    mnuFile->addSeparator();
    mnuExit = action(mnuFile, "mnuExit", QStringLiteral("E&xit"));
    connect(mnuLogin, &QAction::triggered, this, [this] { Logon(false); });
    connect(mnuLogout, &QAction::triggered, this, [this] {
        if (m_components.directory)
            m_components.directory->logUserOut();
    });
    connect(mnuExit, &QAction::triggered, this, &QWidget::close);

    mnuHelp = menuBar()->addMenu(QStringLiteral("&Help"));
    mnuHelp->setObjectName(QStringLiteral("mnuHelp"));
    mnuHelpContents = action(mnuHelp, "mnuHelpContents", QStringLiteral("&Contents"));
    mnuHelpSearch = action(mnuHelp, "mnuHelpSearch", QStringLiteral("&Search For Help On..."));
    mnuHelpBar2 = separator(mnuHelp, "mnuHelpBar2");
    mnuTutorials = action(mnuHelp, "mnuTutorials", QStringLiteral("&Tutorials"));
    mnuTutorialsSep = separator(mnuHelp, "mnuTutorialsSep");
    mnuHelpTip = action(mnuHelp, "mnuHelpTip", QStringLiteral("T&ip of the Day"));
    mnuHelpTipSep = separator(mnuHelp, "mnuHelpTipSep");

    mnuReportPopup = menuBar()->addMenu(QStringLiteral("Report"));
    mnuReportPopup->setObjectName(QStringLiteral("mnuReportPopup"));
}

bool frmMain::Load()
{
    try {
        // 1-2: loading, the program registered with the general library, the diagnostic level.
        m_loading = true;
        GeneralLibrary& library = GeneralLibrary::instance();
        if (library.programName().isEmpty())
            library.setProgramName(QStringLiteral("havrel-manager"));
        SetupDebugLevel();

        if (!checkMachine()) {
            unloadProgram();
            return false;
        }
        mnuReportPopup->menuAction()->setVisible(false);  // 6

        showSplash();  // 7
        setSplashCaption(QStringLiteral("Loading Computer Settings"));  // 8
        StartupContext context;
        context.dialogs = &m_dialogs;
        context.programFolder = QCoreApplication::applicationDirPath();
        context.screenHeight = screenHeight();
        context.caption = [this](const QString& text) { setSplashCaption(text); };
        context.displaySetupWizard = m_setupWizard;
        if (!Havrel3_Common_FN::InitialiseHavrel(m_components, context, Havrel3_Common_FN::kProgramKey, true)) {
            unloadSplash();
            unloadProgram();
            return false;
        }
        connectDirectory();  // 9

        setSplashCaption(QStringLiteral("Positioning Main Window"));  // 10
        setSplashIcon(1, QStringLiteral("localon"), QStringLiteral("Local Settings"));
        setSplashCaption(QStringLiteral("Loading Audio Engine"));  // 11
        setSplashCaption(QStringLiteral("Loading Contacts/Websites"));  // 12
        setSplashCaption(QStringLiteral("Loading Audio Players"));  // 13
        setSplashCaption(QStringLiteral("Loading VelvetEditors"));  // 15
        setSplashCaption(QStringLiteral("Loading Pad"));  // 16

        setSplashIcon(2, QStringLiteral("playouton"), QStringLiteral("Audio Systems"));  // 17
        m_loading = false;
        setSplashIcon(3, QStringLiteral("securityon"), QStringLiteral("User Security"));

        WriteDebugLine(QStringLiteral("Sub Class main window"));  // 18
        unloadSplash();  // 19
        hideMissingHelp();  // 20

        show();  // 21
        LoadSettings();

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

bool frmMain::checkMachine()
{
    GeneralLibrary& library = GeneralLibrary::instance();
    if (!library.commandLine().toUpper().contains(QStringLiteral("/NOPREVCHECK"))) {
        WriteDebugLine(QStringLiteral("Check if already running"));
        if (library.isAnotherInstanceRunning()) {
            prompter().message(QStringLiteral("Havrel is already running for you on this computer."), PromptButtons::Ok,
                               PromptIcon::Exclamation);
            return false;
        }
    }
    WriteDebugLine(QStringLiteral("Checking Operating System"));
    if (!SystemCheck::platformUsable(true))
        return false;
    WriteDebugLine(QStringLiteral("Check for Audio Codecs"));
    if (!SystemCheck::codecsPresent(true))
        return false;
    WriteDebugLine(QStringLiteral("Check for Database Driver"));
    return SystemCheck::databaseDriverPresent(true);
}

void frmMain::showSplash()
{
    WriteDebugLine(QStringLiteral("Loading Splash screen"));
    m_splash = new frmSplash;
    m_splash->setAttribute(Qt::WA_DeleteOnClose);
    m_splash->setCurrentAction(QStringLiteral("Starting Havrel"));
    m_splash->show();
    m_splash->setNumberIcons(3);
    m_splash->SetIconInfo(1, QStringLiteral("local"), QStringLiteral("Local Settings"));
    m_splash->SetIconInfo(2, QStringLiteral("playout"), QStringLiteral("Audio Systems"));
    m_splash->SetIconInfo(3, QStringLiteral("security"), QStringLiteral("User Security"));
    m_splash->setLastIconChangedIndex(0);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        m_splash->move(screen->availableGeometry().center() - m_splash->rect().center());
    QCoreApplication::processEvents();
}

void frmMain::setSplashCaption(const QString& text)
{
    if (!m_splash)
        return;
    m_splash->setCurrentAction(text);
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
    m_splash = nullptr;
}

void frmMain::hideMissingHelp()
{
    const QString folder = QCoreApplication::applicationDirPath() + '/';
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
}

void frmMain::LoadSettings()
{
    WriteDebugLine(QStringLiteral("Main Form - LoadSettings"));
    WriteDebugLine(QStringLiteral("Main Form - LoadSettings Finished"));
}

void frmMain::onLogonTimer()
{
    tmrLogon->stop();
    bool numeric = false;
    const int tag = tmrLogon->property("tag").toString().toInt(&numeric);
    tmrLogon->setProperty("tag", QStringLiteral("0"));
    Logon(numeric && tag != 0);
}

void frmMain::Logon(bool atStartup)
{
    DirectoryInterface* directory = m_components.directory.get();
    if (!directory)
        return;
    if (!atStartup)
        directory->logUserOut();
    else if (directory->logonAsSystemUser())
        return;
    directory->logon();
}

void frmMain::onLoggedIn(const QString& loginName, const QString& fullName)
{
    mnuLogin->setText("(Logged in as " + (fullName.isEmpty() ? loginName : fullName) + ")");
    mnuLogout->setEnabled(true);
}

void frmMain::onLoggedOut()
{
    mnuLogin->setText(QStringLiteral("&Login"));
    mnuLogout->setEnabled(false);
}

int frmMain::screenHeight() const
{
    if (m_screenHeight > 0)
        return m_screenHeight;
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->size().height() : 0;
}

void frmMain::closeEvent(QCloseEvent* event)
{
    using namespace ShutdownFlow;
    if (m_quitDialogOpen) {
        event->ignore();
        return;
    }
    const CloseReason reason = m_systemClosing       ? CloseReason::System
                               : event->spontaneous() ? CloseReason::User
                                                      : CloseReason::ProgramCode;
    const bool loggedOn = m_components.directory && m_components.directory->currentUser().has_value();
    const auto askQuit = [this] {
        m_quitDialogOpen = true;
        const int answer = frmQuit::ask(this);
        m_quitDialogOpen = false;
        return answer;
    };
    // The cart players arrive with the audio engine; until then no player holds a cart.
    const int playersHoldingCarts = 0;
    switch (Decide(reason, m_loading, loggedOn, askQuit, playersHoldingCarts)) {
    case CloseDecision::KeepOpen:
        event->ignore();
        return;
    case CloseDecision::Logout:
        event->ignore();
        tmrLogon->setProperty("tag", QStringLiteral("0"));
        tmrLogon->start();
        return;
    case CloseDecision::Close:
        event->accept();
        unloadProgram();
        return;
    }
}

void frmMain::unloadProgram()
{
    if (m_unloaded)
        return;
    m_unloaded = true;
    WriteDebugLine(QStringLiteral("Remove Sub classing"));
    tmrLogon->stop();
    // Every other window, the last opened first.
    const QList<QMdiSubWindow*> children = mdiArea->subWindowList(QMdiArea::CreationOrder);
    for (auto it = children.crbegin(); it != children.crend(); ++it)
        (*it)->close();
    unloadSplash();
    if (DirectoryInterface* directory = m_components.directory.get()) {
        directory->logUserOut();
        directory->closeHistory(QStringLiteral("havrelv3"));
        directory->close();
        disconnect(directory, nullptr, this, nullptr);
    }
    m_components.release();
}
