#include "components/codec/WavFormatTags.h"

#include "components/AudioEncoder.h"

#include <array>

namespace WavFormatTags {

namespace {

struct Row {
    unsigned tag;
    const char* name;
    const char* encoder;
    int bitsPerSample;  // for the G.72x tags: the code size that gives the tag's bit rate
};

// FFmpeg's g723_1 is the G.723.1 speech codec, not the 24/40 kbit/s G.723 ADPCM behind
// tag 0x14: that one is G.726 at 3 or 5 bits per sample, which the g726 encoder writes.
constexpr std::array kRows = {
    Row{0x0001, "PCM", "pcm_s16le", 16},
    Row{0x0002, "Microsoft ADPCM", "adpcm_ms", 4},
    Row{0x0003, "IEEE float", "pcm_f32le", 32},
    Row{0x0006, "A-law", "pcm_alaw", 8},
    Row{0x0007, "mu-law", "pcm_mulaw", 8},
    Row{0x0010, "OKI ADPCM", "oki_adpcm", 4},
    Row{0x0011, "IMA ADPCM", "adpcm_ima_wav", 4},
    Row{0x0014, "G.723 ADPCM", "g726", 3},
    Row{0x0017, "Dialogic OKI ADPCM", "oki_adpcm", 4},
    Row{0x0031, "GSM 6.10", "libgsm_ms", 0},
    Row{0x0040, "G.721 ADPCM", "g726", 4},
    Row{0x0045, "G.726 ADPCM", "g726", 4},
    Row{0x0050, "MPEG Layer 2", "mp2", 0},
    Row{0x0055, "MPEG Layer 3", "libmp3lame", 0},
};

TagInfo toInfo(const Row& row)
{
    TagInfo info;
    info.tag = row.tag;
    info.name = QString::fromLatin1(row.name);
    info.encoder = QString::fromLatin1(row.encoder);
    info.bitRate = info.encoder == "g726" ? qint64(row.bitsPerSample) * 8000 : 0;
    return info;
}

}  // namespace

TagInfo find(unsigned tag)
{
    for (const Row& row : kRows)
        if (row.tag == tag && AudioCodec::Encoder::encoderPresent(QString::fromLatin1(row.encoder)))
            return toInfo(row);
    return {};
}

QList<TagInfo> writable()
{
    QList<TagInfo> list;
    for (const Row& row : kRows)
        if (AudioCodec::Encoder::encoderPresent(QString::fromLatin1(row.encoder)))
            list.append(toInfo(row));
    return list;
}

QString pcmEncoder(int bitsPerSample)
{
    switch (bitsPerSample) {
    case 8: return "pcm_u8";
    case 24: return "pcm_s24le";
    case 32: return "pcm_s32le";
    default: return "pcm_s16le";
    }
}

qint64 g72xBitRate(const TagInfo& info, int sampleRate, int bitsPerSample)
{
    if (info.encoder != "g726")
        return 0;
    // G.723 ADPCM comes at 24 or 40 kbit/s (3 or 5 bits); the others at 2 to 5 bits.
    int bits = int(info.bitRate / 8000);
    if (bitsPerSample >= 2 && bitsPerSample <= 5 && (info.tag != 0x0014 || bitsPerSample == 3 || bitsPerSample == 5))
        bits = bitsPerSample;
    return qint64(bits) * sampleRate;
}

}  // namespace WavFormatTags
