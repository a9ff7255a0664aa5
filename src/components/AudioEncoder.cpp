/*
 * Writes interleaved 16-bit frames to a file, either through an FFmpeg encoder and muxer or, for
 * "oki_adpcm", through its own WAV writer around OkiAdpcmEncoder. open() writes into a freshly
 * claimed hidden work file beside the destination, unless inPlace is set. write() keeps partial
 * encoder frames in `pending` and sends whole ones through swresample into the codec, and drain()
 * passes the packets to the muxer. finish() flushes, writes the trailer, patches the fact chunk
 * and renames the file into place. discard() and the destructor remove the work file, and
 * closeAsCut() closes it and leaves it under the work name.
 */
#include "components/AudioEncoder.h"

#include "components/AudioCodec.h"
#include "components/AudioProbe.h"
#include "components/OkiAdpcm.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace AudioCodec {

namespace {

AVSampleFormat chooseSampleFormat(const AVCodec* codec)
{
    // Packed or planar 16-bit is preferred, so that the caller's samples need no change of
    // precision; otherwise the codec's first listed format is used, and 16-bit when the codec
    // lists none.
    if (!codec->sample_fmts)
        return AV_SAMPLE_FMT_S16;
    for (const AVSampleFormat* f = codec->sample_fmts; *f != AV_SAMPLE_FMT_NONE; ++f)
        if (*f == AV_SAMPLE_FMT_S16 || *f == AV_SAMPLE_FMT_S16P)
            return *f;
    return codec->sample_fmts[0];
}

// Opens an encoder context for the settings; null with the error code in rc.
AVCodecContext* openEncoderContext(const AVCodec* codec, int sampleRate, int channels, qint64 bitRate, bool globalHeader, int& rc)
{
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    if (!ctx) {
        rc = AVERROR(ENOMEM);
        return nullptr;
    }
    ctx->sample_rate = sampleRate;
    av_channel_layout_default(&ctx->ch_layout, channels);
    ctx->sample_fmt = chooseSampleFormat(codec);
    ctx->time_base = AVRational{1, sampleRate};
    if (bitRate > 0)
        ctx->bit_rate = bitRate;
    if (globalHeader)
        ctx->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (codec->supported_samplerates) {
        bool found = false;
        // The list ends with 0; an unlisted rate fails with EINVAL before the encoder is opened.
        for (const int* r = codec->supported_samplerates; *r; ++r)
            found = found || *r == sampleRate;
        if (!found) {
            rc = AVERROR(EINVAL);
            avcodec_free_context(&ctx);
            return nullptr;
        }
    }
    rc = avcodec_open2(ctx, codec, nullptr);
    // avcodec_free_context sets ctx to null, so a failed open returns null.
    if (rc < 0)
        avcodec_free_context(&ctx);
    return ctx;
}

// A new hidden file beside 'path', named after it, claimed so that two writers of the same
// destination never share one: "." + name + "." + unique + ".part". Empty when none can be made.
QString claimWorkPath(const QString& path)
{
    const QFileInfo target(path);
    // Example: "/music/a.wav" from process 1234 gives "/music/.a.wav.1234-1f.part" for unique
    // 0x1f.
    const QString stem = target.absolutePath() + "/." + target.fileName() + u'.' +
                         QString::number(QCoreApplication::applicationPid()) + u'-';
    quint32 unique = QRandomGenerator::global()->generate();
    for (int attempt = 0; attempt < 100; ++attempt, ++unique) {
        QFile file(stem + QString::number(unique, 16) + ".part");
        // NewOnly fails when the name already exists, so each claim creates a new empty file. The
        // file stays on the disk, and the next attempt tries the next number, up to 100 of them.
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return file.fileName();
    }
    return {};
}

// Hands the file's data to the disk; false when it cannot.
bool syncToDisk(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fdatasync(fd) == 0;
    // Both the sync and the close must succeed.
    return ::close(fd) == 0 && synced;
}

void putLE(QByteArray& b, quint32 v, int bytes)
{
    // The lowest byte comes first, so 0x12345678 over 4 bytes gives 78 56 34 12.
    for (int i = 0; i < bytes; ++i)
        b.append(char(v >> (8 * i) & 0xff));
}

}  // namespace

