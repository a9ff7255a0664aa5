/*
 * Tests how the main window closes. SIGTERM turns into TerminationSignals::received, and
 * closeForSignal then unloads the window without asking anything. The close waits while a modal
 * dialog is open and goes ahead once that dialog is answered. TerminationSignals gives back the
 * earlier SIGTERM handler when it is destroyed and installs only one instance at a time. A session
 * logout with nothing open neither asks nor cancels.
 */
#include "app/ShutdownFlow.h"
#include "app/TerminationSignals.h"
#include "components/DirectoryInterface.h"
#include "support/ui/MainWindowFixture.h"
#include "support/ui/ModalDriver.h"

#include <QDialog>
#include <QTest>

#include <csignal>
#include <unistd.h>

namespace {

using frmMainClosingTest = MainWindowTest;

TEST_F(frmMainClosingTest, SigtermRunsTheClosingStepsWithoutQuestions)
{
    frmMain& w = loggedOnWindow();
    TerminationSignals termination;
    ASSERT_TRUE(termination.isInstalled());
    QObject::connect(&termination, &TerminationSignals::received, &w, &frmMain::closeForSignal);

    // The signal is raised in this process, so the installed handler, not the test, starts the
    // close.
    ASSERT_EQ(::kill(::getpid(), SIGTERM), 0);
    ASSERT_TRUE(QTest::qWaitFor([&w] { return w.isUnloading(); }));
    EXPECT_TRUE(unloaded(w));
    EXPECT_TRUE(prompts.records().isEmpty());  // no quit dialog either: it would still be waiting
    const QList<int> actions = historyActions();
    // The last two history entries are expected to be the logout and then the program-closed
    // record, in that order.
    EXPECT_EQ(actions.mid(actions.size() - 2), (QList<int>{DirectoryAction::LogOut, DirectoryAction::ProgramClosed}));
    const QStringList log = logTexts();
    // The signal is logged before the closing steps that remove the subclassing.
    EXPECT_LT(log.indexOf("Received SIGTERM"), log.indexOf("Remove Sub classing"));
}

TEST_F(frmMainClosingTest, ASignalWhileADialogWaitsClosesOnceItIsAnswered)
{
    frmMain& w = loggedOnWindow();
    TerminationSignals termination;
    ASSERT_TRUE(termination.isInstalled());
    QObject::connect(&termination, &TerminationSignals::received, &w, &frmMain::closeForSignal);

    QDialog dialog(&w);
    // The callback runs inside dialog.exec(), so the signal arrives while a modal is waiting;
    // closing the modal then lets the deferred close proceed.
    whenModalShown([&](QWidget* modal) {
        ASSERT_EQ(::kill(::getpid(), SIGTERM), 0);
        EXPECT_TRUE(QTest::qWaitFor(
            [this] { return logTexts().contains("Closing because of SIGTERM, once the open dialog is answered"); }));
        EXPECT_FALSE(w.isUnloading()) << "nothing closes under a dialog waiting for its answer";
        modal->close();
    });
    dialog.exec();
    ASSERT_TRUE(QTest::qWaitFor([&w] { return w.isUnloading(); }));
    EXPECT_TRUE(unloaded(w));
    const QList<int> actions = historyActions();
    EXPECT_EQ(actions.mid(actions.size() - 2), (QList<int>{DirectoryAction::LogOut, DirectoryAction::ProgramClosed}));
}

TEST_F(frmMainClosingTest, TheSignalHandlersAreGivenBackAfterwards)
{
    // The handler in place before any TerminationSignals exists is recorded so it can be compared
    // once they are destroyed.
    struct sigaction before {};
    ASSERT_EQ(::sigaction(SIGTERM, nullptr, &before), 0);
    {
        TerminationSignals termination;
        ASSERT_TRUE(termination.isInstalled());
        // While the first instance lives, a second one does not install, and only the first's
        // destruction gives the handler back.
        TerminationSignals second;  // one at a time
        EXPECT_FALSE(second.isInstalled());
    }
    struct sigaction after {};
    ASSERT_EQ(::sigaction(SIGTERM, nullptr, &after), 0);
    EXPECT_EQ(after.sa_handler, before.sa_handler);
}

TEST_F(frmMainClosingTest, ALogOutWithNothingOpenAsksNothingAndCancelsNothing)
{
    frmMain& w = loggedOnWindow();
    // This stub allows interaction and counts cancel calls; zero cancels means the logout was not
    // held up.
    struct : ShutdownFlow::SessionEnd {
        int cancels = 0;
        bool allowsInteraction() override { return true; }
        void release() override {}
        void cancel() override { ++cancels; }
    } session;
    w.commitSessionData(session);
    EXPECT_EQ(session.cancels, 0);
    EXPECT_TRUE(prompts.records().isEmpty());
    EXPECT_TRUE(w.isVisible());
}

}  // namespace
