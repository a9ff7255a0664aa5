#pragma once

#include "components/audio/AudioFrameSource.h"
#include "components/audio/PlaybackCursor.h"
#include "components/audio/SampleRing.h"

#include <QString>

#include <array>
#include <atomic>
#include <mutex>
#include <thread>

// What a voice plays: a file or audio in memory, over a range.
struct VoiceFeedWhat {
    QString path;               // a file, or
    AudioFrameSourcePtr audio;  // audio in memory
    PlayRange range;
};

// One play of a voice, from its cue to its end or stop, shared by three threads:
// - the voice's own feeding thread opens the audio and decodes the range in play order (loops
//   unrolled) at the device's rate and channels into the ring;
// - the device's thread takes the frames from the ring (see AudioDevice), and alone writes the
//   play's phase, start, count and meter;
// - the voice (window thread) reads both through atomics and tells the device what to do
//   through its command queue.
// A stop ends the play: the next play of the voice is a new feed.
class VoiceFeed {
public:
    static constexpr int MaxChannels = 8;

    enum Phase : int {
        Idle,     // not yet told to start
        Waiting,  // told to start on a frame or with a leader
        Playing,
        Paused,
        Ended,      // played its range out
        Cancelled,  // its leader stopped or ended before the frame it was to start on
    };

    using What = VoiceFeedWhat;

    VoiceFeed(What what, int deviceRate, int deviceChannels);
    ~VoiceFeed();  // stops the feeding thread
    VoiceFeed(const VoiceFeed&) = delete;
    VoiceFeed& operator=(const VoiceFeed&) = delete;

    // Starts the feeding thread; stopFeeding() ends its work early (the feed is being let go).
    void start();
    void stopFeeding() { m_stop = true; }

    SampleRing ring;

    // ---- written by the feeding thread
    // Set once the audio is open; order() and the formats are valid from then on.
    std::atomic<bool> opened{false};
    // CueSeconds (or all of the range) are in the ring.
    std::atomic<bool> cued{false};
    // The last frame of the range is in the ring (or the feed failed).
    std::atomic<bool> done{false};
    std::atomic<bool> failed{false};
    const PlayOrder& order() const { return m_order; }
    int sourceRate() const { return m_sourceRate; }
    int sourceChannels() const { return m_sourceChannels; }
    // Frames of the audio (files: as their headers say, exact for PCM).
    qint64 sourceFrames() const { return m_sourceFrames; }
    QString errorText() const;

    // ---- written by the device's thread only
    std::atomic<int> phase{Idle};
    std::atomic<qint64> startedAt{-1};  // engine frame of the first frame handed over
    std::atomic<qint64> played{0};      // frames handed to the device
    std::array<std::atomic<float>, MaxChannels> peaks{};
    // Set when the device has let go of the feed for good: it may then be freed.
    std::atomic<bool> released{false};

    // ---- written by the window thread, read by the device's
    std::atomic<float> gain{1.0f};

    // The device's own bookkeeping; only its thread touches these.
    struct DeviceSide {
        qint64 startFrame = -1;         // engine frame to start on, -1: as soon as frames are there
        VoiceFeed* leader = nullptr;    // start when the leader has played leaderPlayed frames
        qint64 leaderPlayed = 0;
        qint64 periodPlayedBefore = 0;  // played at the start of this period
        qint64 periodOffset = -1;       // where in this period its frames began, -1: none
        qint64 periodFrames = 0;        // frames it handed over this period
    } device;

    // Frames of the device for frames of the audio, and back.
    qint64 toDeviceFrames(qint64 sourceFrames) const;
    qint64 toSourceFrames(qint64 deviceFrames) const;

private:
    void run();
    bool feed();
    bool push(const float* frames, qint64 count);
    void fail(const QString& why);

    What m_what;
    int m_deviceRate;
    int m_deviceChannels;
    PlayOrder m_order;
    int m_sourceRate = 0;
    int m_sourceChannels = 0;
    qint64 m_sourceFrames = 0;
    qint64 m_cueFrames = 0;
    mutable std::mutex m_errorMutex;
    QString m_error;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};