struct Encoder::Impl {
    EncoderSettings settings;
    QString path;      // the file as the caller named it
    QString workPath;  // where it is written until finish() renames it into place
    QString error;
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVStream* stream = nullptr;
    SwrContext* swr = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    // The frames sent per encoder call, and the size the frame buffer is allocated for.
    int frameSize = 0;
    bool variableFrames = false;  // the encoder takes frames of any size (PCM and the like)
    std::vector<int16_t> pending;  // interleaved frames waiting for a full encoder frame
    // Counts every frame accepted by write(), including those still in `pending`.
    qint64 framesWritten = 0;
    // Counted in samples; the codec's time base is 1/sampleRate.
    qint64 pts = 0;
    bool open = false;
    // Our own OKI writer.
    QFile* oki = nullptr;
    OkiAdpcmEncoder okiEncoder;
    // True while a code waits in the high nibble of okiByte for its partner.
    bool okiHalf = false;
    uint8_t okiByte = 0;
    qint64 okiDataBytes = 0;

    ~Impl() { release(); }

    void release()
    {
        swr_free(&swr);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
        // The file is closed before the context is freed. The file on the disk is left where it
        // is; fail and discard remove it.
        if (format) {
            if (format->pb)
                avio_closep(&format->pb);
            avformat_free_context(format);
            format = nullptr;
        }
        delete oki;
        oki = nullptr;
        stream = nullptr;
        pending.clear();
        open = false;
    }

    bool fail(const QString& what, int rc)
    {
        error = what + (rc ? ": " + errorString(rc) : QString());
        release();
        QFile::remove(workPath);
        return false;
    }

    bool drain()
    {
        while (true) {
            int rc = avcodec_receive_packet(codec, packet);
            // EAGAIN means the encoder wants more input and EOF means it is drained; both mean
            // success here.
            if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF)
                return true;
            if (rc < 0) {
                error = "encoding: " + errorString(rc);
                return false;
            }
            // The muxer may have changed the stream's time base in write_header, so timestamps
            // move from the codec's time base to the stream's.
            av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            rc = av_interleaved_write_frame(format, packet);
            if (rc < 0) {
                error = "writing: " + errorString(rc);
                return false;
            }
        }
    }

    bool sendFrames(const int16_t* data, int count)
    {
        // count may be below frameSize only for a last frame or for a variable-size encoder, and
        // never above it, because the buffer was allocated for frameSize.
        frame->nb_samples = count;
        // Gives the frame a buffer of its own if the encoder still holds a reference to the
        // previous one.
        int rc = av_frame_make_writable(frame);
        if (rc < 0) {
            error = "allocating a frame: " + errorString(rc);
            return false;
        }
        const uint8_t* in[1] = {reinterpret_cast<const uint8_t*>(data)};
        // The rate and layout are the same on both sides, so count frames go in and count come
        // out; only the sample format changes.
        rc = swr_convert(swr, frame->extended_data, count, in, count);
        if (rc < 0) {
            error = "converting samples: " + errorString(rc);
            return false;
        }
        frame->pts = pts;
        pts += count;
        rc = avcodec_send_frame(codec, frame);
        if (rc < 0) {
            error = "encoding: " + errorString(rc);
            return false;
        }
        return drain();
    }

    bool openOki()
    {
        if (settings.channels != 1)
            return fail("the OKI ADPCM encoder writes mono only", 0);
        oki = new QFile(workPath);
        // Truncate empties what is at the work path: the claimed empty file, or the destination
        // itself when inPlace.
        if (!oki->open(QIODevice::WriteOnly | QIODevice::Truncate))
            return fail("creating the file: " + oki->errorString(), 0);
        okiEncoder.reset();
        okiHalf = false;
        okiDataBytes = 0;
        // The header first goes out with zero lengths; finish() writes it again with the final
        // ones.
        oki->write(okiHeader());
        open = true;
        return true;
    }

    // Gives the finished file its name in one rename, which replaces a file of that name as
    // a whole: until then the old file stays as it was, and a reader sees the old one or the
    // new one, never neither. A failed one is deleted.
    bool moveIntoPlace(bool ok)
    {
        if (ok && workPath != path) {
            // A file with something in it is only given up once the new one is on the disk.
            if (QFileInfo(path).size() > 0 && !syncToDisk(workPath)) {
                error = "writing " + workPath + " to the disk";
                ok = false;
            } else if (::rename(QFile::encodeName(workPath).constData(), QFile::encodeName(path).constData()) != 0) {
                error = "renaming the finished file to " + path + ": " + QString::fromLocal8Bit(std::strerror(errno));
                ok = false;
            }
        }
        if (!ok && workPath != path)
            QFile::remove(workPath);  // a file written in place is the caller's to keep
        return ok;
    }

    QByteArray okiHeader() const
    {
        const quint32 rate = quint32(settings.sampleRate);
        QByteArray h;
        h.append("RIFF");
        // The RIFF size: 4 for "WAVE", 8+20 for fmt, 8+4 for fact and 8 for the data header, plus
        // the data and one pad byte when it is odd. For 1001 data bytes this gives 1054.
        putLE(h, quint32(4 + 8 + 20 + 8 + 4 + 8 + okiDataBytes + (okiDataBytes & 1)), 4);
        h.append("WAVE");
        h.append("fmt ");
        putLE(h, 20, 4);
        putLE(h, settings.formatTag, 2);
        putLE(h, 1, 2);
        putLE(h, rate, 4);
        // Two 4-bit samples fit in a byte, so 8000 Hz gives 4000 bytes per second and 11025 Hz
        // gives 5513.
        putLE(h, (rate + 1) / 2, 4);  // bytes per second
        putLE(h, 1, 2);               // block align
        putLE(h, 4, 2);               // bits per sample
        putLE(h, 2, 2);               // cbSize
        putLE(h, 2, 2);               // samples per block
        h.append("fact");
        putLE(h, 4, 4);
        putLE(h, quint32(framesWritten), 4);
        h.append("data");
        putLE(h, quint32(okiDataBytes), 4);
        return h;
    }
};

