// The main window's menus: their items, the rights that enable them and their commands.
#include "app/ui/frmMain.h"

#include "players/ui/frmPlayers.h"

#include "core/DiagnosticLog.h"
#include "core/ErrorReport.h"
#include "app/Havrel3_Common_FN.h"
#include "app/MainWindowSettings.h"
#include "core/Prompter.h"
#include "app/ScheduledLogCommands.h"
#include "app/UpdateInformation.h"
#include "app/ui/frmCustomise.h"
#include "components/AudioSettings.h"
#include "components/DirectoryInterface.h"
#include "components/HavrelLibrary.h"
#include "components/PlayoutGeneral.h"
#include "components/PlayoutLogging.h"
#include "components/RereduridInterface.h"
#include "setup/DAO_DatabaseFunctions.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QUrl>

using brGeneral::WriteDebugLine;

namespace {

// The maker's pages the Help menu links to.
const QString kForumAddress = QStringLiteral("https://forum.brindle.example/");
const QString kSupportAddress = QStringLiteral("https://support.brindle.example/");
const QString kHomeAddress = QStringLiteral("https://www.brindle.example/");

// Adds an item to 'menu' and gives it the object name 'name'. applyRights looks rights up by
// object name through rightForMenu, so the name given here decides which right enables the item.
QAction* addItem(QMenu* menu, const char* name, const QString& caption)
{
    QAction* a = menu->addAction(caption);
    a->setObjectName(QString::fromLatin1(name));
    return a;
}

// Separators are named the same way. mnuViewItemsSep is also kept as the anchor that the View
// menu's web-page items are inserted above.
QAction* addSeparator(QMenu* menu, const char* name)
{
    QAction* a = menu->addSeparator();
    a->setObjectName(QString::fromLatin1(name));
    return a;
}

// Makes a submenu under 'parent'. Its object name is what applyRights reads when it enables
// mnuDatabaseTools.
QMenu* addMenu(QMenu* parent, const char* name, const QString& caption)
{
    QMenu* menu = parent->addMenu(caption);
    menu->setObjectName(QString::fromLatin1(name));
    return menu;
}

}  // namespace

// Builds the menu bar from left to right: File, Log, View, Tools, Settings, Help, then Report.
// applyRights must come last because it dereferences menu and item pointers that are nullptr until
// the builders above have set them.
void frmMain::buildMenus()
{
    buildFileAndLogMenus();
    buildViewAndToolsMenus();
    buildSettingsAndHelpMenus();
    buildReportPopup();
    applyRights();
}

void frmMain::buildFileAndLogMenus()
{
    // menuBar() creates the bar on its first call, so the first menu added here is the leftmost.
    mnuFile = menuBar()->addMenu(QStringLiteral("&File"));
    mnuFile->setObjectName(QStringLiteral("mnuFile"));
    mnuLogin = addItem(mnuFile, "mnuLogin", QStringLiteral("&Login"));
    mnuLogout = addItem(mnuFile, "mnuLogout", QStringLiteral("&Logout"));
    addSeparator(mnuFile, "mnuFileSep1");
    mnuPrinterSetup = addItem(mnuFile, "mnuPrinterSetup", QStringLiteral("Prin&ter Setup"));
    addSeparator(mnuFile, "mnuFileSep2");
    mnuExit = addItem(mnuFile, "mnuExit", QStringLiteral("E&xit"));
    // Login from the menu passes false, so Logon logs the current user out before the new logon.
    connect(mnuLogin, &QAction::triggered, this, [this] { Logon(false); });
    // Logout does nothing when no Directory component was loaded.
    connect(mnuLogout, &QAction::triggered, this, [this] {
        if (m_components.directory)
            m_components.directory->logUserOut();
    });
    connect(mnuPrinterSetup, &QAction::triggered, this, [this] { m_requests.request(Feature::PrinterSetup); });
    // Exit goes through QWidget::close, so it takes the same closeEvent path as closing the
    // window's frame.
    connect(mnuExit, &QAction::triggered, this, &QWidget::close);

    mnuLog = menuBar()->addMenu(QStringLiteral("L&og"));
    mnuLog->setObjectName(QStringLiteral("mnuLog"));
    mnuLogRemoveAll = addItem(mnuLog, "mnuLogRemoveAll", QStringLiteral("Remove all Items from the Scheduled Log"));
    connect(mnuLogRemoveAll, &QAction::triggered, this, &frmMain::removeAllScheduledItems);
}

