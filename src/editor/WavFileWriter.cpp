/*
 * Writes the editor's audio as a 16- or 24-bit PCM WAV file through a QSaveFile, so the file at
 * the path is only replaced when commit succeeds. A Stream opens the file and writes a header with
 * zero lengths; append converts interleaved floats with a SampleConverter and writes them a chunk
 * at a time while counting frames; finish checks the size limit, seeks back, rewrites the header
 * with the real lengths and commits. Kept metadata chunks sit between the fmt chunk and the data
 * chunk. write drives a Stream over an AudioVersion's block views, and metadataChunks gathers the
 * chunks an Output may keep.
 */
#include "editor/WavFileWriter.h"

#include "components/RiffReader.h"

#include <QFileInfo>
#include <QSaveFile>
#include <QStorageInfo>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <new>
#include <random>

namespace WavFileWriter {

namespace {

// Frames read and converted at a time.
constexpr qint64 kChunkFrames = AudioBlock::MaxFrames;

// Builds the 44-byte header; writeHead splits it after 36 bytes (RIFF and fmt chunk) so kept
// chunks go before the 8-byte data chunk head. The RIFF length counts all after its own 8 bytes:
// 36 plus kept plus data. Example: 44100 Hz stereo 16-bit gives a byte rate of 176400 and a block
// align of 4.
QByteArray header(int sampleRate, int ch, int bits, qint64 dataBytes, qint64 keptBytes)
{
    const int bytesPerSample = bits / 8;
    QByteArray h(44, '\0');
    char* p = h.data();
    std::memcpy(p, "RIFF", 4);
    qToLittleEndian(quint32(36 + keptBytes + dataBytes), p + 4);
    std::memcpy(p + 8, "WAVEfmt ", 8);
    qToLittleEndian(quint32(16), p + 16);
    qToLittleEndian(quint16(1), p + 20);  // PCM
    qToLittleEndian(quint16(ch), p + 22);
    qToLittleEndian(quint32(sampleRate), p + 24);
    qToLittleEndian(quint32(sampleRate * ch * bytesPerSample), p + 28);
    qToLittleEndian(quint16(ch * bytesPerSample), p + 32);
    qToLittleEndian(quint16(bits), p + 34);
    std::memcpy(p + 36, "data", 4);
    qToLittleEndian(quint32(dataBytes), p + 40);
    return h;
}

}  // namespace

// Float samples to little-endian integers of the output's depth. Clipping happens here, at
// the very end: edits in between keep the float range.
class SampleConverter {
public:
    explicit SampleConverter(const Output& output) : m_bits(output.bits), m_dither(output.dither) {}