Encoder::Encoder() : d(std::make_unique<Impl>()) { quietLibraries(); }
Encoder::~Encoder()
{
    // A file that is still open at destruction is discarded rather than finished.
    if (d->open)
        discard();
}

bool Encoder::encoderPresent(const QString& encoder)
{
    // The OKI writer is built in, so it needs no FFmpeg encoder.
    if (encoder == "oki_adpcm")
        return true;
    return avcodec_find_encoder_by_name(encoder.toUtf8().constData()) != nullptr;
}

bool Encoder::canEncode(const QString& encoder, int sampleRate, int channels, qint64 bitRate)
{
    if (sampleRate <= 0 || channels <= 0)
        return false;
    if (encoder == "oki_adpcm")
        return channels == 1;
    const AVCodec* codec = avcodec_find_encoder_by_name(encoder.toUtf8().constData());
    if (!codec)
        return false;
    int rc = 0;
    // A trial open, without the global header flag, that is freed at once: only whether the
    // encoder accepts the rate, channels and bit rate is answered.
    AVCodecContext* ctx = openEncoderContext(codec, sampleRate, channels, bitRate, false, rc);
    const bool ok = ctx != nullptr;
    avcodec_free_context(&ctx);
    return ok;
}

bool Encoder::open(const QString& path, const EncoderSettings& settings)
{
    // A second open drops the file in progress first.
    if (d->open)
        discard();
    d->settings = settings;
    d->path = path;
    // A half-written file never carries the destination's name: a crash or a failure
    // leaves only the temporary one, next to it.
    d->workPath = settings.inPlace ? path : claimWorkPath(path);
    d->error.clear();
    d->framesWritten = 0;
    d->pts = 0;
    if (d->workPath.isEmpty())
        return d->fail("creating a work file beside " + path, 0);
    if (settings.sampleRate <= 0 || settings.channels <= 0)
        return d->fail("the sample rate or channel count is invalid", 0);
    if (settings.encoder == "oki_adpcm")
        return d->openOki();

    const QByteArray file = QFile::encodeName(d->workPath);
    int rc = avformat_alloc_output_context2(&d->format, nullptr, settings.container.toUtf8().constData(), file.constData());
    if (rc < 0 || !d->format)
        return d->fail("choosing the container", rc);
    const AVCodec* codec = avcodec_find_encoder_by_name(settings.encoder.toUtf8().constData());
    if (!codec)
        return d->fail("finding the encoder " + settings.encoder, AVERROR_ENCODER_NOT_FOUND);
    d->codec = openEncoderContext(codec, settings.sampleRate, settings.channels, settings.bitRate,
                                  d->format->oformat->flags & AVFMT_GLOBALHEADER, rc);
    if (!d->codec)
        return d->fail("opening the encoder " + settings.encoder, rc);
    d->stream = avformat_new_stream(d->format, nullptr);
    if (!d->stream)
        return d->fail("adding the stream", AVERROR(ENOMEM));
    avcodec_parameters_from_context(d->stream->codecpar, d->codec);
    d->stream->time_base = d->codec->time_base;
    // A nonzero formatTag replaces the tag the muxer would pick for the codec.
    if (settings.formatTag)
        d->stream->codecpar->codec_tag = settings.formatTag;
    rc = avio_open(&d->format->pb, file.constData(), AVIO_FLAG_WRITE);
    if (rc < 0)
        return d->fail("creating the file", rc);
    rc = avformat_write_header(d->format, nullptr);
    if (rc < 0)
        return d->fail("writing the header", rc);

    // Variable-size encoders (PCM and the like) are fed in blocks of 4096 frames.
    const bool variable = (codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE) || d->codec->frame_size <= 0;
    d->frameSize = variable ? 4096 : d->codec->frame_size;
    d->variableFrames = variable;
    d->frame = av_frame_alloc();
    d->packet = av_packet_alloc();
    if (!d->frame || !d->packet)
        return d->fail("allocating buffers", AVERROR(ENOMEM));
    d->frame->format = d->codec->sample_fmt;
    d->frame->sample_rate = settings.sampleRate;
    av_channel_layout_copy(&d->frame->ch_layout, &d->codec->ch_layout);
    d->frame->nb_samples = d->frameSize;
    rc = av_frame_get_buffer(d->frame, 0);
    if (rc < 0)
        return d->fail("allocating a frame", rc);
    // Rate and layout are the same on both sides; only 16-bit interleaved changes to the codec's
    // format, for example planar float.
    rc = swr_alloc_set_opts2(&d->swr, &d->codec->ch_layout, d->codec->sample_fmt, settings.sampleRate, &d->codec->ch_layout,
                             AV_SAMPLE_FMT_S16, settings.sampleRate, 0, nullptr);
    if (rc >= 0)
        rc = swr_init(d->swr);
    if (rc < 0)
        return d->fail("setting up the sample conversion", rc);
    d->open = true;
    return true;
}

