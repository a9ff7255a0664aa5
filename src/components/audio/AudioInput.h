#pragma once

#include "components/audio/SampleRing.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

// Where an input's frames go: called on the thread that owns the input, in order, about every
// 50 ms while recording and once more when it stops.
class AudioInputSink {
public:
    virtual ~AudioInputSink() = default;
    // 'count' interleaved frames in the input's format (sampleRate(), channels()).
    virtual void receive(const float* frames, qint64 count) = 0;
};

// A place to record audio from, beside AudioOutput: the cart editor's recording and the
// players' recorder. start() opens the device in a format and frames arrive on the device's
// own thread; they are handed on to the sink on the thread that owns the input, a short
// stretch at a time, so a long take never waits in one huge buffer.
//
// Between the two threads the frames go through a lock-free ring of BufferSeconds, made at
// start(): the device's thread never locks, allocates or waits. When the owner falls further
// behind than the ring holds, what finds no room is lost: counted (framesLost()), reported
// (overrun(), and in the diagnostic log), never held in memory that grows.
class AudioInput : public QObject {
    Q_OBJECT
public:
    explicit AudioInput(QObject* parent = nullptr);
    ~AudioInput() override;

    // "null" or "portaudio".
    virtual QString deviceName() const = 0;

    // Starts a new take in a format; false with errorText() when the device cannot record.
    bool start(int sampleRate, int channels);
    // Ends the take; what arrived up to now is kept.
    void stop();
    bool isRecording() const { return m_recording; }
    int sampleRate() const { return m_rate; }
    int channels() const { return m_channels; }
    // Frames recorded since start(): those that reached the ring.
    qint64 framesRecorded() const { return m_frames.load(); }
    // Frames of this take the device delivered that found the ring full, and were lost.
    qint64 framesLost() const { return m_lost.load(); }
    // The seconds the ring holds, from the next start().
    static constexpr double BufferSeconds = 4.0;
    void setBufferSeconds(double seconds) { m_bufferSeconds = seconds; }
    // Where the frames go from now on (null: nowhere); not owned.
    void setSink(AudioInputSink* sink) { m_sink = sink; }

    QString errorText() const { return m_error; }

Q_SIGNALS:
    // About every 50 ms while recording: the frames recorded so far.
    void recorded(qint64 frames);
    // Frames were lost since the last report (the ring was full): 'total' of this take.
    void overrun(qint64 total);

protected:
    // Open and start the device for m_rate and m_channels; false with m_error set.
    virtual bool startDevice() = 0;
    virtual void stopDevice() = 0;
    // Frames that arrived (interleaved, m_channels wide); called on the device's one thread
    // (or on the owner's while the device is stopped). Never locks or allocates.
    void deliver(const float* frames, qint64 count);

    int m_rate = 0;
    int m_channels = 0;
    QString m_error;

private:
    // Hands what arrived to the sink; reports frames lost since the last time.
    void gather();
    void reportLost();

    bool m_recording = false;
    double m_bufferSeconds = BufferSeconds;
    std::unique_ptr<SampleRing> m_ring;  // written by the device's thread, read by the owner's
    std::vector<float> m_handed;         // a stretch of the ring on its way to the sink
    AudioInputSink* m_sink = nullptr;
    std::atomic<qint64> m_frames{0};
    std::atomic<qint64> m_lost{0};
    qint64 m_lostReported = 0;
    QTimer m_gather;
};

// No device: a known signal delivered in real time by a monotonic clock on a thread of its
// own, as a sound card's driver delivers (a 1 kHz sine at -6 dBFS in every channel, its phase
// carried from one delivery to the next), so recording can be used and tested on a machine
// without sound.
class NullAudioInput final : public AudioInput {
    Q_OBJECT
public:
    static constexpr double kFrequency = 1000.0;
    static constexpr double kLevelDb = -6.0;

    explicit NullAudioInput(QObject* parent = nullptr);
    ~NullAudioInput() override;
    QString deviceName() const override { return QStringLiteral("null"); }
    // The sample the signal has at a frame of the take.
    static float signalAt(qint64 frame, int sampleRate);

protected:
    bool startDevice() override;
    void stopDevice() override;

private:
    void run();
    // Delivers the frames due by now.
    void produce();

    std::vector<float> m_block;  // made at start: the thread never allocates
    std::chrono::steady_clock::time_point m_begun;
    qint64 m_produced = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// The input the program records from: PortAudio's default input device when built with it,
// else one that cannot record. HAVREL_AUDIO_INPUT=null gives the null input.
std::unique_ptr<AudioInput> createAudioInput(QObject* parent = nullptr);
// The input a name chooses (the recorder's input in the Audio Settings): empty, the one
// above; "null" (or HAVREL_AUDIO_INPUT=null), the null input; any other name, PortAudio's
// input device of that name, which fails to start, naming it, when it is not there.
std::unique_ptr<AudioInput> createAudioInput(const QString& device, QObject* parent);
