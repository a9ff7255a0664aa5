/*
 * Tests the main window's start-up, log-on, close and instance-lock behaviour through the shared
 * fixture, using scripted prompts, scripted dialogs and the diagnostic log. Start-up runs in
 * stages: the instance check, the component set-up, the audio engine, the players and the pad, and
 * finally a log-on that arrives later from a timer. The tests check the order of these stages
 * through log text and splash captions. They also check the paths that stop a start: a missing
 * profile, a cancelled settings dialog, a small screen or a lock already held. Closing can log out
 * or quit, and quitting releases the components.
 */
#include "components/DirectoryInterface.h"
#include "core/DiagnosticLog.h"
#include "components/GeneralLibrary.h"
#include "components/ui/DirectoryViews.h"
#include "support/ui/MainWindowFixture.h"
#include "support/ui/ModalDriver.h"
#include "app/ui/LogoMdiArea.h"
#include "app/ui/frmSplash.h"
#include "players/ui/frmPad.h"
#include "players/ui/frmPlayers.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLockFile>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTest>
#include <QTimer>

namespace {

using frmMainTest = MainWindowTest;

TEST_F(frmMainTest, LoadShowsTheMainWindowThenLogsTheUserOnFromTheTimer)
{
    frmMain& w = loggedOnWindow();
    EXPECT_TRUE(w.isVisible());
    EXPECT_FALSE(splashShown());
    EXPECT_FALSE(w.isLoading());
    EXPECT_EQ(w.mnuLogin->text(), "(Logged in as Administrator)");
    EXPECT_EQ(w.tmrLogon->property("tag").toString(), "0");

    const QStringList log = logTexts();
    const QStringList steps = {"Check if already running", "Checking Operating System", "Check for Audio Codecs",
                               "Check for Database Driver", "Loading Splash screen", "Started InitialiseHavrel",
                               "Finished OK", "Sub Class main window", "Check for help file",
                               "Check for Tip of the Day", "Check for Tutorials", "Main Form - LoadSettings",
                               "Main Form - LoadSettings Finished"};
    // at is the log index of the last step found. Each step is searched only after that index, so
    // steps out of order are reported. A missing step returns -1, which fails the check, and qMax
    // keeps at from moving back.
    qsizetype at = -1;
    for (const QString& step : steps) {
        const qsizetype next = log.indexOf(step, at + 1);
        EXPECT_GT(next, at) << "missing or out of order: " << step.toStdString();
        at = qMax(at, next);
    }
    // No help files beside the test program: their commands are hidden.
    EXPECT_FALSE(w.mnuHelpContents->isVisible());
    EXPECT_FALSE(w.mnuHelpTip->isVisible());
    EXPECT_FALSE(w.mnuTutorials->isVisible());
    EXPECT_FALSE(w.mnuReportPopup->menuAction()->isVisible());
}

TEST_F(frmMainTest, EveryStartUpStopEndsWithNoMainWindowShown)
{
    const struct {
        const char* name;
        int screenHeight;
        std::function<void()> script;
    } cases[] = {
        {"no profile chosen", 768, [this] { dialogs.answerProfile(""); }},
        {"settings dialog cancelled", 768,
         [this] {
             dialogs.answerProfile("Default").answerDataLocation(std::nullopt);
             prompts.answer(PromptAnswer::No);
         }},
        {"589-pixel screen", 589, [this] { prompts.answer(PromptAnswer::Ok); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with an empty config root, so no profile or lock remains from the case
        // before.
        QDir(configRoot()).removeRecursively();
        c.script();
        frmMain& w = makeWindow({}, c.screenHeight);
        EXPECT_FALSE(w.Load());
        EXPECT_FALSE(w.isVisible());
        EXPECT_FALSE(splashShown());
        EXPECT_EQ(w.components().havrel, nullptr);
        // Every scripted answer must have been used, which proves each stop passed through the
        // prompts it was expected to show.
        EXPECT_EQ(prompts.pendingAnswers(), 0);
        // The window and the instance lock are released so the next case can start again in the
        // same test.
        window.reset();
        GeneralLibrary::instance().releaseInstanceLock();
    }
}

TEST_F(frmMainTest, ScreensOf600And700PixelsStartWithAndWithoutTheQuestion)
{
    ASSERT_TRUE(prepareStation(station, path("station")));
    for (const int height : {600, 700}) {
        SCOPED_TRACE(height);
        // Only the 600-pixel screen asks a question. The single record expected at the end shows
        // that the 700-pixel start asked nothing.
        if (height == 600)
            prompts.answer(PromptAnswer::Yes);
        dialogs.answerLogon(std::nullopt);
        frmMain& w = makeWindow("/NOPREVCHECK", height);
        EXPECT_TRUE(w.Load());
        EXPECT_TRUE(w.isVisible());
        EXPECT_TRUE(QTest::qWaitFor([&] { return dialogs.pending() == 0; }));
        window.reset();
    }
    EXPECT_EQ(prompts.records().size(), 1);
}

TEST_F(frmMainTest, QuitDialogLogsOutWithLAndQuitsWithQ)
{
    frmMain& w = loggedOnWindow();

    // L: log out, the window stays, and the log-on is offered again (cancelled here).
    dialogs.answerLogon(std::nullopt);
    // The key is pressed in the quit dialog once it shows as a modal. With L, close() returns
    // false and the window stays open.
    whenModalShown([](QWidget* quit) { QTest::keyClick(quit, Qt::Key_L); });
    EXPECT_FALSE(w.close());
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&] { return dialogs.pending() == 0; }));
    EXPECT_EQ(w.mnuLogin->text(), "&Login");
    EXPECT_FALSE(w.components().directory->currentUser().has_value());

