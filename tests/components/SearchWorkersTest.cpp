/*
 * Tests SearchWorkers, which numbers each start with a generation and takes batches and ends only
 * from the current one. stopCurrent retires the running worker, a later start joins retired
 * workers whose threads are done, and destruction stops and joins them all. untilStopped makes
 * work that spins until the worker's stop flag is set.
 */
#include "components/SearchWorkers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// A search that runs until it is told to stop, saying when it has begun.
SearchWorkers::Work untilStopped(std::atomic<bool>& begun, std::atomic<bool>& left)
{
    // Sets begun first, so a waiting test knows the worker pointer has been stored; then yields
    // until stop is set, and sets left on the way out.
    return [&begun, &left](const std::shared_ptr<SearchWorker>& worker, quint64) {
        begun = true;
        while (!worker->stop)
            std::this_thread::yield();
        left = true;
    };
}

void waitUntil(const std::atomic<bool>& flag)
{
    while (!flag)
        std::this_thread::yield();
}

}  // namespace

TEST(SearchWorkers, OnlyTheCurrentSearchsDeliveriesAreTaken)
{
    SearchWorkers workers(4);
    std::atomic<bool> firstBegun{false}, firstLeft{false};
    std::shared_ptr<SearchWorker> first;
    // The worker is stored before begun is set, so first can be dereferenced once waitUntil
    // returns.
    const quint64 firstGeneration = workers.start([&](const std::shared_ptr<SearchWorker>& worker, quint64 g) {
        first = worker;
        untilStopped(firstBegun, firstLeft)(worker, g);
    });
    waitUntil(firstBegun);
    EXPECT_TRUE(workers.batchTaken(firstGeneration, *first));

    workers.stopCurrent();
    EXPECT_FALSE(workers.batchTaken(firstGeneration, *first)) << "a stopped search's batch is dropped";
    EXPECT_FALSE(workers.ended(firstGeneration)) << "a stopped search's end is not the current one's";

    std::atomic<bool> secondBegun{false}, secondLeft{false};
    std::shared_ptr<SearchWorker> second;
    const quint64 secondGeneration = workers.start([&](const std::shared_ptr<SearchWorker>& worker, quint64 g) {
        second = worker;
        untilStopped(secondBegun, secondLeft)(worker, g);
    });
    waitUntil(secondBegun);
    EXPECT_NE(firstGeneration, secondGeneration);
    EXPECT_FALSE(workers.batchTaken(firstGeneration, *first));
    EXPECT_TRUE(workers.batchTaken(secondGeneration, *second));
}

TEST(SearchWorkers, AStoppedWorkerIsKeptUntilItsThreadEndsThenJoinedAtTheNextStart)
{
    SearchWorkers workers(4);
    std::atomic<bool> begun{false}, left{false};
    std::shared_ptr<SearchWorker> stopped;
    workers.start([&](const std::shared_ptr<SearchWorker>& worker, quint64 g) {
        stopped = worker;
        untilStopped(begun, left)(worker, g);
    });
    waitUntil(begun);
    workers.stopCurrent();
    EXPECT_EQ(workers.retiredCount(), 1);
    // Only after done is set can the next start join this worker.
    waitUntil(stopped->done);

    std::atomic<bool> nextBegun{false}, nextLeft{false};
    workers.start(untilStopped(nextBegun, nextLeft));
    EXPECT_EQ(workers.retiredCount(), 0) << "the ended worker was joined at the start";
}

TEST(SearchWorkers, TheCurrentSearchsEndJoinsItsWorker)
{
    SearchWorkers workers(4);
    std::shared_ptr<SearchWorker> current;
    std::atomic<bool> begun{false};
    // This work returns at once, so its thread ends without a stop.
    const quint64 generation = workers.start([&](const std::shared_ptr<SearchWorker>& worker, quint64) {
        current = worker;
        begun = true;
    });
    waitUntil(begun);
    waitUntil(current->done);
    // ended is true only for the current generation and only on the first call, which has joined
    // the worker's thread.
    EXPECT_FALSE(workers.ended(generation + 1));
    EXPECT_TRUE(workers.ended(generation));
    EXPECT_FALSE(current->thread.joinable());
    EXPECT_FALSE(workers.ended(generation)) << "a search ends once";
}

TEST(SearchWorkers, DestructionStopsAndJoinsTheCurrentAndTheStoppedWorkers)
{
    // The flags outlive the block, so they can be read after the SearchWorkers is destroyed; if
    // destruction did not set stop, both workers would spin forever and the test would hang.
    std::atomic<bool> firstBegun{false}, firstLeft{false}, secondBegun{false}, secondLeft{false};
    {
        SearchWorkers workers(4);
        workers.start(untilStopped(firstBegun, firstLeft));
        waitUntil(firstBegun);
        workers.stopCurrent();
        workers.start(untilStopped(secondBegun, secondLeft));
        waitUntil(secondBegun);
    }
    EXPECT_TRUE(firstLeft);
    EXPECT_TRUE(secondLeft);
}
