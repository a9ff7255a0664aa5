#pragma once

#include "components/audio/AudioDevice.h"
#include "components/audio/PeriodClock.h"

#include <mutex>

// The device of a machine without sound, and of tests: its stream is a clock that takes one
// period of frames every period's time (see PeriodClock), and keeps the last 'tapSeconds' of
// what it took by engine frame (silence where nothing was heard).
//
// It can act out a sound card going away, so that the engine's watch over its streams runs
// on a machine without one: loseStream() ends the stream with notice, as a driver's
// finished callback gives it, or stalls it without notice, as a card that stops taking
// frames does; until returnStream() it cannot open again.
class NullAudioDevice final : public AudioDevice {
public:
    enum class Loss { Ends, Stalls };

    NullAudioDevice(int rate, int channels, int period, int tapSeconds);
    ~NullAudioDevice() override;

    void loseStream(Loss how);
    void returnStream();

    std::vector<float> tapped(qint64 from, qint64 frames) const override;
    qint64 tapStart() const override;
    qint64 tapEnd() const override;

protected:
    bool openStream(QString& why) override;
    void closeStream() override;

private:
    enum Lost : int { NotLost, Ending, Ended, Stalled };
    void takePeriod();
    void record(qint64 engineFrame, const float* frames, qint64 count);

    PeriodClock m_clock;
    std::vector<float> m_buffer;
    std::atomic<int> m_lost{NotLost};

    std::vector<float> m_tap;  // a ring of frames; engine frame f at (f % capacity)
    qint64 m_tapCapacity = 0;
    qint64 m_tapEnd = 0;
    mutable std::mutex m_tapMutex;  // the tap, between the device's thread and readers
};
