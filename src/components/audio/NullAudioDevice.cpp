/*
 * Runs the null device's stream on a PeriodClock. Each tick mixes one period of the device's
 * voices into a buffer and copies it into a ring tap filed by engine frame, which readers query
 * under a mutex. A simulated loss either ends the stream once with streamEnded() or makes later
 * ticks take nothing. While it is lost, openStream() refuses.
 */
#include "components/audio/NullAudioDevice.h"

#include <algorithm>

NullAudioDevice::NullAudioDevice(int rate, int channels, int period, int tapSeconds)
    : AudioDevice(QStringLiteral("null"), rate, channels, period),
      m_buffer(size_t(period * channels)),
      m_tap(size_t(qint64(tapSeconds) * rate * channels)),
      m_tapCapacity(qint64(tapSeconds) * rate)
{
}

NullAudioDevice::~NullAudioDevice() { closeStream(); }

void NullAudioDevice::loseStream(Loss how) { m_lost = how == Loss::Ends ? Ending : Stalled; }

void NullAudioDevice::returnStream() { m_lost = NotLost; }

bool NullAudioDevice::openStream(QString& why)
{
    if (m_lost != NotLost) {
        why = QStringLiteral("the device is gone");
        return false;
    }
    m_clock.start([this] { takePeriod(); }, rate(), period());
    return true;
}

void NullAudioDevice::closeStream() { m_clock.stop(); }

void NullAudioDevice::takePeriod()
{
    switch (m_lost.load()) {
    case NotLost: {
        const qint64 at = clock();
        mix(m_buffer.data(), period());
        record(at, m_buffer.data(), period());
        return;
    }
    case Ending:
        // Once, as a driver tells that its stream has finished.
        m_lost = Ended;
        streamEnded();
        return;
    default:
        return;  // takes nothing
    }
}

void NullAudioDevice::record(qint64 engineFrame, const float* frames, qint64 count)
{
    std::lock_guard lock(m_tapMutex);
    const int ch = channels();
    // Frames a stand-in took while the stream was gone were heard by no one: silence.
    if (engineFrame > m_tapEnd) {
        // The gap is capped at the ring's size. A gap of 200000 frames in a 96000-frame ring
        // zeroes only the 96000 frames before engineFrame, which is all the ring can still hold.
        const qint64 gap = std::min(engineFrame - m_tapEnd, m_tapCapacity);
        for (qint64 f = engineFrame - gap; f < engineFrame; ++f)
            std::fill_n(m_tap.data() + (f % m_tapCapacity) * ch, ch, 0.0f);
        m_tapEnd = engineFrame;
    }
    // In at most two blocks: up to the ring's end, then from its start.
    for (qint64 done = 0; done < count;) {
        const qint64 at = (m_tapEnd + done) % m_tapCapacity;
        const qint64 n = std::min(count - done, m_tapCapacity - at);
        std::copy_n(frames + done * ch, n * ch, m_tap.data() + at * ch);
        done += n;
    }
    m_tapEnd += count;
}

std::vector<float> NullAudioDevice::tapped(qint64 from, qint64 frames) const
{
    std::lock_guard lock(m_tapMutex);
    // Only a span the ring still holds is answered. With m_tapEnd 150000 and capacity 96000,
    // frames 54000 up to 150000 can be read; any other span gives an empty vector.
    if (frames < 0 || from < std::max<qint64>(0, m_tapEnd - m_tapCapacity) || from + frames > m_tapEnd)
        return {};
    const int ch = channels();
    std::vector<float> out(size_t(frames * ch));
    for (qint64 f = 0; f < frames; ++f)
        std::copy_n(m_tap.data() + ((from + f) % m_tapCapacity) * ch, ch, out.data() + f * ch);
    return out;
}

qint64 NullAudioDevice::tapStart() const
{
    std::lock_guard lock(m_tapMutex);
    return std::max<qint64>(0, m_tapEnd - m_tapCapacity);
}

qint64 NullAudioDevice::tapEnd() const
{
    std::lock_guard lock(m_tapMutex);
    return m_tapEnd;
}