bool Encoder::isOpen() const { return d->open; }
QString Encoder::errorText() const { return d->error; }
const EncoderSettings& Encoder::settings() const { return d->settings; }
qint64 Encoder::framesWritten() const { return d->framesWritten; }

bool Encoder::write(const int16_t* frames, int count)
{
    if (!d->open)
        return false;
    if (count <= 0)
        return true;
    const int ch = d->settings.channels;
    if (d->oki) {
        QByteArray bytes;
        bytes.reserve(count / 2 + 1);
        // Each sample gives a 4-bit code, and the first of each pair goes in the high nibble.
        // Three samples give one byte here, and the third code waits in okiByte.
        for (int i = 0; i < count; ++i) {
            const uint8_t code = d->okiEncoder.encode(frames[i]);
            if (!d->okiHalf) {
                d->okiByte = uint8_t(code << 4);
                d->okiHalf = true;
            } else {
                bytes.append(char(d->okiByte | code));
                d->okiHalf = false;
            }
        }
        d->framesWritten += count;
        d->okiDataBytes += bytes.size();
        if (d->oki->write(bytes) != bytes.size()) {
            d->error = "writing: " + d->oki->errorString();
            return false;
        }
        return true;
    }
    d->framesWritten += count;
    // Whole encoder frames go straight from the caller's block; the rest waits.
    int pos = 0;
    if (!d->pending.empty()) {
        const int have = int(d->pending.size()) / ch;
        // Example: with a frame size of 1152, 1000 frames pending and 500 arriving, 152 complete
        // the frame and are sent; the other 348 are kept in pending.
        const int take = std::min(count, d->frameSize - have);
        d->pending.insert(d->pending.end(), frames, frames + size_t(take) * ch);
        pos = take;
        if (int(d->pending.size()) / ch == d->frameSize) {
            if (!d->sendFrames(d->pending.data(), d->frameSize))
                return false;
            d->pending.clear();
        }
    }
    while (count - pos >= d->frameSize) {
        if (!d->sendFrames(frames + size_t(pos) * ch, d->frameSize))
            return false;
        pos += d->frameSize;
    }
    if (pos < count)
        d->pending.insert(d->pending.end(), frames + size_t(pos) * ch, frames + size_t(count) * ch);
    return true;
}