void frmMain::buildViewAndToolsMenus()
{
    mnuView = menuBar()->addMenu(QStringLiteral("&View"));
    mnuView->setObjectName(QStringLiteral("mnuView"));
    mnuAudioBrowser = addItem(mnuView, "mnuAudioBrowser", QStringLiteral("&Audio Browser"));
    // The web pages from the settings are inserted above this separator, which keeps them between
    // Audio Browser and the scripts submenu.
    mnuViewItemsSep = addSeparator(mnuView, "mnuViewItemsSep");
    mnuScripts = addMenu(mnuView, "mnuScripts", QStringLiteral("&Live Read Scripts"));
    addSeparator(mnuView, "mnuViewSep2");
    mnuDisplayPad = addItem(mnuView, "mnuDisplayPad", QStringLiteral("Display &Pad"));
    mnuHardwareMonitor = addItem(mnuView, "mnuHardwareMonitor", QStringLiteral("&Hardware Monitor"));
    connect(mnuAudioBrowser, &QAction::triggered, this, [this] { m_requests.request(Feature::AudioBrowser); });
    connect(mnuDisplayPad, &QAction::triggered, this, [this] { m_requests.request(Feature::Pad); });
    connect(mnuHardwareMonitor, &QAction::triggered, this, &frmMain::showHardwareMonitor);
    // The script list is rebuilt each time the View menu is about to open, so files added to or
    // removed from the scripts folder show up without a restart.
    connect(mnuView, &QMenu::aboutToShow, this, &frmMain::fillScriptItems);
    // One handler serves the whole submenu. Each script item carries its file path in the "tag"
    // property, and the placeholder item carries none, so an empty path is ignored.
    connect(mnuScripts, &QMenu::triggered, this, [this](QAction* item) {
        const QString path = item->property("tag").toString();
        if (path.isEmpty())
            return;
        // The script opens in the web browser feature, addressed by its file path.
        FeatureRequest request{Feature::WebBrowser};
        request.path = path;
        m_requests.request(request);
    });

    mnuTools = menuBar()->addMenu(QStringLiteral("&Tools"));
    mnuTools->setObjectName(QStringLiteral("mnuTools"));
    mnuCustomise = addItem(mnuTools, "mnuCustomise", QStringLiteral("&Customise Havrel"));
    mnuUsersChangePassword = addItem(mnuTools, "mnuUsersChangePassword", QStringLiteral("Change &Password"));
    addSeparator(mnuTools, "mnuToolsSep1");
    mnuDatabaseTools = addMenu(mnuTools, "mnuDatabaseTools", QStringLiteral("&Database Tools"));
    mnuCompactAnyDatabase = addItem(mnuDatabaseTools, "mnuCompactAnyDatabase", QStringLiteral("Compact/Repair &any Database"));
    addSeparator(mnuTools, "mnuToolsSep2");
    mnuQuickRecord = addItem(mnuTools, "mnuQuickRecord", QStringLiteral("&Quick Record into first available Personal Cart"));
    mnuStopRecording = addItem(mnuTools, "mnuStopRecording", QStringLiteral("Stop &Recording"));
    addSeparator(mnuTools, "mnuToolsSep3");
    mnuDirectoryLog = addItem(mnuTools, "mnuDirectoryLog", QStringLiteral("Directory History Log"));
    connect(mnuCustomise, &QAction::triggered, this, &frmMain::showCustomise);
    connect(mnuUsersChangePassword, &QAction::triggered, this, &frmMain::changePassword);
    connect(mnuCompactAnyDatabase, &QAction::triggered, this, &frmMain::compactAnyDatabase);
    connect(mnuQuickRecord, &QAction::triggered, this, [this] { m_requests.request(Feature::QuickRecord); });
    connect(mnuStopRecording, &QAction::triggered, this, [this] { m_requests.request(Feature::StopRecording); });
    connect(mnuDirectoryLog, &QAction::triggered, this, [this] { m_requests.request(Feature::DirectoryHistory); });
}