    void convert(const float* in, size_t count, QByteArray& out)
    {
        // Undithered 16-bit path: the scaled value is clamped before rounding, so 1.0f, which
        // scales to 32768, is written as 32767.
        if (m_bits == 16 && !m_dither) {
            out.resize(qsizetype(count * sizeof(qint16)));
            auto* pcm = reinterpret_cast<qint16*>(out.data());
            for (size_t i = 0; i < count; ++i)
                pcm[i] = qToLittleEndian(qint16(std::lrint(std::clamp(in[i] * 32768.0f, -32768.0f, 32767.0f))));
            return;
        }
        const int bytes = m_bits / 8;
        // This path covers 24 bits and dithered 16 bits, writing each value's low bytes least
        // first; a negative value's two's complement gives the right bytes, so -1 at 24 bits is FF
        // FF FF.
        const double scale = m_bits == 24 ? 8388608.0 : 32768.0;
        out.resize(qsizetype(count * size_t(bytes)));
        auto* p = reinterpret_cast<unsigned char*>(out.data());
        for (size_t i = 0; i < count; ++i) {
            // Triangular dither of one step, when the depth was lowered on purpose.
            const double noise = m_dither ? m_uniform(m_random) - m_uniform(m_random) : 0.0;
            // Clamped to one step below the positive scale: at 24 bits the range is -8388608 to
            // 8388607.
            const double v = std::clamp(std::nearbyint(double(in[i]) * scale + noise), -scale, scale - 1);
            const qint32 s = qint32(v);
            for (int b = 0; b < bytes; ++b)
                *p++ = static_cast<unsigned char>((quint32(s) >> (8 * b)) & 0xFF);
        }
    }

private:
    int m_bits;
    bool m_dither;
    // A fixed seed, so the same samples and settings give the same dither and the same bytes on
    // every run.
    std::mt19937 m_random{20240615u};
    std::uniform_real_distribution<double> m_uniform{0.0, 1.0};
};

namespace {

// The system's reason a write failed, named as it is: a write cut short sets no error of the
// file's own ("Unknown error"), so the reason comes from the system, and a disk with no room
// left says so.
QString writeFailure(const QSaveFile& file, int savedErrno)
{
    // The order matters: an error number saved by the caller wins, then a disk with no bytes left,
    // then the file's own message.
    if (savedErrno != 0)
        return QString::fromLocal8Bit(std::strerror(savedErrno));
    const QStorageInfo disk(QFileInfo(file.fileName()).absolutePath());
    if (disk.isValid() && disk.bytesAvailable() == 0)
        return QString::fromLocal8Bit(std::strerror(ENOSPC));
    return file.errorString();
}

qint64 chunkBytes(const Output& output)
{
    qint64 bytes = 0;
    for (const QByteArray& c : output.chunks)
        bytes += c.size();
    return bytes;
}

bool fitsWav(qint64 frames, int channels, const Output& output)
{
    // The RIFF length field holds 36 plus kept chunks plus data and must fit in 32 bits. Example:
    // stereo 16-bit with no kept chunks allows at most 1,073,741,814 frames.
    return frames * channels * (output.bits / 8) + chunkBytes(output) <= qint64(0xFFFFFFFFu) - 36;
}

}  // namespace

struct Stream::Impl {
    Impl(const QString& path, const Output& out) : file(path), output(out), converter(out) {}
    QSaveFile file;
    Output output;
    SampleConverter converter;
    int sampleRate = 0;
    int channels = 0;
    // Counts only frames whose bytes were written in full; finish uses it for the header lengths.
    qint64 frames = 0;
    // Conversion buffer reused by every append, so its allocation carries over between chunks.
    QByteArray bytes;
};

Stream::Stream(const QString& path, int sampleRate, int channels, const Output& output)
    : d(std::make_unique<Impl>(path, output))
{
    d->sampleRate = sampleRate;
    d->channels = channels;
}

Stream::~Stream() = default;

qint64 Stream::frames() const { return d->frames; }

bool Stream::open(QString& error)
{
    // Both checks come before the file is opened, so a refused depth or empty audio creates
    // nothing.
    if (d->output.bits != 16 && d->output.bits != 24) {
        error = QStringLiteral("%1-bit samples cannot be written").arg(d->output.bits);
        return false;
    }
    if (d->sampleRate <= 0 || d->channels <= 0) {
        error = QStringLiteral("there is no audio");
        return false;
    }
    if (!d->file.open(QIODevice::WriteOnly)) {
        error = d->file.errorString();
        return false;
    }
    // The header is written again with its lengths at the end.
    return writeHead(error);
}

bool Stream::writeHead(QString& error)
{
    // At open the frame count is 0, so the first header carries zero lengths; finish calls this
    // again after seeking to 0, and as the header's size does not depend on the lengths it
    // overwrites exactly that placeholder.
    const qint64 dataBytes = d->frames * d->channels * (d->output.bits / 8);
    const QByteArray head = header(d->sampleRate, d->channels, d->output.bits, dataBytes, chunkBytes(d->output));
    // The chunks kept go before the samples, as a recorder writes them.
    QByteArray start = head.left(36);
    for (const QByteArray& c : d->output.chunks)
        start += c;
    start += head.mid(36);
    // Cleared so a failure that sets no error number is not reported with a stale one.
    errno = 0;
    if (d->file.write(start) == start.size())
        return true;
    error = writeFailure(d->file, errno);
    return false;
}

bool Stream::append(const float* samples, qint64 frames, QString& error)
{
    try {
        for (qint64 at = 0; at < frames; at += kChunkFrames) {
            const qint64 n = std::min(kChunkFrames, frames - at);
            // The converter resizes the shared buffer to this chunk's bytes; a failed allocation
            // there arrives as bad_alloc and is reported as lack of memory.
            d->converter.convert(samples + at * d->channels, size_t(n * d->channels), d->bytes);
            errno = 0;
            if (d->file.write(d->bytes) != d->bytes.size()) {
                error = writeFailure(d->file, errno);
                return false;
            }
            // Counted only after a complete write, so frames() matches what is in the file.
            d->frames += n;
        }
    } catch (const std::bad_alloc&) {
        error = QStringLiteral("there is not enough memory");
        return false;
    }
    return true;
}

bool Stream::finish(QString& error)
{
    // Checked here as well as in write, because a stream fed by append learns its length only as
    // it goes.
    if (!fitsWav(d->frames, d->channels, d->output)) {
        error = QStringLiteral("the audio is too long for a WAV file");
        return false;
    }
    if (!d->file.seek(0)) {
        error = d->file.errorString();
        return false;
    }
    if (!writeHead(error))
        return false;
    errno = 0;
    // Commit replaces the file at the path; a Stream dropped before this point discards its
    // unfinished file.
    if (!d->file.commit()) {
        error = writeFailure(d->file, errno);
        return false;
    }
    return true;
}

// Example: 8 and 16 give 16; 20, 24 and 32 give 24.
int depthFor(int bitsPerSample) { return bitsPerSample > 16 ? 24 : 16; }

std::vector<QByteArray> metadataChunks(const QString& path)
{
    std::vector<QByteArray> chunks;
    RiffReader riff;
    RiffReader::Chunk wave;
    if (riff.open(path) != RiffReader::Ok || riff.descendRiff(wave, RiffReader::fourCC("WAVE")) != RiffReader::Ok)
        return chunks;
    // Each id is searched from the first chunk inside WAVE, so the result follows this list's
    // order, not the file's, and a missing chunk does not disturb the search for the next.
    const qint64 first = riff.position();
    for (const auto id : {RiffReader::fourCC("bext"), RiffReader::fourCC("cart"), RiffReader::fourCC("LIST"),
                          RiffReader::fourCC("iXML"), RiffReader::fourCC("axml")}) {
        RiffReader::Chunk chunk;
        if (riff.seek(first) != RiffReader::Ok || riff.descend(chunk, wave, id) != RiffReader::Ok)
            continue;
        // A chunk that cannot be read whole is left out rather than kept short.
        QByteArray data(qsizetype(chunk.available), '\0');
        if (riff.read(data.data(), chunk.available) != chunk.available)
            continue;
        QByteArray whole(8, '\0');
        qToLittleEndian(id, whole.data());
        qToLittleEndian(quint32(data.size()), whole.data() + 4);
        whole += data;
        // RIFF chunks take an even number of bytes; the pad byte follows the data while the length
        // field keeps the unpadded size.
        if (whole.size() % 2)
            whole += '\0';
        chunks.push_back(whole);
    }
    return chunks;
}

bool write(const AudioVersion& audio, const QString& path, const Output& output, QString& error)
{
    if (audio.isNull()) {
        error = QStringLiteral("there is no audio");
        return false;
    }
    // Checked before anything is written, from the audio's known length.
    if (!fitsWav(audio.frames(), audio.channels(), output)) {
        error = QStringLiteral("the audio is too long for a WAV file");
        return false;
    }
    try {
        Stream stream(path, audio.sampleRate(), audio.channels(), output);
        if (!stream.open(error))
            return false;
        // A block at a time: a long silent view is read in pieces, never whole.
        const int ch = audio.channels();
        std::vector<float> samples;
        for (const BlockView& view : audio.views()) {
            for (qint64 at = 0; at < view.frames; at += kChunkFrames) {
                const qint64 n = std::min(kChunkFrames, view.frames - at);
                // Resized per piece and reused, so it holds at most kChunkFrames frames of
                // interleaved samples.
                samples.resize(size_t(n * ch));
                view.read(at, at + n, ch, samples.data());
                if (!stream.append(samples.data(), n, error))
                    return false;
            }
        }
        // Any earlier return destroys the Stream without a commit, leaving the file at the path as
        // it was.
        return stream.finish(error);
    } catch (const std::bad_alloc&) {
        error = QStringLiteral("there is not enough memory");
        return false;
    }
}

}  // namespace WavFileWriter
