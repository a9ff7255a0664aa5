#pragma once

#include "components/audio/PeriodClock.h"
#include "components/audio/VoiceFeed.h"

#include <QString>

#include <array>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <vector>

// What the window thread tells a device's thread, through a queue without locks.
struct DeviceCommand {
    enum Kind { Start, Pause, Resume, Remove } kind = Start;
    VoiceFeed* feed = nullptr;
    qint64 frame = -1;            // Start: the engine frame, -1 as soon as frames are there
    VoiceFeed* leader = nullptr;  // Start: with a leader instead of on a frame
    qint64 leaderPlayed = 0;
};

// One output stream and the voices mixed into it. The device's thread calls mix() for each
// period it takes: it applies the queued commands, adds every playing voice's frames with its
// gain and counts the engine clock. mix() never locks, allocates or waits: its voice table,
// command queue and scratch buffer are made with the device.
//
// The window thread sends commands, and keeps each feed alive until the device has let go of
// it (retire(), collect()).
//
// The stream is watched (watch(), from the engine's watchdog thread): when it ends (the
// driver says so: streamEnded()) or stops taking frames (the engine clock stands still for
// StallLimit), the output is lost. The stream is closed, every voice on it is told so (its
// phase Lost: what it had handed over is what was heard) and a stand-in clock takes the
// periods, so commands and positions go on while nothing is heard. The stream is tried again
// every RetryInterval and the stand-in gives way to it when it opens. A device whose stream
// cannot open at first starts the same way. Exactly one of the stream and the stand-in calls
// mix() at any time: each is stopped for good before the other starts.
class AudioDevice {
public:
    static constexpr int MaxVoices = 128;
    static constexpr int MaxPeriod = 4096;
    static constexpr std::chrono::milliseconds StallLimit{1000};
    static constexpr std::chrono::milliseconds RetryInterval{1000};

    AudioDevice(QString name, int rate, int channels, int period);
    // A derived device closes its own stream in its destructor.
    virtual ~AudioDevice();
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;

    QString name() const { return m_name; }
    int rate() const { return m_rate; }
    int channels() const { return m_channels; }
    int period() const { return m_period; }
    // Frames handed to the device so far.
    qint64 clock() const { return m_clock.load(std::memory_order_acquire); }

    // Opens the stream, or starts the stand-in when it cannot open; once, before any voice.
    void begin();
    // Whether the frames the device takes are heard: its stream is running. False while the
    // stand-in takes them (the stream missing or lost).
    bool isHeard() const { return m_heard.load(std::memory_order_acquire); }
    // Why the output was last lost or could not open (empty when it never was).
    QString lossText() const;
    // The watchdog, every few hundred ms: notices a lost stream and tries a missing one again.
    void watch(std::chrono::steady_clock::time_point now);

    // Window thread: queues a command; false when the queue is full (the device is stuck).
    bool send(const DeviceCommand& command);
    // Window thread: holds a feed until the device has let it go, then frees it.
    void retire(std::shared_ptr<VoiceFeed> feed);
    void collect();

    // What the null device was handed (see AudioEngine::tapped); empty on other devices.
    virtual std::vector<float> tapped(qint64 from, qint64 frames) const;
    virtual qint64 tapStart() const { return 0; }
    virtual qint64 tapEnd() const { return 0; }

protected:
    // The device's thread: fills 'out' with 'frames' interleaved frames (any count; mixed a
    // period at a time).
    void mix(float* out, qint64 frames);
    // The device's own stream, whose thread calls mix(): opened (false with 'why' when it
    // cannot) and closed (once this returns, its thread never calls mix() again). Without
    // one of its own, a device never opens: the stand-in keeps its time.
    virtual bool openStream(QString& why);
    virtual void closeStream() {}
    // Any thread (the driver's): the stream has ended and will take no more frames.
    void streamEnded() { m_ended.store(true, std::memory_order_release); }

private:
    void lose(const QString& why);
    void tryStream();
    // Every voice on the device is lost with it; run only while nothing calls mix().
    void loseVoices();
    void startStandIn();
    void mixPeriod(float* out, qint64 frames);
    void apply(const DeviceCommand& command);
    void drop(VoiceFeed* feed);
    // Starts a waiting voice if its frame falls in this period; answers its offset, -1 if not.
    qint64 startOffset(VoiceFeed& feed, qint64 frames);
    void render(VoiceFeed& feed, float* out, qint64 offset, qint64 frames);
    // Adds 'frames' frames of the scratch buffer to 'to' with the voice's gain; the meter.
    void addWithGain(VoiceFeed& feed, float* to, qint64 frames);
    // Reports the voice's marks due before 'playedAfter' frames: played frame p went out on
    // engine frame engineFrameOfPlayed + p.
    void tellMarks(VoiceFeed& feed, qint64 engineFrameOfPlayed, qint64 playedAfter);

    const QString m_name;
    const int m_rate;
    const int m_channels;
    const int m_period;
    std::atomic<qint64> m_clock{0};

    // The command queue: one producer (the window thread), one consumer (the device's thread).
    static constexpr int QueueSize = 1024;
    std::array<DeviceCommand, QueueSize> m_queue{};
    std::atomic<qint64> m_queueHead{0};  // next to write
    std::atomic<qint64> m_queueTail{0};  // next to read

    // Device thread only.
    std::array<VoiceFeed*, MaxVoices> m_voices{};
    int m_voiceCount = 0;
    std::vector<float> m_scratch;

    // Window thread only.
    std::vector<std::shared_ptr<VoiceFeed>> m_retired;

    // The stream's watch: m_heard and m_ended are read anywhere; the rest is the watchdog's.
    std::atomic<bool> m_heard{false};
    std::atomic<bool> m_ended{false};
    bool m_lostOnce = false;  // the output was lost or missing at least once (logged then)
    qint64 m_lastClock = -1;
    std::chrono::steady_clock::time_point m_lastMove;
    std::chrono::steady_clock::time_point m_lastWatch;
    std::chrono::steady_clock::time_point m_nextTry;
    mutable std::mutex m_lossMutex;
    QString m_lossText;
    PeriodClock m_standIn;
    std::atomic<bool> m_standingIn{false};  // the stand-in, not the stream, calls mix()
    std::vector<float> m_standInBuffer;
};
