#include "components/audio/AudioInput.h"

#include "core/DiagnosticLog.h"
#include "components/audio/PortAudioInput.h"

#include <cmath>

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
    {
        std::lock_guard lock(m_mutex);
        m_arrived.clear();
    }
    m_frames = 0;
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
}

void AudioInput::deliver(const float* frames, qint64 count)
{
    if (count <= 0)
        return;
    std::lock_guard lock(m_mutex);
    m_arrived.insert(m_arrived.end(), frames, frames + count * m_channels);
    m_frames += count;
}

void AudioInput::gather()
{
    if (m_channels <= 0)
        return;
    m_handed.clear();
    {
        std::lock_guard lock(m_mutex);
        m_handed.swap(m_arrived);
    }
    if (m_sink && !m_handed.empty())
        m_sink->receive(m_handed.data(), qint64(m_handed.size()) / m_channels);
}

// ---------------------------------------------------------------- the null input

NullAudioInput::NullAudioInput(QObject* parent) : AudioInput(parent)
{
    m_tick.setInterval(20);
    connect(&m_tick, &QTimer::timeout, this, &NullAudioInput::produce);
}

float NullAudioInput::signalAt(qint64 frame, int sampleRate)
{
    // The phase from the frame's number, so it runs on unbroken from one delivery to the next.
    const double cycles = std::fmod(double(frame) * kFrequency / sampleRate, 1.0);
    return float(std::pow(10.0, kLevelDb / 20.0) * std::sin(2 * M_PI * cycles));
}

bool NullAudioInput::startDevice()
{
    m_produced = 0;
    m_clock.start();
    m_tick.start();
    return true;
}

void NullAudioInput::stopDevice()
{
    produce();
    m_tick.stop();
}

void NullAudioInput::produce()
{
    const qint64 due = m_clock.nsecsElapsed() * m_rate / 1000000000 - m_produced;
    if (due <= 0)
        return;
    std::vector<float> frames(size_t(due * m_channels));
    for (qint64 i = 0; i < due; ++i) {
        const float sample = signalAt(m_produced + i, m_rate);
        std::fill(frames.begin() + i * m_channels, frames.begin() + (i + 1) * m_channels, sample);
    }
    m_produced += due;
    deliver(frames.data(), due);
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