void frmMain::buildSettingsAndHelpMenus()
{
    mnuSettings = menuBar()->addMenu(QStringLiteral("Settin&gs"));
    mnuSettings->setObjectName(QStringLiteral("mnuSettings"));
    mnuAudioSetup = addItem(mnuSettings, "mnuAudioSetup", QStringLiteral("&Audio Settings"));
    mnuAudiowallFileLocations = addItem(mnuSettings, "mnuAudiowallFileLocations", QStringLiteral("A&udiowall File Locations"));
    mnuDirectorySettings = addItem(mnuSettings, "mnuDirectorySettings", QStringLiteral("Brindle D&irectory Settings"));
    mnuHavrelSettings = addItem(mnuSettings, "mnuHavrelSettings", QStringLiteral("&Havrel Settings"));
    connect(mnuAudioSetup, &QAction::triggered, this, &frmMain::showAudioSettings);
    connect(mnuAudiowallFileLocations, &QAction::triggered, this, &frmMain::showAudiowallFileLocations);
    connect(mnuDirectorySettings, &QAction::triggered, this, &frmMain::showDirectorySettings);
    connect(mnuHavrelSettings, &QAction::triggered, this, &frmMain::showHavrelSettings);

    mnuHelp = menuBar()->addMenu(QStringLiteral("&Help"));
    mnuHelp->setObjectName(QStringLiteral("mnuHelp"));
    mnuHelpContents = addItem(mnuHelp, "mnuHelpContents", QStringLiteral("&Contents"));
    mnuHelpSearch = addItem(mnuHelp, "mnuHelpSearch", QStringLiteral("&Search For Help On..."));
    mnuHelpBar2 = addSeparator(mnuHelp, "mnuHelpBar2");
    mnuTutorials = addItem(mnuHelp, "mnuTutorials", QStringLiteral("&Tutorials"));
    mnuTutorialsSep = addSeparator(mnuHelp, "mnuTutorialsSep");
    mnuHelpTip = addItem(mnuHelp, "mnuHelpTip", QStringLiteral("T&ip of the Day"));
    mnuHelpTipSep = addSeparator(mnuHelp, "mnuHelpTipSep");
    mnuCreateSupportFile = addItem(mnuHelp, "mnuCreateSupportFile", QStringLiteral("Create &Support File"));
    mnuUpdateInfo = addItem(mnuHelp, "mnuUpdateInfo", QStringLiteral("&Update Information"));
    addSeparator(mnuHelp, "mnuHelpSep3");
    mnuBrindle = addMenu(mnuHelp, "mnuBrindle", QStringLiteral("Brindle On the Web"));
    mnuForum = addItem(mnuBrindle, "mnuForum", QStringLiteral("Brindle &Forum"));
    mnuBrindleSupportWebsite = addItem(mnuBrindle, "mnuBrindleSupportWebsite", QStringLiteral("Online Technical &Support "));
    mnuBrindleWebsite = addItem(mnuBrindle, "mnuBrindleWebsite", QStringLiteral("Brindle &Home Page"));
    addSeparator(mnuHelp, "mnuHelpSep4");
    mnuHelpAbout = addItem(mnuHelp, "mnuHelpAbout", QStringLiteral("&About Havrel..."));

    connect(mnuHelpContents, &QAction::triggered, this, [this] { openProgramDocument(QStringLiteral("help/index.html")); });
    connect(mnuHelpSearch, &QAction::triggered, this, [this] { openProgramDocument(QStringLiteral("help/index.html")); });
    connect(mnuTutorials, &QAction::triggered, this, [this] { openProgramDocument(QStringLiteral("tutorials/index.htm")); });
    connect(mnuHelpTip, &QAction::triggered, this, [this] { m_requests.request(Feature::TipOfTheDay); });
    connect(mnuCreateSupportFile, &QAction::triggered, this, [this] { m_requests.request(Feature::SupportFile); });
    connect(mnuUpdateInfo, &QAction::triggered, this, &frmMain::showUpdateInformation);
    connect(mnuForum, &QAction::triggered, this, [this] { openUrl(QUrl(kForumAddress)); });
    connect(mnuBrindleSupportWebsite, &QAction::triggered, this, [this] { openUrl(QUrl(kSupportAddress)); });
    connect(mnuBrindleWebsite, &QAction::triggered, this, [this] { openUrl(QUrl(kHomeAddress)); });
    connect(mnuHelpAbout, &QAction::triggered, this, [this] {
        prompter().message(QStringLiteral("Havrel Manager ") + QCoreApplication::applicationVersion() +
                               QStringLiteral("\n\nThe management workstation of the Havrel playout suite."),
                           PromptButtons::Ok, PromptIcon::Information, std::nullopt, QStringLiteral("About Havrel"));
    });
}

