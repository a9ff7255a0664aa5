/*
 * Plays audio through PortAudio's default output device. start() opens a float32 stream, or
 * reopens it at a new rate, places a PlaybackCursor over the range under the mutex and starts the
 * stream. PortAudio's thread then runs callback, which renders from the cursor, pads with silence,
 * publishes the position and raises an end flag. A 20 ms Qt timer reads those atomics, emits
 * positionChanged and, once the end flag is seen, stops and emits finished. close() stops before
 * closing, so a running stream is never closed.
 */
#include "editor/PortAudioOutput.h"

#ifdef HAVREL_HAVE_PORTAUDIO

#include "core/DiagnosticLog.h"

#include <portaudio.h>

#include <atomic>
#include <mutex>

// PortAudio is set up once per process and kept: terminating and starting it again is slow
// and noisy on ALSA.
bool portAudioReady()
{
    // The static local runs the lambda only on the first call; a failed start is remembered and
    // answered on every later call without trying again.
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

class PortAudioOutput final : public AudioOutput {
public:
    explicit PortAudioOutput(QObject* parent) : AudioOutput(parent)
    {
        m_tick.setInterval(20);
        connect(&m_tick, &QTimer::timeout, this, [this] { tick(); });
    }
    ~PortAudioOutput() override { close(); }

    QString deviceName() const override { return QStringLiteral("portaudio"); }

    bool open(int sampleRate, int channels) override
    {
        close();
        if (sampleRate <= 0 || channels <= 0)
            return failWith("the format " + QString::number(sampleRate) + " Hz, " + QString::number(channels) + " channels is not possible");
        const PaDeviceIndex device = Pa_GetDefaultOutputDevice();
        const PaDeviceInfo* info = device == paNoDevice ? nullptr : Pa_GetDeviceInfo(device);
        if (!info)
            return failWith("there is no output device");
        PaStreamParameters out{};
        out.device = device;
        // A mono or stereo device takes what it can; the cursor folds the rest.
        out.channelCount = std::min(channels, std::max(1, info->maxOutputChannels));
        out.sampleFormat = paFloat32;
        out.suggestedLatency = info->defaultLowOutputLatency;
        const PaError rc = Pa_OpenStream(&m_stream, nullptr, &out, sampleRate, paFramesPerBufferUnspecified, paNoFlag, &PortAudioOutput::callback, this);
        if (rc != paNoError) {
            m_stream = nullptr;
            return failWith(Pa_GetErrorText(rc));
        }
        m_rate = sampleRate;
        m_channels = out.channelCount;
        return true;
    }

    void close() override
    {
        stop();
        if (m_stream) {
            Pa_CloseStream(m_stream);
            m_stream = nullptr;
        }
    }

    bool isOpen() const override { return m_stream != nullptr; }

    bool start(const PlayRange& range) override
    {
        stop();
        if (range.audio.isNull() || range.audio.frames() == 0) {
            m_error = "playing the audio: there is no audio";
            return false;
        }
        // Reopens only when no stream is open or the rate differs; open() sets m_channels to the
        // device's count, which callback renders with.
        if ((!m_stream || m_rate != range.audio.sampleRate()) && !open(range.audio.sampleRate(), range.audio.channels()))
            return false;
        {
            std::lock_guard lock(m_mutex);
            m_cursor = PlaybackCursor(range);
            if (m_cursor.atEnd()) {
                m_error = "playing the audio: the range to play is empty";
                return false;
            }
            m_position = m_cursor.position();
        }
        // Cleared before the stream starts, so an end flag left from a previous play cannot finish
        // this one at its first tick.
        m_ended = false;
        const PaError rc = Pa_StartStream(m_stream);
        if (rc != paNoError)
            return failWith(Pa_GetErrorText(rc));
        m_playing = true;
        m_paused = false;
        m_tick.start();
        return true;
    }

    void stop() override
    {
        m_tick.stop();
        // Aborting drops queued buffers, so playback ends at once rather than after they drain.
        if (m_stream && !Pa_IsStreamStopped(m_stream))
            Pa_AbortStream(m_stream);
        m_playing = false;
        m_paused = false;
    }

    void setPaused(bool paused) override
    {
        if (!m_playing || paused == m_paused || !m_stream)
            return;
        // The cursor keeps its place across a pause because only callback advances it.
        if (paused)
            Pa_StopStream(m_stream);
        else
            Pa_StartStream(m_stream);
        m_paused = paused;
    }

    bool isPlaying() const override { return m_playing; }
    qint64 position() const override { return m_position.load(); }

private:
    bool failWith(const QString& why)
    {
        m_error = "opening the sound output: " + why;
        brGeneral::WriteDebugLine(m_error);
        return false;
    }

    static int callback(const void*, void* output, unsigned long frames, const PaStreamCallbackTimeInfo*, PaStreamCallbackFlags, void* self)
    {
        auto* me = static_cast<PortAudioOutput*>(self);
        auto* out = static_cast<float*>(output);
        // The device thread must not wait while start() replaces the cursor: if the lock is held,
        // this buffer is silence and the cursor is untouched.
        std::unique_lock lock(me->m_mutex, std::try_to_lock);
        if (!lock.owns_lock()) {
            std::fill(out, out + frames * unsigned(me->m_channels), 0.0f);
            return paContinue;
        }
        const qint64 got = me->m_cursor.render(out, qint64(frames), me->m_channels);
        // Example: 512 frames asked, 300 rendered, stereo: samples 600 to 1023 are set to 0.
        std::fill(out + got * me->m_channels, out + qint64(frames) * me->m_channels, 0.0f);
        me->m_position = me->m_cursor.position();
        if (me->m_cursor.atEnd()) {
            me->m_ended = true;
            // paComplete ends the stream from the device side; the stop and the finished signal
            // come later, from tick() on the timer's thread.
            return paComplete;
        }
        return paContinue;
    }

    void tick()
    {
        if (m_paused)
            return;
        Q_EMIT positionChanged(m_position.load());
        // exchange clears the flag as it reads it, so finished is emitted once per end.
        if (m_ended.exchange(false)) {
            stop();
            Q_EMIT finished();
        }
    }

    PaStream* m_stream = nullptr;
    std::mutex m_mutex;  // the cursor, between start() and the device's thread
    PlaybackCursor m_cursor;
    std::atomic<qint64> m_position{0};
    std::atomic<bool> m_ended{false};
    bool m_playing = false;
    QTimer m_tick;
};

}  // namespace

std::unique_ptr<AudioOutput> createPortAudioOutput(QObject* parent)
{
    // Without a default device no output object is made.
    if (!portAudioReady() || Pa_GetDefaultOutputDevice() == paNoDevice)
        return nullptr;
    return std::make_unique<PortAudioOutput>(parent);
}

#else

std::unique_ptr<AudioOutput> createPortAudioOutput(QObject*) { return nullptr; }

#endif
