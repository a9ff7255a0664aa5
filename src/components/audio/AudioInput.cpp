/*
 * Moves recorded frames from a device's thread to the owner's thread. deliver() writes them into a
 * SampleRing and counts those that find no room, and a 50 ms QTimer drains the ring to the sink in
 * stretches of HandFrames. start() builds the ring and resets the counters before the device
 * starts. stop() stops the device before a last drain, so everything delivered reaches the sink.
 * The null input makes a sine from elapsed steady-clock time on its own thread.
 */
#include "components/audio/AudioInput.h"

#include "core/DiagnosticLog.h"
#include "components/audio/PortAudioInput.h"

#include <algorithm>
#include <cmath>

namespace {
// Frames handed to the sink at a time.
constexpr qint64 HandFrames = 4096;
// How often the null input's thread delivers.
constexpr std::chrono::milliseconds NullInputTick{10};
}  // namespace

AudioInput::AudioInput(QObject* parent) : QObject(parent)
{
    m_gather.setInterval(50);
    connect(&m_gather, &QTimer::timeout, this, [this] {
        gather();
        Q_EMIT recorded(framesRecorded());
    });
}

AudioInput::~AudioInput() = default;

bool AudioInput::start(int sampleRate, int channels)
{
    stop();
    m_error.clear();
    if (sampleRate <= 0 || channels <= 0) {
        m_error = "recording: the format " + QString::number(sampleRate) + " Hz, " + QString::number(channels) +
                  " channels is not possible";
        return false;
    }
    m_rate = sampleRate;
    m_channels = channels;
    // Made before the device starts: its thread only ever writes into it.
    m_ring = std::make_unique<SampleRing>(std::max<qint64>(1, qint64(m_bufferSeconds * sampleRate)), channels);
    // Sized once for the largest stretch gather() hands over, 4096 frames; in stereo that is 8192
    // floats.
    m_handed.assign(size_t(HandFrames * channels), 0.0f);
    m_frames = 0;
    m_lost = 0;
    m_lostReported = 0;
    // On failure m_recording stays false and the timer is not started, so stop() does nothing for
    // this attempt.
    if (!startDevice()) {
        brGeneral::WriteDebugLine("Recording could not start: " + m_error);
        return false;
    }
    m_recording = true;
    m_gather.start();
    return true;
}

void AudioInput::stop()
{
    if (!m_recording)
        return;
    stopDevice();
    m_gather.stop();
    m_recording = false;
    gather();
    // Lost frames are also shown in seconds; for example, 24000 at 48000 Hz prints as 0.50 s.
    if (m_lostReported > 0)
        brGeneral::WriteDebugLine(QStringLiteral("Recording ended with %1 frames of the input lost (%2 s)")
                                      .arg(m_lostReported)
                                      .arg(double(m_lostReported) / m_rate, 0, 'f', 2));
}

void AudioInput::deliver(const float* frames, qint64 count)
{
    if (count <= 0 || !m_ring)
        return;
    const qint64 kept = m_ring->write(frames, count);
    // Only the device's thread writes these counters, so a plain load and store needs no
    // read-modify-write. The release on m_lost pairs with the acquire in reportLost().
    m_frames.store(m_frames.load(std::memory_order_relaxed) + kept, std::memory_order_relaxed);
    if (kept < count)
        m_lost.store(m_lost.load(std::memory_order_relaxed) + (count - kept), std::memory_order_release);
}

void AudioInput::gather()
{
    if (!m_ring)
        return;
    // Only what is there now: a device delivering on meanwhile waits for the next gather.
    for (qint64 left = m_ring->available(); left > 0;) {
        const qint64 got = m_ring->read(m_handed.data(), std::min(left, HandFrames));
        if (got <= 0)
            break;
        left -= got;
        if (m_sink)
            m_sink->receive(m_handed.data(), got);
    }
    reportLost();
}

void AudioInput::reportLost()
{
    const qint64 lost = m_lost.load(std::memory_order_acquire);
    if (lost == m_lostReported)
        return;
    // The log gets only the first loss of a take; overrun() is emitted each time the total grows.
    if (m_lostReported == 0)
        brGeneral::WriteDebugLine(QStringLiteral("Recording fell behind its input: %1 frames lost so far").arg(lost));
    m_lostReported = lost;
    Q_EMIT overrun(lost);
}