void frmMain::buildReportPopup()
{
    mnuReportPopup = menuBar()->addMenu(QStringLiteral("Report"));
    mnuReportPopup->setObjectName(QStringLiteral("mnuReportPopup"));
    mnuReportRename = addItem(mnuReportPopup, "mnuReportRename", QStringLiteral("&Rename Report"));
    mnuReportDelete = addItem(mnuReportPopup, "mnuReportDelete", QStringLiteral("&Delete Report"));
    // These items carry in their "tag" the command strings that editReportNode takes: "1" renames
    // and "2" deletes.
    mnuReportRename->setProperty("tag", QStringLiteral("1"));
    mnuReportDelete->setProperty("tag", QStringLiteral("2"));
}

// Enables menus and items by the logged-on user's rights, each looked up by object name. When
// there is no Directory or no user is logged on, 'user' is empty and every item listed below is
// disabled. Items not listed, such as Login, Exit and the Help menu, keep whatever state they had.
void frmMain::applyRights()
{
    const DirectoryInterface* directory = m_components.directory.get();
    const std::optional<DirectoryUser> user = directory ? directory->currentUser() : std::nullopt;
    const auto allowed = [&user](const QObject* item) {
        return user.has_value() && user->has(rightForMenu(item->objectName()));
    };
    // Disabling a menu's menuAction greys out its title, so none of its items can be reached,
    // whatever their own state.
    for (QMenu* menu : {mnuView, mnuTools, mnuSettings, mnuLog})
        menu->menuAction()->setEnabled(allowed(menu));
    // Database Tools sits inside Tools and is checked on its own, so a user with the Tools right
    // but not this one loses only the submenu.
    mnuDatabaseTools->menuAction()->setEnabled(allowed(mnuDatabaseTools));
    for (QAction* item : {mnuLogout, mnuUsersChangePassword, mnuDirectorySettings, mnuDirectoryLog, mnuAudioSetup,
                          mnuAudiowallFileLocations})
        item->setEnabled(allowed(item));
}

// Replaces the View menu's web-page items with those in the profile's settings. The old items are
// deleted first; deleting a QAction removes it from its menus, so repeated calls do not stack
// duplicates.
void frmMain::fillWebPageItems()
{
    qDeleteAll(m_webPageItems);
    m_webPageItems.clear();
    const MainWindowSettings settings = MainWindowSettings::load(m_components.profileName);
    for (const WebPageLink& page : settings.webPages) {
        auto* item = new QAction(page.caption, mnuView);
        item->setObjectName(QStringLiteral("mnuViewItem"));
        item->setProperty("tag", page.address);
        // The address is captured by value, so the item keeps opening the page it was made for,
        // whatever later happens to the settings.
        connect(item, &QAction::triggered, this, [this, address = page.address] {
            FeatureRequest request{Feature::WebBrowser};
            request.path = address;
            m_requests.request(request);
        });
        // Inserting each page before the separator keeps the settings' order: pages A then B give
        // A, B, separator.
        mnuView->insertAction(mnuViewItemsSep, item);
        m_webPageItems.append(item);
    }
}

