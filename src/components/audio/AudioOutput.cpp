/*
 * Wraps one engine voice for playing a range of in-memory audio. open() only checks and records a
 * format. start() stops what was playing, checks the audio and the range, then loads and plays the
 * voice. The voice's position and end signals are forwarded.
 */
#include "components/audio/AudioOutput.h"

#include "components/audio/AudioEngine.h"
#include "components/audio/AudioVoice.h"

AudioOutput::AudioOutput(const QString& device, QObject* parent)
    : QObject(parent), m_voice(AudioEngine::instance().createVoice(device))
{
    connect(m_voice.get(), &AudioVoice::positionChanged, this, &AudioOutput::positionChanged);
    connect(m_voice.get(), &AudioVoice::finished, this, &AudioOutput::finished);
}

AudioOutput::~AudioOutput() = default;

QString AudioOutput::deviceName() const
{
    // Any device the engine names other than the null one is reported as "portaudio".
    return m_voice->deviceName() == QLatin1String("null") ? QStringLiteral("null") : QStringLiteral("portaudio");
}

bool AudioOutput::open(int sampleRate, int channels)
{
    if (sampleRate <= 0 || channels <= 0) {
        m_error = "opening the sound output: the format " + QString::number(sampleRate) + " Hz, " + QString::number(channels) +
                  " channels is not possible";
        return false;
    }
    m_rate = sampleRate;
    m_channels = channels;
    return true;
}

void AudioOutput::close()
{
    stop();
    m_rate = m_channels = 0;
}

bool AudioOutput::start(AudioFrameSourcePtr audio, const PlayRange& range)
{
    stop();
    if (!audio || audio->frames() == 0) {
        m_error = "playing the audio: there is no audio";
        return false;
    }
    // The range is checked against the audio's length before anything is loaded, so an empty range
    // fails without touching the voice.
    const PlayOrder order(range, audio->frames());
    if (order.length() == 0) {
        m_error = "playing the audio: the range to play is empty";
        return false;
    }
    // The format recorded is the audio's own, replacing whatever an earlier open() set.
    if (!open(audio->sampleRate(), audio->channels()))
        return false;
    if (!m_voice->load(std::move(audio), range)) {
        m_error = m_voice->errorText();
        return false;
    }
    m_voice->play();
    return true;
}

void AudioOutput::stop() { m_voice->stop(); }
void AudioOutput::setPaused(bool paused) { m_voice->setPaused(paused); }
bool AudioOutput::isPlaying() const { return m_voice->isPlaying(); }
bool AudioOutput::isPaused() const { return m_voice->isPaused(); }
qint64 AudioOutput::position() const { return m_voice->position(); }

std::unique_ptr<AudioOutput> createAudioOutput(QObject* parent) { return std::make_unique<AudioOutput>(QString(), parent); }
