#pragma once

#include "editor/AudioBlocks.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>

// What to play: frames [start, end) of a version of the audio, with an optional loop inside
// that range: on reaching loopEnd playback jumps back to loopStart until the loop section has
// played loopCount times in all (0: until stopped), then goes on to 'end'.
struct PlayRange {
    AudioVersion audio;
    qint64 start = 0;
    qint64 end = -1;  // -1: the end of the audio
    qint64 loopStart = -1;
    qint64 loopEnd = -1;  // no loop unless loopStart < loopEnd
    int loopCount = 0;
};

// Walks a PlayRange: hands out frames in play order, following the loop. Used by every output,
// so that a real device and the null one agree on positions, loops and the end.
class PlaybackCursor {
public:
    PlaybackCursor() = default;
    explicit PlaybackCursor(const PlayRange& range);

    // The next frame to play (a frame of the audio).
    qint64 position() const { return m_position; }
    bool atEnd() const { return m_position >= m_end; }
    // Times playback has jumped back to the loop start.
    int loopsRepeated() const { return m_repeats; }

    // The next frames (up to 'frames') in play order, interleaved in 'outChannels' channels
    // (a mono source goes to every channel, a wider one is folded onto the last), into 'out',
    // or only skipped when 'out' is null. Answers the frames delivered: fewer only at the end.
    qint64 render(float* out, qint64 frames, int outChannels);

private:
    AudioVersion m_audio;
    qint64 m_position = 0;
    qint64 m_end = 0;
    qint64 m_loopStart = -1;
    qint64 m_loopEnd = -1;
    int m_loopCount = 0;
    int m_repeats = 0;
};

// A place to play audio. One range plays at a time; start() replaces what was playing.
// Positions are frames of the audio being played. finished() comes when the range has played
// to its end by itself (never after stop()); positionChanged() comes about every 20 ms while playing.
class AudioOutput : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~AudioOutput() override = default;

    // "null" or "portaudio".
    virtual QString deviceName() const = 0;
    // Opens the device for a format (start() opens it at the audio's format when needed).
    virtual bool open(int sampleRate, int channels) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    int sampleRate() const { return m_rate; }
    int channels() const { return m_channels; }

    virtual bool start(const PlayRange& range) = 0;
    virtual void stop() = 0;
    virtual void setPaused(bool paused) = 0;
    virtual bool isPlaying() const = 0;  // true while paused too
    bool isPaused() const { return m_paused; }
    virtual qint64 position() const = 0;

    QString errorText() const { return m_error; }

Q_SIGNALS:
    void positionChanged(qint64 frame);
    void finished();

protected:
    int m_rate = 0;
    int m_channels = 0;
    bool m_paused = false;
    QString m_error;
};

// No device: the position runs on in real time by a monotonic clock, so playing, positions,
// loops and the end behave as on a sound card. For machines without sound and for tests.
class NullAudioOutput final : public AudioOutput {
    Q_OBJECT
public:
    explicit NullAudioOutput(QObject* parent = nullptr);

    QString deviceName() const override { return QStringLiteral("null"); }
    bool open(int sampleRate, int channels) override;
    void close() override;
    bool isOpen() const override { return m_open; }
    bool start(const PlayRange& range) override;
    void stop() override;
    void setPaused(bool paused) override;
    bool isPlaying() const override { return m_playing; }
    qint64 position() const override;

private:
    void catchUp() const;
    void tick();

    bool m_open = false;
    bool m_playing = false;
    mutable PlaybackCursor m_cursor;
    mutable qint64 m_consumed = 0;  // frames taken from the cursor since start
    qint64 m_pausedFrames = 0;      // frames of elapsed time spent paused
    QElapsedTimer m_clock;
    QElapsedTimer m_pauseClock;
    QTimer m_tick;
};

// The output the program plays through: PortAudio's default device when built with it and a
// device is present, else the null device. HAVREL_AUDIO_OUTPUT=null always gives the null device.
std::unique_ptr<AudioOutput> createAudioOutput(QObject* parent = nullptr);