// ---------------------------------------------------------------- the null input

NullAudioInput::NullAudioInput(QObject* parent) : AudioInput(parent) {}

NullAudioInput::~NullAudioInput() { stop(); }

float NullAudioInput::signalAt(qint64 frame, int sampleRate)
{
    // The phase from the frame's number, so it runs on unbroken from one delivery to the next.
    const double cycles = std::fmod(double(frame) * kFrequency / sampleRate, 1.0);
    // The amplitude is 10^(-6/20), about 0.501. At 48000 Hz a cycle takes 48 frames, so frame 24
    // is half a cycle in, where the sine is 0.
    return float(std::pow(10.0, kLevelDb / 20.0) * std::sin(2 * M_PI * cycles));
}

bool NullAudioInput::startDevice()
{
    m_block.assign(size_t(HandFrames * m_channels), 0.0f);
    m_produced = 0;
    m_stop = false;
    m_begun = std::chrono::steady_clock::now();
    m_thread = std::thread([this] { run(); });
    return true;
}

void NullAudioInput::stopDevice()
{
    if (m_thread.joinable()) {
        m_stop = true;
        m_thread.join();
    }
    // One last produce() runs on the owner's thread after the thread has joined, delivering the
    // frames due up to now.
    produce();
}

void NullAudioInput::run()
{
    while (!m_stop) {
        produce();
        std::this_thread::sleep_for(NullInputTick);
    }
}

void NullAudioInput::produce()
{
    const qint64 elapsedUs = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - m_begun).count();
    // Frames owed by the clock, less those already made. For example, 10 ms in at 48000 Hz with
    // none produced, 480 are due. Every channel of a frame gets the same sample.
    const qint64 due = elapsedUs * m_rate / 1000000 - m_produced;
    for (qint64 done = 0; done < due;) {
        const qint64 n = std::min(due - done, HandFrames);
        for (qint64 i = 0; i < n; ++i)
            std::fill_n(m_block.begin() + i * m_channels, m_channels, signalAt(m_produced + i, m_rate));
        m_produced += n;
        done += n;
        deliver(m_block.data(), n);
    }
}

// ---------------------------------------------------------------- choice of input

namespace {

// Without a sound system: every start fails with the reason.
class NoAudioInput final : public AudioInput {
public:
    using AudioInput::AudioInput;
    QString deviceName() const override { return QStringLiteral("none"); }

protected:
    bool startDevice() override
    {
        m_error = QStringLiteral("recording: this program was built without a sound system");
        return false;
    }
    void stopDevice() override {}
};

}  // namespace

std::unique_ptr<AudioInput> createAudioInput(QObject* parent)
{
    // The environment choice wins over PortAudio. With neither, an input is returned that fails at
    // start() with its reason.
    if (qEnvironmentVariable("HAVREL_AUDIO_INPUT").compare("null", Qt::CaseInsensitive) == 0) {
        brGeneral::WriteDebugLine("Sound input: none (null device)");
        return std::make_unique<NullAudioInput>(parent);
    }
    if (auto device = createPortAudioInput(parent)) {
        brGeneral::WriteDebugLine("Sound input: PortAudio");
        return device;
    }
    return std::make_unique<NoAudioInput>(parent);
}

std::unique_ptr<AudioInput> createAudioInput(const QString& device, QObject* parent)
{
    const QString name = device.trimmed();
    // An empty name or the environment choice falls back to the default choice above. "null" is
    // matched without regard to case, and a name PortAudio cannot make gives the failing input.
    if (name.isEmpty() || qEnvironmentVariable("HAVREL_AUDIO_INPUT").compare("null", Qt::CaseInsensitive) == 0)
        return createAudioInput(parent);
    if (name.compare(QLatin1String("null"), Qt::CaseInsensitive) == 0) {
        brGeneral::WriteDebugLine("Sound input: none (null device, chosen)");
        return std::make_unique<NullAudioInput>(parent);
    }
    if (auto input = createPortAudioInput(name, parent)) {
        brGeneral::WriteDebugLine("Sound input: PortAudio, " + name);
        return input;
    }
    return std::make_unique<NoAudioInput>(parent);
}
