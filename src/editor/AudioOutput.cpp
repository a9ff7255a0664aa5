/*
 * PlaybackCursor turns a PlayRange into a stream of frames: it clamps the bounds once at
 * construction, and render then walks forward, jumping back at the loop end while repeats remain.
 * NullAudioOutput has no device. A 20 ms QTimer ticks, a monotonic clock turns elapsed time into a
 * frame count, and catchUp advances the cursor by that many frames with a null buffer. Position,
 * loops and the end therefore follow real time, with paused time kept in frames and subtracted.
 * createAudioOutput tries PortAudio unless the environment variable asks for the null device, and
 * falls back to the null device when PortAudio gives none.
 */
#include "editor/AudioOutput.h"

#include "core/DiagnosticLog.h"
#include "editor/PortAudioOutput.h"

#include <algorithm>
#include <vector>

// ---------------------------------------------------------------- PlaybackCursor

PlaybackCursor::PlaybackCursor(const PlayRange& range) : m_audio(range.audio)
{
    const qint64 total = m_audio.frames();
    // A start past the end is clamped to the end, so such a cursor is at its end at once.
    m_end = range.end < 0 ? total : std::clamp<qint64>(range.end, 0, total);
    m_position = std::clamp<qint64>(range.start, 0, m_end);
    // Both loop bounds are clamped into [0, m_end]. If that collapses them (loop 900 to 1200 with
    // end 800 gives 800 and 800), the loop is dropped.
    if (range.loopStart >= 0 && range.loopStart < range.loopEnd) {
        m_loopStart = std::clamp<qint64>(range.loopStart, 0, m_end);
        m_loopEnd = std::clamp<qint64>(range.loopEnd, 0, m_end);
        if (m_loopStart >= m_loopEnd)
            m_loopStart = m_loopEnd = -1;
    }
    m_loopCount = std::max(0, range.loopCount);
}

qint64 PlaybackCursor::render(float* out, qint64 frames, int outChannels)
{
    const int sourceChannels = m_audio.channels();
    std::vector<float> converted;
    qint64 done = 0;
    while (done < frames && m_position < m_end) {
        // The loop applies only before loopEnd and while repeats remain. With loopCount 3, the
        // jumps at repeats 0 and 1 play the section three times, and the third pass runs on to
        // m_end. loopCount 1 never jumps, and 0 loops until stopped.
        const bool looping = m_loopEnd > 0 && m_position < m_loopEnd && (m_loopCount == 0 || m_repeats < m_loopCount - 1);
        const qint64 limit = looping ? m_loopEnd : m_end;
        const qint64 n = std::min(frames - done, limit - m_position);
        if (out && n > 0) {
            float* dest = out + done * outChannels;
            if (sourceChannels == outChannels) {
                m_audio.read(m_position, m_position + n, dest);
            } else {
                converted.resize(size_t(n * sourceChannels));
                m_audio.read(m_position, m_position + n, converted.data());
                for (qint64 f = 0; f < n; ++f) {
                    const float* s = converted.data() + f * sourceChannels;
                    float* o = dest + f * outChannels;
                    for (int c = 0; c < outChannels; ++c)
                        o[c] = s[std::min(c, sourceChannels - 1)];
                    if (sourceChannels > outChannels) {
                        // The channels the device lacks are mixed into its last one.
                        float sum = 0;
                        for (int c = outChannels - 1; c < sourceChannels; ++c)
                            sum += s[c];
                        // For example, 5 source channels onto 2 outputs gives o[1] the average of
                        // s[1]..s[4], divided by 4.
                        o[outChannels - 1] = sum / float(sourceChannels - outChannels + 1);
                    }
                }
            }
        }
        m_position += n;
        done += n;
        // The jump happens only once loopEnd is reached, so a render call that stops exactly there
        // resumes at loopStart on the next call.
        if (looping && m_position >= m_loopEnd) {
            m_position = m_loopStart;
            ++m_repeats;
        }
    }
    return done;
}

// ---------------------------------------------------------------- NullAudioOutput