    // Log on again and quit with Q: the program shuts down and releases its components.
    dialogs.answerLogon(Credentials{station.adminLogin, station.adminPassword});
    // The log-on is run directly here, not from the start-up timer, and the queued credentials
    // answer it.
    w.Logon(false);
    ASSERT_TRUE(w.components().directory->currentUser().has_value());
    whenModalShown([](QWidget* quit) { QTest::keyClick(quit, Qt::Key_Q); });
    EXPECT_TRUE(w.close());
    EXPECT_FALSE(w.isVisible());
    // After a quit, the directory component pointer is reset to null.
    EXPECT_EQ(w.components().directory, nullptr);
    EXPECT_TRUE(logTexts().contains("Remove Sub classing"));
}

TEST_F(frmMainTest, WithNobodyLoggedOnClosingAsksNothing)
{
    ASSERT_TRUE(prepareStation(station, path("station")));
    dialogs.answerLogon(std::nullopt);
    frmMain& w = makeWindow({});
    ASSERT_TRUE(w.Load());
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialogs.pending() == 0; }));
    EXPECT_TRUE(w.close());
    EXPECT_EQ(prompts.records().size(), 0);
}

TEST_F(frmMainTest, NoPrevCheckAllowsASecondInstance)
{
    ASSERT_TRUE(prepareStation(station, path("station")));
    QLockFile otherInstance(configRoot() + "/havrel-manager.lock");
    ASSERT_TRUE(otherInstance.tryLock(0));

    prompts.answer(PromptAnswer::Ok);
    // With the lock held elsewhere, Load stops after a single message and before the operating
    // system check is logged.
    EXPECT_FALSE(makeWindow({}).Load());
    ASSERT_EQ(prompts.records().size(), 1);
    EXPECT_EQ(prompts.records()[0].text, "Havrel is already running for you on this computer.");
    EXPECT_FALSE(logTexts().contains("Checking Operating System"));

    dialogs.answerLogon(std::nullopt);
    // The switch is written in a different case from /NOPREVCHECK elsewhere, and it still skips
    // the check.
    frmMain& w = makeWindow("/noPrevCheck");
    EXPECT_TRUE(w.Load());
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&] { return dialogs.pending() == 0; }));
}

}  // namespace

