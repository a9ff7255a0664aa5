#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

// A thread that takes one period of frames every period's time by the monotonic clock
// (several at once when it fell behind, so that the count keeps to real time): the null
// device's stream, and the stand-in that keeps a device's voices moving while its own stream
// is missing.
class PeriodClock {
public:
    PeriodClock() = default;
    ~PeriodClock() { stop(); }
    PeriodClock(const PeriodClock&) = delete;
    PeriodClock& operator=(const PeriodClock&) = delete;

    // Calls 'takePeriod' on a thread of its own once for every 'period' frames at 'rate'
    // until stop(); a clock already running goes on as it was.
    void start(std::function<void()> takePeriod, int rate, int period)
    {
        if (isRunning())
            return;
        m_takePeriod = std::move(takePeriod);
        m_stop = false;
        m_thread = std::thread([this, rate, period] { run(rate, period); });
    }

    // Ends the thread; once this returns 'takePeriod' is not running and never runs again.
    void stop()
    {
        if (!isRunning())
            return;
        m_stop = true;
        m_thread.join();
    }

    bool isRunning() const { return m_thread.joinable(); }

private:
    void run(int rate, int period)
    {
        using Clock = std::chrono::steady_clock;
        const auto periodTime = std::chrono::nanoseconds((long long)period * 1000000000 / rate);
        const auto begun = Clock::now();
        long long periods = 0;
        while (!m_stop) {
            // Every period due by now, so a late wake-up does not slow the clock.
            while (begun + periodTime * (periods + 1) <= Clock::now() && !m_stop) {
                m_takePeriod();
                ++periods;
            }
            std::this_thread::sleep_until(begun + periodTime * (periods + 1));
        }
    }

    std::function<void()> m_takePeriod;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};
