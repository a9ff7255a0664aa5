#include "support/ui/MainWindowFixture.h"

#include "app/ui/frmSplash.h"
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
    if (station.dataLocation.isEmpty())
        EXPECT_TRUE(prepareStation(station, path("station")));
    frmMain& w = makeWindow("/Profile=" + station.profile + (commandLine.isEmpty() ? QString() : ' ' + commandLine));
    dialogs.answerLogon(Credentials{station.adminLogin, station.adminPassword});
    EXPECT_TRUE(w.Load());
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.mnuLogin->text().startsWith("(Logged in as"); }));
    return w;
}
