#pragma once

#include "components/audio/AudioFrameSource.h"
#include "components/audio/PlaybackCursor.h"
#include "components/audio/SampleRing.h"
#include "components/audio/SpscQueue.h"
#include "components/audio/VoiceSource.h"

#include <QString>

#include <array>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// What a voice plays: a file or audio in memory, over a range, and the frames of the audio
// whose handing to the device is reported (sorted).
struct VoiceFeedWhat {
    QString path;               // a file, or
    AudioFrameSourcePtr audio;  // audio in memory
    PlayRange range;
    std::vector<qint64> marks;
};

// A mark's audio frame due to be handed over after 'played' frames of the play (device
// frames, in play order): the feeding thread tells the device's thread before the frame
// goes into the ring.
struct VoiceMarkDue {
    qint64 played = 0;
    qint64 frame = 0;
};

// A mark's audio frame as the device's thread handed it over: on that engine frame.
struct VoiceMarkReached {
    qint64 frame = 0;
    qint64 engineFrame = 0;
};

// One play of a voice, from its cue to its end or stop, shared by three threads:
// - the voice's own feeding thread reads the range from the voice's open source in play order
//   (loops unrolled) at the device's rate and channels into the ring;
// - the device's thread takes the frames from the ring (see AudioDevice), and alone writes the
//   play's phase, start, count, meter and the marks it handed over;
// - the voice (window thread) reads both through atomics and tells the device what to do
//   through its command queue.
// A stop ends the play: the next play of the voice is a new feed, over the same source.
class VoiceFeed {
public:
    static constexpr int MaxChannels = 8;
    static constexpr std::size_t MarkQueueSize = 1024;

    enum Phase : int {
        Idle,     // not yet told to start
        Waiting,  // told to start on a frame or with a leader
        Playing,
        Paused,
        Ended,      // played its range out
        Cancelled,  // its leader stopped or ended before the frame it was to start on
        Lost,       // the device's output was lost while it played or waited to start
    };

    using What = VoiceFeedWhat;

    // 'source' is open; the feed reads it from the range's start when started.
    VoiceFeed(What what, std::unique_ptr<VoiceSource> source, int deviceRate, int deviceChannels);
    ~VoiceFeed();  // stops the feeding thread
    VoiceFeed(const VoiceFeed&) = delete;
    VoiceFeed& operator=(const VoiceFeed&) = delete;

    // Starts the feeding thread; stopFeeding() ends its work early (the feed is being let go).
    void start();
    void stopFeeding();
    // Stops the feeding thread and hands back the source, for the voice's next play.
    std::unique_ptr<VoiceSource> takeSource();

    SampleRing ring;

    // The range fitted to the audio, and the audio's format: valid from the start.
    const PlayOrder& order() const { return m_order; }
    int sourceRate() const { return m_sourceRate; }
    int sourceChannels() const { return m_sourceChannels; }
    qint64 sourceFrames() const { return m_sourceFrames; }

    // ---- written by the feeding thread
    // CueSeconds (or all of the range) are in the ring.
    std::atomic<bool> cued{false};
    // The last frame of the range is in the ring (or the feed failed).
    std::atomic<bool> done{false};
    std::atomic<bool> failed{false};
    QString errorText() const;
    // Marks due, in play order; read by the device's thread.
    SpscQueue<VoiceMarkDue, MarkQueueSize> marksDue;

    // ---- written by the device's thread only
    std::atomic<int> phase{Idle};
    std::atomic<qint64> startedAt{-1};  // engine frame of the first frame handed over
    std::atomic<qint64> played{0};      // frames handed to the device
    std::atomic<qint64> heard{0};       // of them, those handed to a running stream
    std::array<std::atomic<float>, MaxChannels> peaks{};
    // Marks handed over, for the voice to report (one dropped only when it falls 1024 behind).
    SpscQueue<VoiceMarkReached, MarkQueueSize> marksReached;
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
    bool tellMarks(qint64 from, qint64 count, qint64 played);
    bool waitForRoom();
    void fail(const QString& why);

    What m_what;
    std::unique_ptr<VoiceSource> m_source;
    int m_deviceRate;
    int m_deviceChannels;
    PlayOrder m_order;
    int m_sourceRate = 0;
    int m_sourceChannels = 0;
    qint64 m_sourceFrames = 0;
    bool m_toEndOfFile = false;
    qint64 m_cueFrames = 0;
    mutable std::mutex m_errorMutex;
    QString m_error;
    std::atomic<bool> m_stop{false};
    std::mutex m_wakeMutex;  // only for the feeding thread's sleep, never the device's thread
    std::condition_variable m_wake;
    std::thread m_thread;
};
