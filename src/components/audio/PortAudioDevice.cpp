#include "components/audio/PortAudioDevice.h"

#ifdef HAVREL_HAVE_PORTAUDIO

#include "core/DiagnosticLog.h"

#include <portaudio.h>

// PortAudio is set up once per process and kept: terminating and starting it again is slow
// and noisy on ALSA.
bool portAudioReady()
{
    static const bool ready = [] {
        const PaError rc = Pa_Initialize();
        if (rc != paNoError) {
            brGeneral::WriteDebugLine(QString("PortAudio could not start: ") + Pa_GetErrorText(rc));
            return false;
        }
        return true;
    }();
    return ready;
}

namespace {

QString deviceLabel(const PaDeviceInfo& info)
{
    const PaHostApiInfo* api = Pa_GetHostApiInfo(info.hostApi);
    return QString::fromUtf8(info.name) + (api ? " (" + QString::fromUtf8(api->name) + ")" : QString());
}

PaDeviceIndex findDevice(const QString& name)
{
    if (name.isEmpty())
        return Pa_GetDefaultOutputDevice();
    for (PaDeviceIndex i = 0; i < Pa_GetDeviceCount(); ++i) {
        const PaDeviceInfo* info = Pa_GetDeviceInfo(i);
        if (info && info->maxOutputChannels > 0 && (deviceLabel(*info) == name || QString::fromUtf8(info->name) == name))
            return i;
    }
    return paNoDevice;
}

class PortAudioDevice final : public AudioDevice {
public:
    PortAudioDevice(const QString& label, int rate, int channels, int period) : AudioDevice(label, rate, channels, period) {}
    ~PortAudioDevice() override
    {
        if (m_stream) {
            Pa_AbortStream(m_stream);
            Pa_CloseStream(m_stream);
        }
    }

    bool open(PaDeviceIndex device, const PaDeviceInfo& info)
    {
        PaStreamParameters out{};
        out.device = device;
        out.channelCount = channels();
        out.sampleFormat = paFloat32;
        out.suggestedLatency = info.defaultLowOutputLatency;
        PaError rc = Pa_OpenStream(&m_stream, nullptr, &out, rate(), unsigned(period()), paNoFlag, &PortAudioDevice::callback, this);
        if (rc == paNoError)
            rc = Pa_StartStream(m_stream);
        if (rc != paNoError) {
            brGeneral::WriteDebugLine("Sound output " + name() + " could not open: " + Pa_GetErrorText(rc));
            if (m_stream)
                Pa_CloseStream(m_stream);
            m_stream = nullptr;
            return false;
        }
        return true;
    }

private:
    static int callback(const void*, void* output, unsigned long frames, const PaStreamCallbackTimeInfo*, PaStreamCallbackFlags, void* self)
    {
        static_cast<PortAudioDevice*>(self)->mix(static_cast<float*>(output), qint64(frames));
        return paContinue;
    }

    PaStream* m_stream = nullptr;
};

}  // namespace

std::unique_ptr<AudioDevice> openPortAudioDevice(const QString& name, int rate, int channels, int period)
{
    if (!portAudioReady())
        return nullptr;
    const PaDeviceIndex index = findDevice(name);
    const PaDeviceInfo* info = index == paNoDevice ? nullptr : Pa_GetDeviceInfo(index);
    if (!info || info->maxOutputChannels < 1) {
        brGeneral::WriteDebugLine("Sound output: no device " + (name.isEmpty() ? QStringLiteral("(the default)") : name));
        return nullptr;
    }
    auto device = std::make_unique<PortAudioDevice>(deviceLabel(*info), rate, std::min(channels, info->maxOutputChannels), period);
    if (!device->open(index, *info))
        return nullptr;
    return device;
}

QStringList portAudioOutputDevices()
{
    QStringList names;
    if (!portAudioReady())
        return names;
    for (PaDeviceIndex i = 0; i < Pa_GetDeviceCount(); ++i)
        if (const PaDeviceInfo* info = Pa_GetDeviceInfo(i); info && info->maxOutputChannels > 0)
            names << deviceLabel(*info);
    return names;
}

#else

bool portAudioReady() { return false; }
std::unique_ptr<AudioDevice> openPortAudioDevice(const QString&, int, int, int) { return nullptr; }
QStringList portAudioOutputDevices() { return {}; }

#endif
