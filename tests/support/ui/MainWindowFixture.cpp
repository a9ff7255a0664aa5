/*
 * Builds and drives the real main window on top of the temporary environment from HavrelTest.
 * SetUp turns on logging and makes any unforeseen component dialog fail the test. makeWindow puts
 * the command line into the general library before the window is built, and loggedOnWindow
 * prepares a station if none exists, queues the logon answer, loads the window and waits for the
 * logon. historyActions reads the station's Directory history through a Directory of its own.
 * TearDown destroys the window before it checks that every scripted answer was used.
 */
#include "support/ui/MainWindowFixture.h"

#include "app/ui/frmSplash.h"
#include "components/DirectoryInterface.h"
#include "components/GeneralLibrary.h"

#include <QAction>
#include <QApplication>
#include <QTest>

void MainWindowTest::SetUp()
{
    HavrelTest::SetUp();
    enableLog(5);
    dialogs.setUnexpectedHandler([](const QString& what) { ADD_FAILURE() << what.toStdString(); });
}

void MainWindowTest::TearDown()
{
    // The window is gone before the count of unused answers is checked and before the base class
    // removes the temporary environment.
    window.reset();
    EXPECT_EQ(dialogs.pending(), 0) << "component dialog answers left unused";
    HavrelTest::TearDown();
}

frmMain& MainWindowTest::makeWindow(const QString& commandLine, int screenHeight)
{
    GeneralLibrary::instance().setCommandLine(commandLine);
    window = std::make_unique<frmMain>(dialogs);
    window->setScreenHeight(screenHeight);
    // Nothing leaves the test for the desktop's browser or mail program.
    window->setUrlOpener([](const QUrl&) { return true; });
    return *window;
}

bool MainWindowTest::splashShown()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<frmSplash*>(w) && w->isVisible())
            return true;
    return false;
}

frmMain& MainWindowTest::loggedOnWindowWithCarts(const QList<CartRecord>& carts)
{
    EXPECT_TRUE(prepareStation(station, path("station")));
    EXPECT_TRUE(addStationCarts(station, carts));
    return loggedOnWindow();
}

frmMain& MainWindowTest::loggedOnWindow(const QString& commandLine)
{
    // An empty data location means no station has been prepared yet, so one that
    // loggedOnWindowWithCarts already prepared is not prepared again.
    if (station.dataLocation.isEmpty())
        EXPECT_TRUE(prepareStation(station, path("station")));
    // Example: profile "Main" with "/X" gives "/Profile=Main /X", and with an empty command line
    // gives "/Profile=Main" and no trailing space.
    frmMain& w = makeWindow("/Profile=" + station.profile + (commandLine.isEmpty() ? QString() : ' ' + commandLine));
    // Queued before Load so that the answer is already there when the window asks.
    dialogs.answerLogon(Credentials{station.adminLogin, station.adminPassword});
    EXPECT_TRUE(w.Load());
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.mnuLogin->text().startsWith("(Logged in as"); }));
    return w;
}

QList<int> MainWindowTest::historyActions()
{
    // A separate script, so this read neither uses nor adds to the answers queued in dialogs.
    ScriptedComponentDialogs quiet;
    DirectoryInterface directory(quiet);
    directory.setProfileName(station.profile);
    QList<int> actions;
    if (!directory.openDefaultDirectory(false)) {
        ADD_FAILURE() << "the station's Directory did not open";
        return actions;
    }
    const std::optional<DirectoryUser> admin = directory.authenticate(station.adminLogin, station.adminPassword);
    QList<DirectoryHistoryEvent> events;
    // Evaluation stops at the first failure, which leaves events empty, so an empty list follows
    // the reported failure.
    if (!admin || !directory.logonAs(*admin) || !directory.history({}, events))
        ADD_FAILURE() << "the history could not be read: " << directory.lastError().toStdString();
    // The reader's own log-on is the last event: it is not the window's.
    if (!events.isEmpty() && events.constLast().actionCode == DirectoryAction::LogIn)
        events.removeLast();
    for (const DirectoryHistoryEvent& event : events)
        actions << event.actionCode;
    directory.close();
    return actions;
}

bool MainWindowTest::unloaded(frmMain& w)
{
    return !w.isVisible() && w.isUnloading() && w.components().directory == nullptr;
}
