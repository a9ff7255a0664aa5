#pragma once


#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <atomic>
#include <memory>
#include <mutex>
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
    // Frames recorded since start().
    qint64 framesRecorded() const { return m_frames.load(); }
    // Where the frames go from now on (null: nowhere); not owned.
    void setSink(AudioInputSink* sink) { m_sink = sink; }

    QString errorText() const { return m_error; }

Q_SIGNALS:
    // About every 50 ms while recording: the frames recorded so far.
    void recorded(qint64 frames);

protected:
    // Open and start the device for m_rate and m_channels; false with m_error set.
    virtual bool startDevice() = 0;
    virtual void stopDevice() = 0;
    // Frames that arrived (interleaved, m_channels wide); called on any thread.
    void deliver(const float* frames, qint64 count);

    int m_rate = 0;
    int m_channels = 0;
    QString m_error;

private:
    // Hands what arrived to the sink.
    void gather();

    bool m_recording = false;
    std::mutex m_mutex;          // m_arrived, between the device's thread and the owner's
    std::vector<float> m_arrived;
    std::vector<float> m_handed;  // what is being handed to the sink, outside the lock
    AudioInputSink* m_sink = nullptr;
    std::atomic<qint64> m_frames{0};
    QTimer m_gather;
};

// No device: a known signal delivered in real time by a monotonic clock (a 1 kHz sine at
// -6 dBFS in every channel, its phase carried from one delivery to the next), so recording
// can be used and tested on a machine without sound.
class NullAudioInput final : public AudioInput {
    Q_OBJECT
public:
    static constexpr double kFrequency = 1000.0;
    static constexpr double kLevelDb = -6.0;

    explicit NullAudioInput(QObject* parent = nullptr);
    QString deviceName() const override { return QStringLiteral("null"); }
    // The sample the signal has at a frame of the take.
    static float signalAt(qint64 frame, int sampleRate);

protected:
    bool startDevice() override;
    void stopDevice() override;

private:
    void produce();

    QElapsedTimer m_clock;
    QTimer m_tick;
    qint64 m_produced = 0;
};

// The input the program records from: PortAudio's default input device when built with it,
// else one that cannot record. HAVREL_AUDIO_INPUT=null gives the null input.
std::unique_ptr<AudioInput> createAudioInput(QObject* parent = nullptr);
// The input a name chooses (the recorder's input in the Audio Settings): empty, the one
// above; "null" (or HAVREL_AUDIO_INPUT=null), the null input; any other name, PortAudio's
// input device of that name, which fails to start, naming it, when it is not there.
std::unique_ptr<AudioInput> createAudioInput(const QString& device, QObject* parent);
