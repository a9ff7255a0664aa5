#include "components/audio/NullAudioDevice.h"

#include <algorithm>
#include <chrono>

NullAudioDevice::NullAudioDevice(int rate, int channels, int period, int tapSeconds)
    : AudioDevice(QStringLiteral("null"), rate, channels, period),
      m_tap(size_t(qint64(tapSeconds) * rate * channels)),
      m_tapCapacity(qint64(tapSeconds) * rate)
{
    m_thread = std::thread([this] { run(); });
}

NullAudioDevice::~NullAudioDevice()
{
    m_stop = true;
    m_thread.join();
}

void NullAudioDevice::run()
{
    using Clock = std::chrono::steady_clock;
    const auto periodTime = std::chrono::nanoseconds(qint64(period()) * 1000000000 / rate());
    std::vector<float> buffer(size_t(period() * channels()));
    const auto begun = Clock::now();
    qint64 periods = 0;
    while (!m_stop) {
        // Every period due by now, so a late wake-up does not slow the clock.
        while (begun + periodTime * (periods + 1) <= Clock::now() && !m_stop) {
            mix(buffer.data(), period());
            record(buffer.data(), period());
            ++periods;
        }
        std::this_thread::sleep_until(begun + periodTime * (periods + 1));
    }
}

void NullAudioDevice::record(const float* frames, qint64 count)
{
    std::lock_guard lock(m_tapMutex);
    const int ch = channels();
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
