#pragma once

#include <QString>

struct AVCodec;
struct AVFormatContext;

namespace AudioCodec {

// What a decoder learns of a file when it opens it.
struct SourceInfo {
    QString container;       // the demuxer's short name ("wav", "mp3", "ogg", "asf", ...)
    QString codecName;       // the decoder's short name
    unsigned formatTag = 0;  // the WAV format tag (0 outside RIFF files)
    int sampleRate = 0;
    int channels = 0;
    qint64 bitRate = 0;       // bits per second, 0 when unknown
    int bitsPerSample = 0;    // bits per coded sample, 0 when not meaningful
    qint64 lengthFrames = 0;  // frames at sampleRate; exact for PCM, for files with a 'fact' count
                              // and after an accurate-length open, estimated otherwise
    bool exactLength = false;  // lengthFrames is exact, not an estimate from the headers
    // lengthFrames is what the headers count (a WAV data size, an MP3's frame count, ...),
    // not a guess from the bit rate and the file's size: a file cut short decodes to less.
    bool lengthFromHeaders = false;
    double durationMs = 0;
    bool mpegLayer2 = false;  // for MPEG audio: layer 1/2 rather than layer 3
};

// What the headers of an opened file say of its audio stream 'stream', decoded by
// 'decoder'. A compressed RIFF file's exact length comes from its 'fact' chunk, whose count
// is also answered in factFrames (-1 when there is none: the decoder then need not trim).
// False when the headers give no usable sample rate or channel count.
bool probeStream(const AVFormatContext* format, int stream, const AVCodec* decoder, const QString& path,
                 SourceInfo& info, qint64& factFrames);

// The 'fact' chunk of a RIFF WAVE file: the exact frame count of a compressed file, whose
// last block is padded. -1 when there is none.
qint64 readFactFrames(const QString& path);

// Writes the exact frame count into an existing 'fact' chunk.
void patchFactFrames(const QString& path, qint64 frames);
// Makes a WAV file's RIFF and data sizes count what the file holds (its data up to the
// last whole block): a file cut off while being written plays as far as it got. False when
// the file is not a WAV file or cannot be written.
bool patchWavLengths(const QString& path);

}  // namespace AudioCodec
