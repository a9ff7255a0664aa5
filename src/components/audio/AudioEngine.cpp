#include "components/audio/AudioEngine.h"

#include "components/audio/AudioVoice.h"
#include "components/audio/NullAudioDevice.h"
#include "components/audio/PortAudioDevice.h"
#include "core/DiagnosticLog.h"

AudioEngine::AudioEngine() = default;
AudioEngine::~AudioEngine() = default;

AudioEngine& AudioEngine::instance()
{
    static AudioEngine engine;
    return engine;
}

std::shared_ptr<AudioDevice> AudioEngine::device(const QString& name)
{
    std::lock_guard lock(m_mutex);
    if (auto known = m_devices.find(name); known != m_devices.end())
        return known->second;
    const auto nullDevice = [this] {
        auto& null = m_devices[QStringLiteral("null")];
        if (!null)
            null = std::make_shared<NullAudioDevice>(DeviceRate, DeviceChannels, NullPeriod, TapSeconds);
        return null;
    };
    std::shared_ptr<AudioDevice> opened;
    const bool forcedNull = qEnvironmentVariable("HAVREL_AUDIO_OUTPUT").compare("null", Qt::CaseInsensitive) == 0;
    if (name != QLatin1String("null") && !forcedNull)
        opened = openPortAudioDevice(name, DeviceRate, DeviceChannels, NullPeriod);
    if (opened)
        brGeneral::WriteDebugLine("Sound output: " + opened->name());
    else
        brGeneral::WriteDebugLine("Sound output " + (name.isEmpty() ? QStringLiteral("(the default)") : name) + ": the null device");
    if (!opened)
        opened = nullDevice();
    m_devices[name] = opened;
    return opened;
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

std::vector<float> AudioEngine::tapped(qint64 from, qint64 frames) { return device(QStringLiteral("null"))->tapped(from, frames); }
qint64 AudioEngine::tapStart() { return device(QStringLiteral("null"))->tapStart(); }
qint64 AudioEngine::tapEnd() { return device(QStringLiteral("null"))->tapEnd(); }
