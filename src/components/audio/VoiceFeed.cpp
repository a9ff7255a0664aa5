#include "components/audio/VoiceFeed.h"

#include "components/AudioDecoder.h"
#include "components/audio/AudioVoice.h"
#include "components/audio/RateConverter.h"

#include <chrono>
#include <vector>

namespace {

// A range's end when it is "the end of the file" and the file's length is only an estimate:
// far beyond any real file, so the decoder's end ends the play.
constexpr qint64 UnknownEnd = qint64(1) << 40;
constexpr qint64 Chunk = 4096;

// The audio a feed plays, read in its own channels at its own rate from any frame.
class SourceReader {
public:
    virtual ~SourceReader() = default;
    virtual int rate() const = 0;
    virtual int channels() const = 0;
    // Frames, and whether that count is exact.
    virtual qint64 frames() const = 0;
    virtual bool exactLength() const = 0;
    virtual bool seek(qint64 frame) = 0;
    // Up to 'frames' frames; 0 at the end, -1 on failure (error()).
    virtual qint64 read(float* out, qint64 frames) = 0;
    QString error;
};

class FileReader final : public SourceReader {
public:
    bool open(const QString& path)
    {
        if (!m_decoder.open(path)) {
            error = m_decoder.errorText();
            return false;
        }
        return true;
    }
    int rate() const override { return m_decoder.info().sampleRate; }
    int channels() const override { return m_decoder.info().channels; }
    qint64 frames() const override { return m_decoder.info().lengthFrames; }
    bool exactLength() const override { return m_decoder.info().exactLength; }
    bool seek(qint64 frame) override
    {
        if (frame == m_next)
            return true;
        if (!m_decoder.seek(frame)) {
            error = m_decoder.errorText();
            return false;
        }
        m_next = frame;
        return true;
    }
    qint64 read(float* out, qint64 frames) override
    {
        m_samples.resize(size_t(frames * channels()));
        const int got = m_decoder.read(m_samples.data(), int(frames));
        if (got < 0) {
            error = m_decoder.errorText();
            return -1;
        }
        for (size_t i = 0; i < size_t(got) * size_t(channels()); ++i)
            out[i] = float(m_samples[i]) / 32768.0f;
        m_next += got;
        return got;
    }

private:
    AudioCodec::Decoder m_decoder;
    std::vector<int16_t> m_samples;
    qint64 m_next = 0;
};

class MemoryReader final : public SourceReader {
public:
    explicit MemoryReader(AudioFrameSourcePtr audio) : m_audio(std::move(audio)) {}
    int rate() const override { return m_audio->sampleRate(); }
    int channels() const override { return m_audio->channels(); }
    qint64 frames() const override { return m_audio->frames(); }
    bool exactLength() const override { return true; }
    bool seek(qint64 frame) override
    {
        m_next = std::clamp<qint64>(frame, 0, frames());
        return true;
    }
    qint64 read(float* out, qint64 frames) override
    {
        const qint64 n = std::min(frames, this->frames() - m_next);
        if (n > 0 && !m_audio->read(m_next, n, out)) {
            error = QStringLiteral("reading the audio");
            return -1;
        }
        m_next += std::max<qint64>(0, n);
        return std::max<qint64>(0, n);
    }

private:
    AudioFrameSourcePtr m_audio;
    qint64 m_next = 0;
};

}  // namespace

VoiceFeed::VoiceFeed(What what, int deviceRate, int deviceChannels)
    : ring(deviceRate, deviceChannels), m_what(std::move(what)), m_deviceRate(deviceRate), m_deviceChannels(deviceChannels)
{
}

VoiceFeed::~VoiceFeed()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
}

void VoiceFeed::start()
{
    m_thread = std::thread([this] { run(); });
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

bool VoiceFeed::push(const float* frames, qint64 count)
{
    while (count > 0) {
        const qint64 n = ring.write(frames, count);
        frames += n * m_deviceChannels;
        count -= n;
        if (!cued && ring.available() >= m_cueFrames)
            cued = true;
        if (count > 0) {
            if (m_stop)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    return !m_stop;
}

bool VoiceFeed::feed()
{
    std::unique_ptr<SourceReader> reader;
    if (m_what.audio) {
        reader = std::make_unique<MemoryReader>(m_what.audio);
    } else {
        auto file = std::make_unique<FileReader>();
        if (!file->open(m_what.path)) {
            fail("opening " + m_what.path + ": " + file->error);
            return false;
        }
        reader = std::move(file);
    }
    m_sourceRate = reader->rate();
    m_sourceChannels = reader->channels();
    m_sourceFrames = reader->frames();
    if (m_sourceRate <= 0 || m_sourceChannels <= 0) {
        fail(QStringLiteral("the audio has no usable format"));
        return false;
    }
    const bool toEndOfFile = m_what.range.end < 0 && !reader->exactLength();
    m_order = PlayOrder(m_what.range, toEndOfFile ? UnknownEnd : m_sourceFrames);
    const qint64 length = m_order.length();
    m_cueFrames = qint64(AudioVoice::CueSeconds * m_deviceRate);
    if (length >= 0 && !toEndOfFile)
        m_cueFrames = std::min(m_cueFrames, toDeviceFrames(length));
    opened = true;

    RateConverter converter;
    const bool converting = m_sourceRate != m_deviceRate;
    if (converting && !converter.open(m_sourceRate, m_deviceRate, m_deviceChannels)) {
        fail(converter.errorText());
        return false;
    }
    std::vector<float> source(size_t(Chunk * m_sourceChannels));
    std::vector<float> mapped(size_t(Chunk * m_deviceChannels));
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

    qint64 played = 0;  // frames of the range in play order
    while (length < 0 || played < length) {
        qint64 from = m_order.frameAt(played);
        const qint64 to = m_order.jumpsBack(played) ? m_order.loopEnd() : m_order.end();
        if (!reader->seek(from)) {
            fail("reading " + m_what.path + ": " + reader->error);
            return false;
        }
        while (from < to) {
            const qint64 got = reader->read(source.data(), std::min(Chunk, to - from));
            if (got < 0) {
                fail("decoding " + m_what.path + ": " + reader->error);
                return false;
            }
            if (got == 0)
                return !converting || hand(nullptr, 0);  // the audio ends before the range does
            const float* frames = source.data();
            if (m_sourceChannels != m_deviceChannels) {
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
