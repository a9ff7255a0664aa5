#include "components/audio/VoiceFeed.h"

#include "components/audio/AudioVoice.h"
#include "components/audio/RateConverter.h"

#include <algorithm>
#include <chrono>

namespace {

// A range's end when it is "the end of the file" and the file's length is only an estimate:
// far beyond any real file, so the decoder's end ends the play.
constexpr qint64 UnknownEnd = qint64(1) << 40;
// Frames decoded at a time: large enough that a refill of the ring is a few reads.
constexpr qint64 Chunk = 16384;
// The feeding thread sleeps while the ring holds more than this share of its room, and
// refills it from there: a wake-up every half second or so instead of one every period.
constexpr qint64 RefillShare = 2;
// How long to rest while the device has not yet taken a mark due (a tiny loop full of marks).
constexpr auto MarkRest = std::chrono::milliseconds(5);

}  // namespace

VoiceFeed::VoiceFeed(What what, std::unique_ptr<VoiceSource> source, int deviceRate, int deviceChannels)
    : ring(deviceRate, deviceChannels),
      m_what(std::move(what)),
      m_source(std::move(source)),
      m_deviceRate(deviceRate),
      m_deviceChannels(deviceChannels),
      m_sourceRate(m_source->rate()),
      m_sourceChannels(m_source->channels()),
      m_sourceFrames(m_source->frames())
{
    m_toEndOfFile = m_what.range.end < 0 && !m_source->exactLength();
    m_order = PlayOrder(m_what.range, m_toEndOfFile ? UnknownEnd : m_sourceFrames);
    const qint64 length = m_order.length();
    m_cueFrames = qint64(AudioVoice::CueSeconds * m_deviceRate);
    if (length >= 0 && !m_toEndOfFile)
        m_cueFrames = std::min(m_cueFrames, toDeviceFrames(length));
}

VoiceFeed::~VoiceFeed()
{
    stopFeeding();
    if (m_thread.joinable())
        m_thread.join();
}

void VoiceFeed::start()
{
    m_thread = std::thread([this] { run(); });
}

void VoiceFeed::stopFeeding()
{
    {
        std::lock_guard lock(m_wakeMutex);
        m_stop = true;
    }
    m_wake.notify_all();
}

std::unique_ptr<VoiceSource> VoiceFeed::takeSource()
{
    stopFeeding();
    if (m_thread.joinable())
        m_thread.join();
    return std::move(m_source);
}

QString VoiceFeed::errorText() const
{
    std::lock_guard lock(m_errorMutex);
    return m_error;
}

qint64 VoiceFeed::toDeviceFrames(qint64 sourceFrames) const
{
    if (m_sourceRate <= 0 || m_sourceRate == m_deviceRate)
        return sourceFrames;
    return (sourceFrames * m_deviceRate + m_sourceRate / 2) / m_sourceRate;
}

qint64 VoiceFeed::toSourceFrames(qint64 deviceFrames) const
{
    if (m_sourceRate <= 0 || m_sourceRate == m_deviceRate)
        return deviceFrames;
    return deviceFrames * m_sourceRate / m_deviceRate;
}

void VoiceFeed::fail(const QString& why)
{
    {
        std::lock_guard lock(m_errorMutex);
        m_error = why;
    }
    failed = true;
    done = true;
}

void VoiceFeed::run()
{
    if (!feed())
        return;
    done = true;
    cued = true;
}

bool VoiceFeed::waitForRoom()
{
    // The device empties the ring at its rate: sleep for the time the frames above the
    // refill mark take to play (a paused voice is looked at again after as long).
    const qint64 above = ring.available() - ring.capacity() / RefillShare;
    const auto rest = std::chrono::microseconds(std::max<qint64>(above, 256) * 1000000 / m_deviceRate);
    std::unique_lock lock(m_wakeMutex);
    return !m_wake.wait_for(lock, rest, [this] { return m_stop.load(); });
}

bool VoiceFeed::push(const float* frames, qint64 count)
{
    while (count > 0) {
        const qint64 n = ring.write(frames, count);
        frames += n * m_deviceChannels;
        count -= n;
        if (!cued && ring.available() >= m_cueFrames)
            cued = true;
        if (count > 0 && !waitForRoom())
            return false;
    }
    return !m_stop;
}

bool VoiceFeed::tellMarks(qint64 from, qint64 count, qint64 played)
{
    const std::vector<qint64>& marks = m_what.marks;
    for (auto mark = std::lower_bound(marks.begin(), marks.end(), from); mark != marks.end() && *mark < from + count; ++mark) {
        const VoiceMarkDue due{toDeviceFrames(played + (*mark - from)), *mark};
        while (!marksDue.push(due)) {
            std::unique_lock lock(m_wakeMutex);
            if (m_wake.wait_for(lock, MarkRest, [this] { return m_stop.load(); }))
                return false;
        }
    }
    return true;
}

bool VoiceFeed::feed()
{
    RateConverter converter;
    const bool converting = m_sourceRate != m_deviceRate;
    if (converting && !converter.open(m_sourceRate, m_deviceRate, m_deviceChannels)) {
        fail(converter.errorText());
        return false;
    }
    const bool mapping = m_sourceChannels != m_deviceChannels;
    std::vector<float> source(size_t(Chunk * m_sourceChannels));
    std::vector<float> mapped(mapping ? size_t(Chunk * m_deviceChannels) : 0);
    std::vector<float> converted(converting ? size_t(converter.outputRoom(int(Chunk)) * m_deviceChannels) : 0);
    const auto hand = [&](const float* frames, qint64 count) {
        if (!converting)
            return push(frames, count);
        const int made = converter.convert(frames, int(count), converted.data(), int(converted.size()) / m_deviceChannels);
        if (made < 0) {
            fail(converter.errorText());
            return false;
        }
        return push(converted.data(), made);
    };

    const qint64 length = m_order.length();
    qint64 played = 0;  // frames of the range in play order
    while (length < 0 || played < length) {
        qint64 from = m_order.frameAt(played);
        const qint64 to = m_order.jumpsBack(played) ? m_order.loopEnd() : m_order.end();
        if (!m_source->seek(from)) {
            fail("reading " + m_what.path + ": " + m_source->error());
            return false;
        }
        while (from < to) {
            const qint64 got = m_source->read(source.data(), std::min(Chunk, to - from));
            if (got < 0) {
                fail("decoding " + m_what.path + ": " + m_source->error());
                return false;
            }
            if (got == 0)
                return !converting || hand(nullptr, 0);  // the audio ends before the range does
            if (!tellMarks(from, got, played))
                return false;
            const float* frames = source.data();
            if (mapping) {
                mapChannels(source.data(), m_sourceChannels, mapped.data(), m_deviceChannels, got);
                frames = mapped.data();
            }
            if (!hand(frames, got))
                return false;
            from += got;
            played += got;
        }
        if (m_stop)
            return false;
    }
    return !converting || hand(nullptr, 0);
}