NullAudioOutput::NullAudioOutput(QObject* parent) : AudioOutput(parent)
{
    // The 20 ms tick sets how often positionChanged is emitted and how finely the end is noticed.
    m_tick.setInterval(20);
    connect(&m_tick, &QTimer::timeout, this, &NullAudioOutput::tick);
}

bool NullAudioOutput::open(int sampleRate, int channels)
{
    if (sampleRate <= 0 || channels <= 0) {
        m_error = "opening the sound output: the format " + QString::number(sampleRate) + " Hz, " + QString::number(channels) +
                  " channels is not possible";
        return false;
    }
    m_rate = sampleRate;
    m_channels = channels;
    m_open = true;
    return true;
}

void NullAudioOutput::close()
{
    stop();
    m_open = false;
}

bool NullAudioOutput::start(const PlayRange& range)
{
    stop();
    if (range.audio.isNull() || range.audio.frames() == 0) {
        m_error = "playing the audio: there is no audio";
        return false;
    }
    // The device is reopened at the audio's own rate and channel count, so m_channels equals the
    // source's and the cursor never folds channels here.
    if ((!m_open || m_rate != range.audio.sampleRate() || m_channels != range.audio.channels()) &&
        !open(range.audio.sampleRate(), range.audio.channels()))
        return false;
    m_cursor = PlaybackCursor(range);
    // The range is empty after clamping, for example when start lies at or past end.
    if (m_cursor.atEnd()) {
        m_error = "playing the audio: the range to play is empty";
        return false;
    }
    m_consumed = 0;
    m_pausedFrames = 0;
    m_paused = false;
    m_playing = true;
    // The clock restarts with nothing consumed, so the frames due are counted from this moment.
    m_clock.start();
    m_tick.start();
    return true;
}

void NullAudioOutput::stop()
{
    m_tick.stop();
    m_playing = false;
    m_paused = false;
}

void NullAudioOutput::setPaused(bool paused)
{
    if (!m_playing || paused == m_paused)
        return;
    if (paused) {
        // Catching up first fixes the position at the moment of pausing, since catchUp does
        // nothing while paused.
        catchUp();
        m_pauseClock.start();
    } else {
        // The pause's length is added in frames: 0.5 s paused at 48000 Hz adds 24000.
        m_pausedFrames += m_pauseClock.nsecsElapsed() * m_rate / 1000000000;
    }
    m_paused = paused;
}

void NullAudioOutput::catchUp() const
{
    if (!m_playing || m_paused)
        return;
    // Frames due are elapsed nanoseconds times rate over 1e9, less paused frames: 1.5 s at 44100
    // Hz gives 66150.
    const qint64 elapsed = m_clock.nsecsElapsed() * m_rate / 1000000000 - m_pausedFrames;
    if (elapsed > m_consumed) {
        // A null buffer only advances the cursor, and the mutable members let const position() do
        // this.
        m_cursor.render(nullptr, elapsed - m_consumed, m_channels);
        m_consumed = elapsed;
    }
}

qint64 NullAudioOutput::position() const
{
    catchUp();
    return m_cursor.position();
}

void NullAudioOutput::tick()
{
    catchUp();
    if (m_paused)
        return;
    const qint64 at = m_cursor.position();
    Q_EMIT positionChanged(at);
    // finished is emitted only here, after reaching the end by itself; stop() clears the timer and
    // flags without emitting.
    if (m_cursor.atEnd()) {
        stop();
        Q_EMIT finished();
    }
}

// ---------------------------------------------------------------- choice of output

std::unique_ptr<AudioOutput> createAudioOutput(QObject* parent)
{
    // Any value other than "null" (case-insensitive), including an unset variable, tries PortAudio
    // first.
    if (qEnvironmentVariable("HAVREL_AUDIO_OUTPUT").compare("null", Qt::CaseInsensitive) != 0) {
        if (auto device = createPortAudioOutput(parent)) {
            brGeneral::WriteDebugLine("Sound output: PortAudio");
            return device;
        }
    }
    brGeneral::WriteDebugLine("Sound output: none (null device)");
    return std::make_unique<NullAudioOutput>(parent);
}
