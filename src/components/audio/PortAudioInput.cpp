#include "components/audio/PortAudioInput.h"

#ifdef HAVREL_HAVE_PORTAUDIO

#include "components/audio/PortAudioDevice.h"

#include <portaudio.h>

namespace {

class PortAudioInput final : public AudioInput {
public:
    using AudioInput::AudioInput;
    ~PortAudioInput() override { stop(); }

    QString deviceName() const override { return QStringLiteral("portaudio"); }

protected:
    bool startDevice() override
    {
        if (!portAudioReady())
            return failWith(QStringLiteral("the sound system could not start"));
        const PaDeviceIndex device = Pa_GetDefaultInputDevice();
        const PaDeviceInfo* info = device == paNoDevice ? nullptr : Pa_GetDeviceInfo(device);
        if (!info || info->maxInputChannels < 1)
            return failWith(QStringLiteral("there is no input device"));
        PaStreamParameters in{};
        in.device = device;
        in.channelCount = m_channels;
        in.sampleFormat = paFloat32;
        in.suggestedLatency = info->defaultHighInputLatency;
        PaError rc = Pa_OpenStream(&m_stream, &in, nullptr, m_rate, paFramesPerBufferUnspecified, paNoFlag,
                                   &PortAudioInput::callback, this);
        if (rc == paNoError)
            rc = Pa_StartStream(m_stream);
        if (rc != paNoError) {
            closeStream();
            return failWith(QString::fromUtf8(Pa_GetErrorText(rc)));
        }
        return true;
    }

    void stopDevice() override { closeStream(); }

private:
    bool failWith(const QString& why)
    {
        m_error = QStringLiteral("recording: ") + why;
        return false;
    }

    void closeStream()
    {
        if (!m_stream)
            return;
        if (!Pa_IsStreamStopped(m_stream))
            Pa_StopStream(m_stream);
        Pa_CloseStream(m_stream);
        m_stream = nullptr;
    }

    static int callback(const void* input, void*, unsigned long frames, const PaStreamCallbackTimeInfo*,
                        PaStreamCallbackFlags, void* self)
    {
        if (input)
            static_cast<PortAudioInput*>(self)->deliver(static_cast<const float*>(input), qint64(frames));
        return paContinue;
    }

    PaStream* m_stream = nullptr;
};

}  // namespace

std::unique_ptr<AudioInput> createPortAudioInput(QObject* parent) { return std::make_unique<PortAudioInput>(parent); }

#else

std::unique_ptr<AudioInput> createPortAudioInput(QObject*) { return nullptr; }

#endif