bool Encoder::flushToDisk()
{
    if (!d->open)
        return false;
    if (d->oki) {
        if (!d->oki->flush()) {
            d->error = "writing: " + d->oki->errorString();
            return false;
        }
        // The header written at open still holds zero lengths, so the work file's header is
        // patched on each flush.
        return patchWavLengths(d->workPath);
    }
    // Frames waiting for a whole encoder frame go too where the encoder takes any size.
    if (d->variableFrames && !d->pending.empty()) {
        if (!d->sendFrames(d->pending.data(), int(d->pending.size()) / d->settings.channels))
            return false;
        d->pending.clear();
    }
    // A null packet asks the muxer to write out what it has buffered.
    av_write_frame(d->format, nullptr);  // the muxer's own queue, where it keeps one
    avio_flush(d->format->pb);
    if (d->format->pb->error < 0) {
        d->error = "writing: " + errorString(d->format->pb->error);
        return false;
    }
    if (d->settings.container != "wav")
        return true;  // MPEG and Ogg streams play up to any cut
    if (!patchWavLengths(d->workPath)) {
        d->error = "updating the header of " + d->workPath;
        return false;
    }
    if (d->settings.formatTag != 1 && d->settings.formatTag != 3)
        patchFactFrames(d->workPath, d->framesWritten - qint64(d->pending.size()) / d->settings.channels);
    return true;
}

void Encoder::closeAsCut()
{
    if (!d->open)
        return;
    // The file is left under its work name; it is neither renamed nor removed.
    if (d->format && d->format->pb)
        avio_closep(&d->format->pb);
    if (d->oki)
        d->oki->close();
    d->release();
}

bool Encoder::finish()
{
    if (!d->open)
        return false;
    if (d->oki) {
        // A lone last code is written as a high nibble with a zero low nibble, and a pad byte
        // follows when the data length is odd.
        if (d->okiHalf) {
            d->oki->write(QByteArray(1, char(d->okiByte)));
            ++d->okiDataBytes;
            d->okiHalf = false;
        }
        if (d->okiDataBytes & 1)
            d->oki->write(QByteArray(1, '\0'));
        // The header is written again at the start with the final lengths.
        bool ok = d->oki->error() == QFileDevice::NoError && d->oki->seek(0) && d->oki->write(d->okiHeader()) > 0 &&
                  d->oki->flush();
        d->oki->close();
        ok = ok && d->oki->error() == QFileDevice::NoError;
        // The file is closed before it is renamed.
        d->release();
        if (!ok)
            d->error = "writing the header";
        return d->moveIntoPlace(ok);
    }
    bool ok = true;
    if (!d->pending.empty()) {
        ok = d->sendFrames(d->pending.data(), int(d->pending.size()) / d->settings.channels);
        d->pending.clear();
    }
    if (ok) {
        // A null frame puts the encoder into draining, so drain() collects its last packets.
        avcodec_send_frame(d->codec, nullptr);
        ok = d->drain();
    }
    // The trailer is written even after a failure, before the file is closed.
    int rc = av_write_trailer(d->format);
    if (ok && rc < 0) {
        d->error = "writing the trailer: " + errorString(rc);
        ok = false;
    }
    // The last buffered bytes reach the file only as it is closed: a full disk shows there.
    if (d->format->pb) {
        const int writeError = d->format->pb->error;
        rc = avio_closep(&d->format->pb);
        if (ok && (writeError < 0 || rc < 0)) {
            d->error = "writing: " + errorString(writeError < 0 ? writeError : rc);
            ok = false;
        }
    }
    const bool compressedWav = d->settings.container == "wav" && d->settings.formatTag != 1 && d->settings.formatTag != 3;
    d->release();
    // The muxer counts whole (padded) blocks; readers trim to the exact count.
    if (ok && compressedWav)
        patchFactFrames(d->workPath, d->framesWritten);
    return d->moveIntoPlace(ok);
}

void Encoder::discard()
{
    if (d->format && d->format->pb)
        avio_closep(&d->format->pb);
    if (d->oki)
        d->oki->close();
    d->release();
    // Removes the work file, or the destination itself when it was written in place.
    QFile::remove(d->workPath);
}

}  // namespace AudioCodec
