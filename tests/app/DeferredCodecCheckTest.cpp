#include "app/DeferredCodecCheck.h"
#include "components/FfmpegLibraries.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QThread>

using DeferredCodecCheckTest = HavrelTest;

TEST_F(DeferredCodecCheckTest, LoadsTheCodecsOnAWorkerAndSaysNothingWhenAllArePresent)
{
    DeferredCodecCheck check;
    int missing = 0;
    QObject::connect(&check, &DeferredCodecCheck::codecsMissing, [&missing] { ++missing; });
    check.start(0);
    auto* worker = check.findChild<QThread*>();
    ASSERT_NE(worker, nullptr);
    QCoreApplication::processEvents();  // the timer starts the worker
    ASSERT_TRUE(worker->wait(20000));
    QCoreApplication::processEvents();  // its finished notice
    EXPECT_TRUE(FfmpegLibraries::isLoaded());
    EXPECT_EQ(missing, 0);
}

TEST_F(DeferredCodecCheckTest, ClosingBeforeOrWhileTheCheckRunsWaitsForIt)
{
    {
        DeferredCodecCheck notStarted;
        notStarted.start(60000);
    }
    auto* running = new DeferredCodecCheck;
    running->start(0);
    QCoreApplication::processEvents();  // the timer starts the worker
    delete running;  // waits for the worker: a running QThread destroyed aborts the program
}
