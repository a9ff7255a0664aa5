#pragma once

#include <QList>
#include <QString>

// The WAV format tags this system can write, and the encoder behind each. A tag is
// offered only when its encoder is present in the FFmpeg build (or is our own).
namespace WavFormatTags {

struct TagInfo {
    unsigned tag = 0;
    QString name;     // e.g. "IMA ADPCM"
    QString encoder;  // FFmpeg encoder name, or "oki_adpcm"
    qint64 bitRate = 0;  // bits per second the tag implies at 8 kHz (G.72x), else 0
};

// The tag's entry when it is known and its encoder present; nullopt-like (tag 0) otherwise.
TagInfo find(unsigned tag);

// Every writable tag, in ascending order.
QList<TagInfo> writable();

// The encoder for PCM of the given bits per sample (8, 16, 24, 32).
QString pcmEncoder(int bitsPerSample);

// The bit rate a G.72x tag codes at for the given rate, from the tag's bits per sample.
qint64 g72xBitRate(const TagInfo& info, int sampleRate, int bitsPerSample);

}  // namespace WavFormatTags
