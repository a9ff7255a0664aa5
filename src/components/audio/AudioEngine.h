#pragma once

#include <QString>
#include <QStringList>

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class AudioDevice;
class AudioVoice;
class NullAudioDevice;
class QObject;

// The program's playback: one stream per output device, shared by every voice on it (the
// cart editors and the players alike). Each device's stream mixes its voices with their
// gains on the device's thread without locking or allocating; commands reach it through a
// queue and carry the engine frame they take effect on.
//
// Devices by name: "" the default (the sound card through PortAudio: ALSA, JACK or
// PulseAudio, whichever it found first); "null" the null device; any other name a PortAudio
// output device by its name (outputDevices()). HAVREL_AUDIO_OUTPUT=null makes every name the
// null device. Every device runs at DeviceRate with DeviceChannels channels.
//
// The null device plays nothing: a thread with a monotonic clock takes one period of frames
// every period's time, so positions, starts and ends run as on a sound card, and keeps a tap
// of what it was handed (the last TapSeconds), by which tests hear what was played. It is
// used only where it is chosen: a sound card that is missing is never quietly replaced by it.
//
// A watchdog thread watches every device's stream (see AudioDevice): a stream that ends or
// stops taking frames is lost, its voices stop with the engine's text (AudioVoice::error())
// and a stand-in keeps the device's time, heard by no one (isHeard() false, the voices'
// heardFrames() standing still), until the stream opens again; a device missing when it is
// first used starts the same way, said once in the diagnostic log.
//
class AudioEngine {
public:
    static constexpr int DeviceRate = 48000;
    static constexpr int DeviceChannels = 2;
    // Frames the null device takes at a time; PortAudio streams ask for the same.
    static constexpr int NullPeriod = 256;
    static constexpr int TapSeconds = 30;

    // The program's engine.
    static AudioEngine& instance();

    // A new voice on a device (opened on first use), owned by the caller.
    std::unique_ptr<AudioVoice> createVoice(const QString& device = {}, QObject* parent = nullptr);

    // The name a device is known by: "null", or the sound card's name.
    QString deviceName(const QString& device = {});
    // The engine clock of a device: frames handed to it since it opened.
    qint64 clock(const QString& device = {});
    // Frames the device takes at a time (its period), and its rate.
    int period(const QString& device = {});
    int sampleRate(const QString& device = {});
    // PortAudio's output devices by name (empty without a sound system).
    QStringList outputDevices() const;
    // Whether what is played on a device is heard now: its stream is running (the null
    // device's too, when chosen). False while the device is missing or lost.
    bool isHeard(const QString& device = {});
    // Why a device is not heard (empty while it is).
    QString outputProblem(const QString& device = {});

    // The null device acting out a sound card that goes away: its stream ends with notice
    // (Ends) or stops taking frames without any (Stalls), and cannot open again until
    // returnNullStream(). The watchdog then runs its real path on a machine without sound.
    enum class StreamLoss { Ends, Stalls };
    void loseNullStream(StreamLoss how);
    void returnNullStream();

    // What the null device was handed over engine frames [from, from + frames), interleaved
    // in DeviceChannels; empty when any of it is not (or no longer) in the tap.
    std::vector<float> tapped(qint64 from, qint64 frames);
    // The oldest engine frame the tap still holds, and the frame after the newest.
    qint64 tapStart();
    qint64 tapEnd();

    ~AudioEngine();

private:
    AudioEngine();
    std::shared_ptr<AudioDevice> device(const QString& name);
    std::shared_ptr<NullAudioDevice> nullDevice();
    void watchDevices();

    std::mutex m_mutex;  // the devices, between threads that make voices and the watchdog
    std::map<QString, std::shared_ptr<AudioDevice>> m_devices;
    std::shared_ptr<NullAudioDevice> m_null;

    std::mutex m_watchMutex;
    std::condition_variable m_watchWake;
    bool m_stopWatching = false;
    std::thread m_watchdog;
};
