/*
 * Reads what an opened FFmpeg stream's headers say into a SourceInfo, and reads, patches or
 * corrects the chunks of RIFF WAVE files directly on disk. probeStream fills the length from the
 * stream's duration, else the container's, then swaps in a 'fact' count for a compressed WAV file.
 * readFactFrames, patchFactFrames and patchWavLengths each walk the chunks after the 12-byte RIFF
 * header, stepping over each chunk's body and its pad byte. Each gives up at the 'data' chunk or
 * after 64 chunks.
 */
#include "components/AudioProbe.h"

#include <QFile>

#include <algorithm>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace AudioCodec {

bool probeStream(const AVFormatContext* format, int stream, const AVCodec* decoder, const QString& path,
                 SourceInfo& info, qint64& factFrames)
{
    // The caller passes a stream index valid for 'format'; it is not checked here.
    const AVStream* st = format->streams[stream];
    factFrames = -1;
    info = SourceInfo{};
    info.container = QString::fromUtf8(format->iformat->name);
    info.codecName = QString::fromUtf8(decoder->name);
    const bool riff = info.container == "wav";
    info.formatTag = riff ? st->codecpar->codec_tag : 0;
    info.sampleRate = st->codecpar->sample_rate;
    info.channels = st->codecpar->ch_layout.nb_channels;
    // A stream without its own bit rate takes the container's, with a negative value taken as 0
    // (unknown).
    info.bitRate = st->codecpar->bit_rate > 0 ? st->codecpar->bit_rate : std::max<int64_t>(format->bit_rate, 0);
    info.bitsPerSample = st->codecpar->bits_per_coded_sample;
    info.mpegLayer2 = st->codecpar->codec_id == AV_CODEC_ID_MP2 || st->codecpar->codec_id == AV_CODEC_ID_MP1;
    // Both are divisors or scales below, so a stream without them is refused before any length is
    // worked out.
    if (info.sampleRate <= 0 || info.channels <= 0)
        return false;
    // The duration is rescaled to frames: a duration of 90000 in a 1/90000 time base at 44100 Hz
    // gives 44100 frames.
    if (st->duration != AV_NOPTS_VALUE && st->duration > 0)
        info.lengthFrames = av_rescale_q(st->duration, st->time_base, AVRational{1, info.sampleRate});
    else if (format->duration != AV_NOPTS_VALUE && format->duration > 0)
        info.lengthFrames = av_rescale(format->duration, info.sampleRate, AV_TIME_BASE);
    // The decoder drops the encoder's delay (the stream's start time) from the front.
    if (st->start_time != AV_NOPTS_VALUE && st->start_time > 0)
        info.lengthFrames = std::max<qint64>(0, info.lengthFrames - av_rescale_q(st->start_time, st->time_base, AVRational{1, info.sampleRate}));
    // Tag 1 (integer PCM) and tag 3 (IEEE float) have a fixed size per frame, so their header
    // length is taken as exact.
    info.exactLength = riff && (info.formatTag == 1 || info.formatTag == 3);
    if (riff && !info.exactLength) {
        factFrames = readFactFrames(path);
        if (factFrames >= 0) {
            info.lengthFrames = factFrames;
            info.exactLength = true;
        }
    }
    // Either the length is exact or FFmpeg took it from the stream's own duration rather than
    // estimating it.
    info.lengthFromHeaders = info.exactLength || format->duration_estimation_method == AVFMT_DURATION_FROM_STREAM;
    // For example, 44100 frames at 44100 Hz give 1000.0 ms.
    info.durationMs = info.lengthFrames * 1000.0 / info.sampleRate;
    return true;
}