TEST_F(frmMainTest, ContactAndWebsiteListsFollowChangesMadeHereAndAtAnotherWorkstation)
{
    frmMain& w = loggedOnWindow();
    const int contactsBefore = w.DirectoryContactsList->topLevelItemCount();
    const int websitesBefore = w.DirectoryWebsitesList->topLevelItemCount();

    // Saved through this window's own Directory: the list shows it at the commit.
    DirectoryContact here;
    here.fullName = QStringLiteral("Saved Here");
    ASSERT_TRUE(w.components().directory->saveContact(here)) << w.components().directory->lastError().toStdString();
    EXPECT_EQ(w.DirectoryContactsList->topLevelItemCount(), contactsBefore + 1);

    // Saved at another workstation: the list shows it once the changes are polled.
    ScriptedComponentDialogs quiet;
    // A second DirectoryInterface with its own quiet scripted dialogs stands for another
    // workstation on the same profile.
    DirectoryInterface other(quiet);
    other.setProfileName(station.profile);
    ASSERT_TRUE(other.openDefaultDirectory(false));
    const std::optional<DirectoryUser> admin = other.authenticate(station.adminLogin, station.adminPassword);
    ASSERT_TRUE(admin && other.logonAs(*admin));
    DirectoryContact there;
    there.fullName = QStringLiteral("Saved There");
    ASSERT_TRUE(other.saveContact(there)) << other.lastError().toStdString();
    DirectoryWebsite site;
    site.title = QStringLiteral("Station News");
    site.address = QStringLiteral("https://news.example.org/");
    ASSERT_TRUE(other.saveWebsite(site)) << other.lastError().toStdString();
    // The lists change only when the changes are polled, so these checks retry for up to 10000 ms.
    QTRY_COMPARE_WITH_TIMEOUT(w.DirectoryContactsList->topLevelItemCount(), contactsBefore + 2, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(w.DirectoryWebsitesList->topLevelItemCount(), websitesBefore + 1, 10000);
}

namespace {

// The engine starts once the components exist, tells of its debug mode, and stops at the
// close, ending its debug files.
TEST_F(frmMainTest, TheAudioEngineStartsAfterTheComponentsAndStopsAtTheClose)
{
    ASSERT_TRUE(prepareStation(station, path("station")));
    dialogs.answerLogon(std::nullopt);
    // The Ok answers the debug-mode notice that /VELVETDEBUGFULL brings up.
    prompts.answer(PromptAnswer::Ok);
    frmMain& w = makeWindow("/VELVETDEBUGFULL");
    ASSERT_TRUE(w.Load());
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialogs.pending() == 0; }));
    ASSERT_EQ(prompts.records().size(), 1);
    EXPECT_TRUE(prompts.records()[0].text.startsWith(
        "Havrel will run the VelvetStream(TM) Audio Engine in Debug Mode (&HFF)"));

    const QStringList log = logTexts();
    const qsizetype components = log.indexOf("Finished OK");
    const qsizetype engine = log.indexOf("Initialise Audio Start");
    // The engine's first log line must come after the component set-up finished and before the
    // window is subclassed.
    EXPECT_GT(engine, components);
    EXPECT_GT(log.indexOf("Sub Class main window"), engine);

    const QString playerFile = QDir(brGeneral::DebugLogFolder()).filePath("vtplyer1.dbg");
    EXPECT_TRUE(QFileInfo::exists(playerFile));
    EXPECT_TRUE(w.close());
    EXPECT_TRUE(readFile(playerFile).contains("engine debug ended"));
}

}  // namespace

namespace {

// Start-up's "Loading Pad": the pad is loaded (hidden) once the players are in place, and
// the View menu shows that same pad.
TEST_F(frmMainTest, ThePadLoadsHiddenAtStartUpAfterThePlayers)
{
    // Notes what the splash said, and whether the players were there, when the pad was loaded.
    struct PadWatch : QObject {
        frmMain* window = nullptr;
        QString caption;
        bool playersLoaded = false;
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            // The first ParentChange of a frmPad marks the pad being loaded. The empty-caption
            // check keeps only that first moment.
            if (event->type() == QEvent::ParentChange && qobject_cast<frmPad*>(watched) && caption.isEmpty()) {
                for (QWidget* top : QApplication::topLevelWidgets())
                    if (auto* splash = qobject_cast<frmSplash*>(top); splash && splash->isVisible())
                        caption = splash->lblCurrentAction->text();
                playersLoaded = window->picPlayers->findChild<frmPlayers*>() != nullptr;
            }
            // Returning false lets every event carry on as normal.
            return false;
        }
    } watch;
    // An application-wide filter sees the pad's events before any pointer to the pad exists.
    qApp->installEventFilter(&watch);
    ASSERT_TRUE(prepareStation(station, path("station")));
    dialogs.answerLogon(Credentials{station.adminLogin, station.adminPassword});
    frmMain& w = makeWindow("/Profile=" + station.profile);
    // This is set before Load because eventFilter uses window as soon as the pad is loaded.
    watch.window = &w;
    ASSERT_TRUE(w.Load());
    // The filter is removed while watch is still in scope.
    qApp->removeEventFilter(&watch);
    EXPECT_EQ(watch.caption, "Loading Pad");
    EXPECT_TRUE(watch.playersLoaded);

    QStringList kinds;
    for (QObject* window : w.windows().windows())
        kinds << w.windows().kindOf(window);
    // The window registry lists exactly the audio browser and the pad, in that order.
    EXPECT_EQ(kinds, (QStringList{"AudioBrowser", "Pad"}));
    frmPad* pad = w.mdiArea->findChild<frmPad*>();
    ASSERT_NE(pad, nullptr);
    EXPECT_FALSE(pad->isVisible());

    // The log-on comes later from the timer, so the test waits until the menu shows a logged-in
    // user.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.mnuLogin->text().startsWith("(Logged in as"); }));
    EXPECT_EQ(pad->user(), station.adminLogin) << "the hidden pad follows the log-on";
    w.mnuDisplayPad->trigger();
    // The View menu shows the pad that was loaded hidden and does not create a second one.
    EXPECT_EQ(w.mdiArea->findChild<frmPad*>(), pad);
    EXPECT_TRUE(pad->isVisible());
    EXPECT_EQ(w.mdiArea->activeSubWindow(), pad->parentWidget());
}

}  // namespace