// Lists the live read scripts that LiveReadScripts finds in the profile's effective scripts
// folder. That folder is worked out from the Havrel component's data location, which is empty when
// the component is not loaded. Each item shows only the file name and keeps the full path in
// "tag".
void frmMain::fillScriptItems()
{
    WriteDebugLine(QStringLiteral("Finding Readable Script files"));
    mnuScripts->clear();
    const QString dataLocation = m_components.havrel ? m_components.havrel->dataLocation() : QString();
    const QString folder = MainWindowSettings::load(m_components.profileName).effectiveScriptsFolder(dataLocation);
    for (const QString& path : LiveReadScripts(folder)) {
        QAction* item = addItem(mnuScripts, "mnuScriptItem", QFileInfo(path).fileName());
        item->setProperty("tag", path);
    }
    // When no script is found, a disabled placeholder stops the submenu from opening empty.
    if (mnuScripts->isEmpty()) {
        QAction* none = addItem(mnuScripts, "mnuScriptItem", QStringLiteral("(No Live Read Scripts available)"));
        none->setEnabled(false);
    }
    WriteDebugLine(QStringLiteral("Finished"));
}

// A counter set through setPlayingPlayersCounter takes precedence. Otherwise the players window
// answers, and the count is 0 before that window exists or once it is destroyed, because the
// QPointer then reads null.
int frmMain::playingPlayers() const
{
    if (m_playingPlayers)
        return m_playingPlayers();
    return m_playersWindow ? m_playersWindow->playingPlayers() : 0;
}

// Falls back to 0 in the same way when there is no players window.
int frmMain::playersHoldingCarts() const { return m_playersWindow ? m_playersWindow->playersHoldingCarts() : 0; }

// Uses the open Station Database file's complete base name, so "/data/Station.Main.mdb" gives
// "Station.Main" because only the last suffix is dropped. Failing that it uses the Havrel
// component's name for the database, and failing both it returns empty. It is also empty when the
// playout component is missing.
QString frmMain::stationDatabaseName() const
{
    if (!m_components.playoutGeneral)
        return {};
    const QString file = m_components.playoutGeneral->playout().stationDatabaseFile();
    if (!file.isEmpty())
        return QFileInfo(file).completeBaseName();
    return m_components.havrel ? m_components.havrel->stationDatabaseName() : QString();
}

// Needs the logging component; the log to clear is identified by the Station Database name.
void frmMain::removeAllScheduledItems()
{
    if (!m_components.playoutLogging)
        return;
    ScheduledLogCommands::RemoveAllItems(*m_components.playoutLogging, stationDatabaseName());
}

// While a cart plays the user is warned, with No as the default answer; any answer but Yes stops
// here. The player keys and the notice follow only when the dialog reports a change.
void frmMain::showAudioSettings()
{
    if (!m_components.audioSettings)
        return;
    if (playingPlayers() > 0 &&
        prompter().message(QStringLiteral("You should avoid changing any Audio Settings while a cart is playing\n\n"
                                          "Are you sure you want to continue?"),
                           PromptButtons::YesNo, PromptIcon::Question, PromptAnswer::No) != PromptAnswer::Yes)
        return;
    if (m_components.audioSettings->showSettingsDialog(m_dialogs, m_components.playoutGeneral.get()) !=
        AudioSettings::DialogResult::Changed)
        return;
    applyPlayerKeys();  // the keys work at once
    prompter().message(QStringLiteral("Any changes made to your Player Sound Cart Assignments will take effect the "
                                      "next time you start Havrel"),
                       PromptButtons::Ok, PromptIcon::Information);
}

// While a cart plays the dialog is refused outright rather than asked about. The locations are
// saved only when the dialog returns true.
void frmMain::showAudiowallFileLocations()
{
    if (!m_components.reredurid)
        return;
    if (playingPlayers() > 0) {
        prompter().message(QStringLiteral("You cannot change the Reredurid File Locations while a cart is playing!"),
                           PromptButtons::Ok, PromptIcon::Exclamation);
        return;
    }
    if (m_components.reredurid->showLocationsDialog())
        m_components.reredurid->saveLocations();
}