qint64 readFactFrames(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    char header[12];
    if (file.read(header, 12) != 12 || std::memcmp(header, "RIFF", 4) != 0 || std::memcmp(header + 8, "WAVE", 4) != 0)
        return -1;
    // Each pass reads one 8-byte chunk header: a 4-byte id and a little-endian 32-bit size.
    for (int guard = 0; guard < 64; ++guard) {
        char chunk[8];
        if (file.read(chunk, 8) != 8)
            return -1;
        const quint32 size = quint8(chunk[4]) | quint8(chunk[5]) << 8 | quint8(chunk[6]) << 16 | quint32(quint8(chunk[7])) << 24;
        if (std::memcmp(chunk, "fact", 4) == 0 && size >= 4) {
            unsigned char v[4];
            if (file.read(reinterpret_cast<char*>(v), 4) != 4)
                return -1;
            // Only the first four bytes of the chunk, the frame count, are read.
            return qint64(v[0] | v[1] << 8 | v[2] << 16 | quint32(v[3]) << 24);
        }
        // A 'fact' chunk counts only when it comes before the data, so the search stops there.
        if (std::memcmp(chunk, "data", 4) == 0)
            return -1;
        // RIFF chunks are padded to an even size, so an odd size skips one more byte.
        if (!file.seek(file.pos() + size + (size & 1)))
            return -1;
    }
    return -1;
}

void patchFactFrames(const QString& path, qint64 frames)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return;
    // Skips the 12-byte "RIFF" size "WAVE" header; a file with no 'fact' chunk before its data is
    // left unchanged.
    if (!file.seek(12))
        return;
    for (int guard = 0; guard < 64; ++guard) {
        char chunk[8];
        if (file.read(chunk, 8) != 8)
            return;
        const quint32 size = quint8(chunk[4]) | quint8(chunk[5]) << 8 | quint8(chunk[6]) << 16 | quint32(quint8(chunk[7])) << 24;
        if (std::memcmp(chunk, "fact", 4) == 0 && size >= 4) {
            // Only the low 32 bits of 'frames' fit the chunk's field.
            const quint32 v = quint32(frames);
            const char bytes[4] = {char(v & 0xff), char(v >> 8 & 0xff), char(v >> 16 & 0xff), char(v >> 24 & 0xff)};
            file.write(bytes, 4);
            return;
        }
        if (std::memcmp(chunk, "data", 4) == 0)
            return;
        if (!file.seek(file.pos() + size + (size & 1)))
            return;
    }
}

}  // namespace AudioCodec

namespace AudioCodec {

namespace {

quint32 readLE32(const char* bytes)
{
    return quint8(bytes[0]) | quint8(bytes[1]) << 8 | quint8(bytes[2]) << 16 | quint32(quint8(bytes[3])) << 24;
}

bool writeLE32(QFile& file, qint64 at, quint32 value)
{
    const char bytes[4] = {char(value & 0xff), char(value >> 8 & 0xff), char(value >> 16 & 0xff), char(value >> 24 & 0xff)};
    return file.seek(at) && file.write(bytes, 4) == 4;
}

}  // namespace

bool patchWavLengths(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    char riff[12];
    if (file.read(riff, 12) != 12 || std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(riff + 8, "WAVE", 4) != 0)
        return false;
    const qint64 fileSize = file.size();
    qint64 blockAlign = 1;
    for (int guard = 0; guard < 64; ++guard) {
        const qint64 at = file.pos();
        char chunk[8];
        if (file.read(chunk, 8) != 8)
            return false;
        const quint32 size = readLE32(chunk + 4);
        if (std::memcmp(chunk, "fmt ", 4) == 0 && size >= 14) {
            char fmt[14];
            if (file.read(fmt, 14) != 14)
                return false;
            // The block alignment is the 16-bit field at offset 12 of the fmt chunk; it is kept at
            // least 1, since it is a divisor below.
            blockAlign = std::max(1, quint8(fmt[12]) | quint8(fmt[13]) << 8);
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            const qint64 dataStart = at + 8;
            // For example, a 1001-byte file with data from byte 44 and a block alignment of 6
            // holds 957 bytes, cut to 954, and the RIFF size becomes 44 + 954 - 8 = 990.
            qint64 held = std::max<qint64>(0, fileSize - dataStart);
            held -= held % blockAlign;
            // Keeps the RIFF size, dataStart + held - 8, within 32 bits.
            held = std::min<qint64>(held, 0xFFFFFFFFll - dataStart);
            return writeLE32(file, at + 4, quint32(held)) && writeLE32(file, 4, quint32(dataStart + held - 8));
        }
        if (!file.seek(at + 8 + size + (size & 1)))
            return false;
    }
    return false;
}

}  // namespace AudioCodec
