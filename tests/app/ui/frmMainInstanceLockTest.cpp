/*
 * Checks that a start with the /NOPREVCHECK switch, which skips the running check, still takes the
 * instance lock file when it is free.
 */
#include "support/ui/MainWindowFixture.h"

#include <QLockFile>
#include <QTest>

namespace {

using frmMainInstanceLockTest = MainWindowTest;

TEST_F(frmMainInstanceLockTest, AStartThatSkipsTheRunningCheckStillHoldsTheFreeLock)
{
    ASSERT_TRUE(prepareStation(station, path("station")));
    dialogs.answerLogon(std::nullopt);
    frmMain& w = makeWindow("/NOPREVCHECK");
    ASSERT_TRUE(w.Load());
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialogs.pending() == 0; }));

    // tryLock(0) does not wait, so it fails at once if the loaded window still holds the lock.
    QLockFile later(configRoot() + "/havrel-manager.lock");
    EXPECT_FALSE(later.tryLock(0)) << "a later start would not see this one running";
}

}  // namespace