// The profile is saved and the settings are applied again only when the dialog returns true.
void frmMain::showHavrelSettings()
{
    if (m_components.havrel && m_components.havrel->showSettingsDialog()) {
        m_components.havrel->saveProfile();
        LoadSettings();
    }
}

void frmMain::showDirectorySettings()
{
    if (m_components.directory)
        m_components.directory->showSettingsDialog();
}

// Edits a copy loaded from the profile. Nothing is applied when Customise is cancelled. If the
// save fails, the error is reported and the running settings stay as they were.
void frmMain::showCustomise()
{
    MainWindowSettings settings = MainWindowSettings::load(m_components.profileName);
    if (!frmCustomise::edit(this, settings))
        return;
    if (!settings.save(m_components.profileName)) {
        brGeneral::ErrorText(QStringLiteral("saving the settings of the profile '") + m_components.profileName + u'\'',
                             QStringLiteral("The profile could not be written."));
        return;
    }
    LoadSettings();
}

void frmMain::changePassword()
{
    if (m_components.directory)
        m_components.directory->changePasswordDialog();
}

// The data folder is handed to the compact tool, or an empty folder when the Havrel component is
// missing. For each file chosen, the callback may close the Station Database and hands back what
// reopens it.
void frmMain::compactAnyDatabase()
{
    const QString folder = m_components.havrel ? m_components.havrel->dataLocation() : QString();
    DAO_DatabaseFunctions::CompactAndRepair({}, folder, false, [this](const QString& file) { return releaseStationDatabase(file); });
}

// Returns an empty function, meaning nothing was closed, unless 'file' is the open Station
// Database. The paths are compared in canonical form, so a relative path and an absolute path to
// the same file match.
std::function<void()> frmMain::releaseStationDatabase(const QString& file)
{
    PlayoutGeneral* general = m_components.playoutGeneral.get();
    if (!general || !general->playout().hasStationDatabase())
        return {};
    const QString open = general->playout().stationDatabaseFile();
    if (open.isEmpty() || QFileInfo(open).canonicalFilePath() != QFileInfo(file).canonicalFilePath())
        return {};
    WriteDebugLine(QStringLiteral("Close the Station Database for compacting"));
    general->playout().closeStationDatabase();
    // The closure keeps its own copy of the path and looks up the playout component again when it
    // runs, so it does nothing if that component is gone by then. A nonzero result from
    // openStationFile is reported as an error.
    return [this, open] {
        PlayoutGeneral* general = m_components.playoutGeneral.get();
        if (!general)
            return;
        WriteDebugLine(QStringLiteral("Open the Station Database again"));
        if (const int error = general->playout().openStationFile(open, false))
            brGeneral::ErrorTextFromErr("opening the Station Database " + open + " again", error);
    };
}

// Looks for update information in the executable's folder and shows it through the document viewer
// feature; the callback passes back the request's result. When Show returns false, a status bar
// message stays for 8000 ms (8 seconds).
void frmMain::showUpdateInformation()
{
    const QString folder = QCoreApplication::applicationDirPath();
    if (!UpdateInformation::Show(folder, Havrel3_Common_FN::kProgramKey,
                                 [this](const QString& path) {
                                     FeatureRequest request{Feature::DocumentViewer};
                                     request.path = path;
                                     request.name = QStringLiteral("Havrel Update Information");
                                     return m_requests.request(request);
                                 }))
        statusBar()->showMessage(QStringLiteral("No Havrel Update Information is available"), 8000);
}

// The address is written to the debug log before it is opened. The result is false when no opener
// has been set.
bool frmMain::openUrl(const QUrl& url)
{
    WriteDebugLine(QStringLiteral("Opening ") + url.toDisplayString());
    return m_urlOpener && m_urlOpener(url);
}

// Resolves the path against the executable's folder, so "help/index.html" opens the help page
// beside the program as a file URL. Contents and Search both open that page.
void frmMain::openProgramDocument(const QString& relativePath)
{
    openUrl(QUrl::fromLocalFile(QDir(QCoreApplication::applicationDirPath()).filePath(relativePath)));
}
