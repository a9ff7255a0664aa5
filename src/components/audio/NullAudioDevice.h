#pragma once

#include "components/audio/AudioDevice.h"

#include <mutex>
#include <thread>

// The device of a machine without sound, and of tests: a thread takes one period of frames
// every period's time by the monotonic clock (several at once when it fell behind, so the
// clock keeps to real time), and keeps the last 'tapSeconds' of what it took.
class NullAudioDevice final : public AudioDevice {
public:
    NullAudioDevice(int rate, int channels, int period, int tapSeconds);
    ~NullAudioDevice() override;

    std::vector<float> tapped(qint64 from, qint64 frames) const override;
    qint64 tapStart() const override;
    qint64 tapEnd() const override;

private:
    void run();
    void record(const float* frames, qint64 count);

    std::vector<float> m_tap;  // a ring of frames; engine frame f at (f % capacity)
    qint64 m_tapCapacity = 0;
    qint64 m_tapEnd = 0;
    mutable std::mutex m_tapMutex;  // the tap, between the device's thread and readers
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};
