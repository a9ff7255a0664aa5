#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

// The worker thread of a search that hands its rows to the object's thread in batches
// (the cart search, the reports' play search): its stop flag, and a gate that keeps at most
// a few batches waiting, so that a fast search cannot flood the receiving event loop.
struct SearchWorker {
    explicit SearchWorker(int maxBatchesInFlight) : maxInFlight(maxBatchesInFlight) {}

    std::atomic<bool> stop{false};
    std::atomic<bool> done{false};
    std::thread thread;

    // The worker waits (still heeding stop) until the object's thread has room for a batch.
    void waitForRoom()
    {
        std::unique_lock lock(mutex);
        while (inFlight >= maxInFlight && !stop.load())
            taken.wait_for(lock, std::chrono::milliseconds(10));
        ++inFlight;
    }
    // The object's thread has taken a batch.
    void batchTaken()
    {
        {
            const std::lock_guard lock(mutex);
            --inFlight;
        }
        taken.notify_one();
    }
    void join()
    {
        if (thread.joinable())
            thread.join();
    }

private:
    const int maxInFlight;
    std::mutex mutex;
    std::condition_variable taken;
    int inFlight = 0;  // batches handed over and not yet taken
};
