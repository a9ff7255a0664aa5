#include "components/audio/PortAudioDevice.h"

#include "core/DiagnosticLog.h"

#include <algorithm>
#include <atomic>
#include <chrono>

std::recursive_mutex& portAudioMutex()
{
    // Never destroyed: the engine, a static too, closes its streams at the program's end.
    static auto* mutex = new std::recursive_mutex;
    return *mutex;
}

namespace {
std::atomic<int> g_openStreams{0};
}

void portAudioStreamOpened() { ++g_openStreams; }
void portAudioStreamClosed() { --g_openStreams; }

#ifdef HAVREL_HAVE_PORTAUDIO

#include <portaudio.h>

namespace {
bool g_initialised = false;
std::chrono::steady_clock::time_point g_initialisedAt;
// Starting PortAudio afresh lists every card (ALSA says much on the way): not more often.
constexpr std::chrono::seconds RefreshInterval{30};

bool initialise()
{
    g_initialisedAt = std::chrono::steady_clock::now();
    const PaError rc = Pa_Initialize();
    g_initialised = rc == paNoError;
    if (!g_initialised)
        brGeneral::WriteDebugLine(QString("PortAudio could not start: ") + Pa_GetErrorText(rc));
    return g_initialised;
}
}  // namespace

// PortAudio is set up once per process and kept: terminating and starting it again is slow
// and noisy on ALSA, so it is done only to look for a card that was missing, with no stream
// open.
bool portAudioReady()
{
    std::lock_guard lock(portAudioMutex());
    static const bool first = initialise();
    Q_UNUSED(first);
    return g_initialised;
}

namespace {

// Starts PortAudio afresh, so that its list of devices holds the cards there now (a card
// plugged in again); only while no stream is open, and at most every RefreshInterval.
void refreshDeviceList()
{
    if (g_openStreams.load() > 0 || std::chrono::steady_clock::now() - g_initialisedAt < RefreshInterval)
        return;
    if (g_initialised)
        Pa_Terminate();
    initialise();
}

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
    PortAudioDevice(const QString& requested, const QString& label, int rate, int channels, int period)
        : AudioDevice(label, rate, channels, period), m_requested(requested)
    {
    }
    ~PortAudioDevice() override { closeStream(); }

protected:
    bool openStream(QString& why) override
    {
        std::lock_guard lock(portAudioMutex());
        if (!portAudioReady()) {
            why = QStringLiteral("the sound system could not start");
            return false;
        }
        PaDeviceIndex device = findDevice(m_requested);
        if (device == paNoDevice) {
            refreshDeviceList();
            device = findDevice(m_requested);
        }
        const PaDeviceInfo* info = device == paNoDevice ? nullptr : Pa_GetDeviceInfo(device);
        if (!info || info->maxOutputChannels < channels()) {
            why = QStringLiteral("no such output device");
            return false;
        }
        PaStreamParameters out{};
        out.device = device;
        out.channelCount = channels();
        out.sampleFormat = paFloat32;
        out.suggestedLatency = info->defaultLowOutputLatency;
        PaError rc = Pa_OpenStream(&m_stream, nullptr, &out, rate(), unsigned(period()), paNoFlag, &PortAudioDevice::callback, this);
        if (rc == paNoError)
            rc = Pa_SetStreamFinishedCallback(m_stream, &PortAudioDevice::finished);
        if (rc == paNoError)
            rc = Pa_StartStream(m_stream);
        if (rc != paNoError) {
            why = QString::fromUtf8(Pa_GetErrorText(rc));
            if (m_stream)
                Pa_CloseStream(m_stream);
            m_stream = nullptr;
            return false;
        }
        portAudioStreamOpened();
        return true;
    }

    void closeStream() override
    {
        std::lock_guard lock(portAudioMutex());
        if (!m_stream)
            return;
        // Once closed, the callback never runs again.
        Pa_AbortStream(m_stream);
        Pa_CloseStream(m_stream);
        m_stream = nullptr;
        portAudioStreamClosed();
    }

private:
    static int callback(const void*, void* output, unsigned long frames, const PaStreamCallbackTimeInfo*, PaStreamCallbackFlags, void* self)
    {
        static_cast<PortAudioDevice*>(self)->mix(static_cast<float*>(output), qint64(frames));
        return paContinue;
    }

    // The stream stopped by itself (the card went, the server ended it); also after an
    // abort of ours, which the watchdog is then no longer watching for.
    static void finished(void* self) { static_cast<PortAudioDevice*>(self)->streamEnded(); }

    const QString m_requested;
    PaStream* m_stream = nullptr;
};

}  // namespace

std::unique_ptr<AudioDevice> makePortAudioDevice(const QString& name, int rate, int channels, int period)
{
    QString label = name.isEmpty() ? QStringLiteral("(the default output)") : name;
    int usable = channels;
    {
        std::lock_guard lock(portAudioMutex());
        const PaDeviceIndex index = portAudioReady() ? findDevice(name) : paNoDevice;
        if (const PaDeviceInfo* info = index == paNoDevice ? nullptr : Pa_GetDeviceInfo(index); info && info->maxOutputChannels > 0) {
            label = deviceLabel(*info);
            usable = std::min(channels, info->maxOutputChannels);
        }
    }
    return std::make_unique<PortAudioDevice>(name, label, rate, usable, period);
}

QStringList portAudioOutputDevices()
{
    std::lock_guard lock(portAudioMutex());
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

std::unique_ptr<AudioDevice> makePortAudioDevice(const QString& name, int rate, int channels, int period)
{
    // Without a sound system the device never opens (AudioDevice::openStream()).
    return std::make_unique<AudioDevice>(name.isEmpty() ? QStringLiteral("(the default output)") : name, rate, channels, period);
}

QStringList portAudioOutputDevices() { return {}; }

#endif
