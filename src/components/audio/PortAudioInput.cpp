/*
 * Records from a PortAudio input device. startDevice() holds the shared PortAudio lock, picks the
 * default input or the one named, opens a float stream with the inherited channel count and rate,
 * starts it and counts it among the open streams. The stream's callback hands each buffer to
 * deliver(). stopDevice() stops and closes it under the same lock and takes it off the count.
 * Every failure leaves its reason in m_error, after "recording: ".
 */
#include "components/audio/PortAudioInput.h"

#ifdef HAVREL_HAVE_PORTAUDIO

#include "components/audio/PortAudioDevice.h"

#include <portaudio.h>

namespace {

class PortAudioInput final : public AudioInput {
public:
    using AudioInput::AudioInput;
    // The inherited constructor leaves m_wanted empty, which means the default input.
    PortAudioInput(const QString& wanted, QObject* parent) : AudioInput(parent), m_wanted(wanted) {}
    ~PortAudioInput() override { stop(); }

    QString deviceName() const override { return QStringLiteral("portaudio"); }

protected:
    bool startDevice() override
    {
        std::lock_guard lock(portAudioMutex());
        if (!portAudioReady())
            return failWith(QStringLiteral("the sound system could not start"));
        // A named device that is missing yields paNoDevice rather than the default, so the start
        // fails.
        const PaDeviceIndex device = m_wanted.isEmpty() ? Pa_GetDefaultInputDevice() : inputDeviceNamed(m_wanted);
        const PaDeviceInfo* info = device == paNoDevice ? nullptr : Pa_GetDeviceInfo(device);
        if (!info || info->maxInputChannels < 1)
            return failWith(m_wanted.isEmpty() ? QStringLiteral("there is no input device")
                                               : QStringLiteral("there is no input device named '%1'").arg(m_wanted));
        PaStreamParameters in{};
        in.device = device;
        in.channelCount = m_channels;
        in.sampleFormat = paFloat32;
        // PortAudio chooses the buffer size (paFramesPerBufferUnspecified) for the device's
        // default high input latency.
        in.suggestedLatency = info->defaultHighInputLatency;
        PaError rc = Pa_OpenStream(&m_stream, &in, nullptr, m_rate, paFramesPerBufferUnspecified, paNoFlag,
                                   &PortAudioInput::callback, this);
        if (rc == paNoError)
            rc = Pa_StartStream(m_stream);
        if (rc != paNoError) {
            // If Pa_StartStream failed, the stream is already open and must be closed here; the
            // open count is raised only on success, so it stays balanced.
            if (m_stream)
                Pa_CloseStream(m_stream);
            m_stream = nullptr;
            return failWith(QString::fromUtf8(Pa_GetErrorText(rc)));
        }
        portAudioStreamOpened();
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
        std::lock_guard lock(portAudioMutex());
        if (!m_stream)
            return;
        // Only a running stream is stopped before it is closed.
        if (!Pa_IsStreamStopped(m_stream))
            Pa_StopStream(m_stream);
        Pa_CloseStream(m_stream);
        m_stream = nullptr;
        // This keeps the shared count right, so PortAudio is started afresh only while no stream
        // is open.
        portAudioStreamClosed();
    }

    static int callback(const void* input, void*, unsigned long frames, const PaStreamCallbackTimeInfo*,
                        PaStreamCallbackFlags, void* self)
    {
        // A buffer with no input is skipped.
        if (input)
            static_cast<PortAudioInput*>(self)->deliver(static_cast<const float*>(input), qint64(frames));
        return paContinue;
    }

    // An input device named: never another in its place, so a take is not recorded from
    // the wrong source.
    static PaDeviceIndex inputDeviceNamed(const QString& name)
    {
        for (PaDeviceIndex i = 0; i < Pa_GetDeviceCount(); ++i) {
            const PaDeviceInfo* info = Pa_GetDeviceInfo(i);
            if (!info || info->maxInputChannels < 1)
                continue;
            const PaHostApiInfo* api = Pa_GetHostApiInfo(info->hostApi);
            const QString plain = QString::fromUtf8(info->name);
            // Accepts either the bare name or the name with its host API in brackets, e.g. "USB
            // Mic" or "USB Mic (ALSA)".
            if (name == plain || (api && name == plain + " (" + QString::fromUtf8(api->name) + ")"))
                return i;
        }
        return paNoDevice;
    }

    PaStream* m_stream = nullptr;
    QString m_wanted;  // the device chosen by name; empty: the default input
};

}  // namespace

std::unique_ptr<AudioInput> createPortAudioInput(QObject* parent) { return std::make_unique<PortAudioInput>(parent); }

std::unique_ptr<AudioInput> createPortAudioInput(const QString& device, QObject* parent)
{
    return std::make_unique<PortAudioInput>(device, parent);
}

#else

std::unique_ptr<AudioInput> createPortAudioInput(QObject*) { return nullptr; }

std::unique_ptr<AudioInput> createPortAudioInput(const QString&, QObject*) { return nullptr; }

#endif
