/*
 * Keeps one shared output device per name, opened on first request and cached in a map, and a
 * watchdog thread that lives as long as the engine. Every query goes through device(), so asking
 * about a device opens it. The watchdog wakes every WatchInterval, copies the device list under
 * m_mutex and calls watch() on each device with one steady-clock time.
 */
#include "components/audio/AudioEngine.h"

#include "components/audio/AudioVoice.h"
#include "components/audio/NullAudioDevice.h"
#include "components/audio/PortAudioDevice.h"
#include "core/DiagnosticLog.h"

#include <chrono>
#include <set>

namespace {
// How often the watchdog looks at the streams: well within AudioDevice::StallLimit.
constexpr std::chrono::milliseconds WatchInterval{100};
}  // namespace

AudioEngine::AudioEngine() { m_watchdog = std::thread([this] { watchDevices(); }); }

AudioEngine::~AudioEngine()
{
    {
        // The flag is set under m_watchMutex so the watchdog cannot test it and then miss the
        // notify; join() then waits out any watch pass in progress.
        std::lock_guard lock(m_watchMutex);
        m_stopWatching = true;
    }
    m_watchWake.notify_all();
    m_watchdog.join();
}

AudioEngine& AudioEngine::instance()
{
    static AudioEngine engine;
    return engine;
}

std::shared_ptr<NullAudioDevice> AudioEngine::nullDevice()
{
    // Callers hold m_mutex, which guards m_null. The null device is made and begun once, and is
    // also stored under "null" in the map.
    if (!m_null) {
        m_null = std::make_shared<NullAudioDevice>(DeviceRate, DeviceChannels, NullPeriod, TapSeconds);
        m_null->begin();
        m_devices[QStringLiteral("null")] = m_null;
    }
    return m_null;
}

std::shared_ptr<AudioDevice> AudioEngine::device(const QString& name)
{
    std::lock_guard lock(m_mutex);
    if (auto known = m_devices.find(name); known != m_devices.end())
        return known->second;
    // Read only when a name is first asked for. When it forces null, a name such as "" is cached
    // pointing at the same null device, so one device can sit under several names.
    const bool forcedNull = qEnvironmentVariable("HAVREL_AUDIO_OUTPUT").compare("null", Qt::CaseInsensitive) == 0;
    std::shared_ptr<AudioDevice> opened;
    if (name == QLatin1String("null") || forcedNull) {
        opened = nullDevice();
        brGeneral::WriteDebugLine("Sound output " + (name.isEmpty() ? QStringLiteral("(the default)") : name) +
                                  ": the null device, as chosen");
    } else {
        // A card that is missing starts missing: it is said once and tried again until it opens.
        opened = makePortAudioDevice(name, DeviceRate, DeviceChannels, NullPeriod);
        // A card that fails to open is still cached and returned, so callers get its clock and
        // period. Only a heard device is logged here.
        opened->begin();
        if (opened->isHeard())
            brGeneral::WriteDebugLine("Sound output: " + opened->name());
    }
    m_devices[name] = opened;
    return opened;
}

void AudioEngine::watchDevices()
{
    std::unique_lock lock(m_watchMutex);
    while (!m_stopWatching) {
        m_watchWake.wait_for(lock, WatchInterval, [this] { return m_stopWatching; });
        if (m_stopWatching)
            return;
        // A set, because one device can be mapped under two names and should be watched once per
        // pass. Watching after m_mutex is released keeps device() from waiting on watch().
        std::set<std::shared_ptr<AudioDevice>> devices;
        {
            std::lock_guard devicesLock(m_mutex);
            for (const auto& [name, device] : m_devices)
                devices.insert(device);
        }
        const auto now = std::chrono::steady_clock::now();
        for (const std::shared_ptr<AudioDevice>& device : devices)
            device->watch(now);
    }
}

std::unique_ptr<AudioVoice> AudioEngine::createVoice(const QString& device, QObject* parent)
{
    return std::unique_ptr<AudioVoice>(new AudioVoice(this->device(device), parent));
}

QString AudioEngine::deviceName(const QString& device) { return this->device(device)->name(); }
qint64 AudioEngine::clock(const QString& device) { return this->device(device)->clock(); }
int AudioEngine::period(const QString& device) { return this->device(device)->period(); }
int AudioEngine::sampleRate(const QString& device) { return this->device(device)->rate(); }
QStringList AudioEngine::outputDevices() const { return portAudioOutputDevices(); }
bool AudioEngine::isHeard(const QString& device) { return this->device(device)->isHeard(); }

QString AudioEngine::outputProblem(const QString& device)
{
    const std::shared_ptr<AudioDevice> d = this->device(device);
    return d->isHeard() ? QString() : d->lossText();
}

void AudioEngine::loseNullStream(StreamLoss how)
{
    std::lock_guard lock(m_mutex);
    nullDevice()->loseStream(how == StreamLoss::Ends ? NullAudioDevice::Loss::Ends : NullAudioDevice::Loss::Stalls);
}

void AudioEngine::returnNullStream()
{
    std::lock_guard lock(m_mutex);
    nullDevice()->returnStream();
}

// Goes through device("null"), so asking for the tap opens the null device if nothing has opened
// it yet.
std::vector<float> AudioEngine::tapped(qint64 from, qint64 frames) { return device(QStringLiteral("null"))->tapped(from, frames); }
qint64 AudioEngine::tapStart() { return device(QStringLiteral("null"))->tapStart(); }
qint64 AudioEngine::tapEnd() { return device(QStringLiteral("null"))->tapEnd(); }
