/*
 * Implements the two kinds of VoiceSource the factory functions return: FileSource reads through
 * an AudioCodec::Decoder, MemorySource reads from an AudioFrameSourcePtr. Each keeps m_next, the
 * frame the next read starts from, and advances it by what each read returns. Each copies a
 * failure's text into the base's m_error so error() can report it. openFile opens the decoder and
 * refuses a format without a positive rate and channel count; inMemory wraps the audio as given.
 */
#include "components/audio/VoiceSource.h"

#include "components/AudioDecoder.h"

#include <algorithm>

namespace {

class FileSource final : public VoiceSource {
public:
    bool open(const QString& path)
    {
        if (m_decoder.open(path))
            return true;
        m_error = m_decoder.errorText();
        return false;
    }
    int rate() const override { return m_decoder.info().sampleRate; }
    int channels() const override { return m_decoder.info().channels; }
    qint64 frames() const override { return m_decoder.info().lengthFrames; }
    bool exactLength() const override { return m_decoder.info().exactLength; }
    bool seek(qint64 frame) override
    {
        // A seek to the frame the reads have already reached returns at once, without asking the
        // decoder to seek.
        if (frame == m_next)
            return true;
        if (!m_decoder.seek(frame)) {
            m_error = m_decoder.errorText();
            return false;
        }
        m_next = frame;
        return true;
    }
    qint64 read(float* out, qint64 frames) override
    {
        const int got = m_decoder.read(out, int(frames));
        if (got < 0) {
            m_error = m_decoder.errorText();
            return -1;
        }
        // Keeps m_next in step with the decoder, so the shortcut in seek stays correct after
        // reading.
        m_next += got;
        return got;
    }

private:
    AudioCodec::Decoder m_decoder;
    qint64 m_next = 0;
};

class MemorySource final : public VoiceSource {
public:
    explicit MemorySource(AudioFrameSourcePtr audio) : m_audio(std::move(audio)) {}
    int rate() const override { return m_audio->sampleRate(); }
    int channels() const override { return m_audio->channels(); }
    qint64 frames() const override { return m_audio->frames(); }
    bool exactLength() const override { return true; }
    bool seek(qint64 frame) override
    {
        // Out-of-range frames are clamped, not refused: a negative frame starts at 0, and one past
        // the end makes the next read return 0.
        m_next = std::clamp<qint64>(frame, 0, frames());
        return true;
    }
    qint64 read(float* out, qint64 frames) override
    {
        // Reads at most what remains. For example, with 1000 frames in all, m_next at 900 and a
        // request of 256, n is 100. At the end n is 0, and the audio is not asked at all.
        const qint64 n = std::max<qint64>(0, std::min(frames, this->frames() - m_next));
        if (n > 0 && !m_audio->read(m_next, n, out)) {
            m_error = QStringLiteral("reading the audio");
            return -1;
        }
        m_next += n;
        return n;
    }

private:
    AudioFrameSourcePtr m_audio;
    qint64 m_next = 0;
};

}  // namespace

std::unique_ptr<VoiceSource> VoiceSource::openFile(const QString& path, QString& error)
{
    auto file = std::make_unique<FileSource>();
    if (!file->open(path)) {
        error = file->error();
        return nullptr;
    }
    // The decoder can open a file whose reported rate or channel count is not positive; such a
    // source is refused here with its own message.
    if (file->rate() <= 0 || file->channels() <= 0) {
        error = QStringLiteral("the audio has no usable format");
        return nullptr;
    }
    return file;
}

std::unique_ptr<VoiceSource> VoiceSource::inMemory(AudioFrameSourcePtr audio) { return std::make_unique<MemorySource>(std::move(audio)); }
