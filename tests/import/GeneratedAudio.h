#pragma once

// Audio for the copy and conversion tests: 16-bit PCM WAV files of a sine tone, written
// by hand, and a decoder that reads any result back through the real codecs.

#include "components/AudioDecoder.h"
#include "support/TestEnvironment.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace generated {

inline void putLE(QByteArray& b, quint32 v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        b.append(char(v >> (8 * i) & 0xff));
}

// A 16-bit PCM WAV file around interleaved sample bytes; 'extraChunk' goes between 'fmt '
// and 'data' (for LIST INFO tags).
inline QByteArray pcmWav(int rate, int channels, const QByteArray& data, const QByteArray& extraChunk = {})
{
    QByteArray file("RIFF");
    putLE(file, quint32(4 + 24 + extraChunk.size() + 8 + data.size()), 4);
    file.append("WAVEfmt ");
    putLE(file, 16, 4);
    putLE(file, 1, 2);
    putLE(file, quint32(channels), 2);
    putLE(file, quint32(rate), 4);
    putLE(file, quint32(rate * channels * 2), 4);
    putLE(file, quint32(channels * 2), 2);
    putLE(file, 16, 2);
    file.append(extraChunk);
    file.append("data");
    putLE(file, quint32(data.size()), 4);
    file.append(data);
    return file;
}

constexpr int kEveryChannel = -1;

// A sine tone of 441 Hz at 'level' (0..1 of full scale), after 'silence' seconds of
// silence, on every channel or on 'onlyChannel' alone (the others silent).
inline QString writeTone(const QString& path, int rate, int channels, double seconds, double level = 0.5,
                         double silence = 0, const QByteArray& extraChunk = {}, int onlyChannel = kEveryChannel)
{
    const qint64 frames = std::llround(seconds * rate);
    const qint64 quiet = std::llround(silence * rate);
    QByteArray data;
    data.reserve(int(frames * channels * 2));
    for (qint64 i = 0; i < frames; ++i) {
        const double v = i < quiet ? 0.0 : level * 32767.0 * std::sin(2 * M_PI * 441.0 * double(i) / rate);
        for (int c = 0; c < channels; ++c) {
            const bool sounding = onlyChannel == kEveryChannel || onlyChannel == c;
            putLE(data, quint16(qint16(sounding ? std::lround(v) : 0)), 2);
        }
    }
    return writeFile(path, pcmWav(rate, channels, data, extraChunk));
}

struct Decoded {
    bool ok = false;
    int rate = 0;
    int channels = 0;
    qint64 frames = 0;
    double peakPercent = 0;
    std::vector<double> channelPeakPercent;
    std::vector<int16_t> samples;
};

inline Decoded decode(const QString& path, bool keep = false)
{
    Decoded d;
    AudioCodec::Decoder reader;
    if (!reader.open(path))
        return d;
    d.rate = reader.info().sampleRate;
    d.channels = reader.info().channels;
    std::vector<int16_t> block(4096 * size_t(d.channels));
    std::vector<int> peaks(size_t(d.channels), 0);
    while (true) {
        const int got = reader.read(block.data(), 4096);
        if (got < 0)
            return d;
        if (got == 0)
            break;
        d.frames += got;
        for (int i = 0; i < got * d.channels; ++i) {
            int& peak = peaks[size_t(i % d.channels)];
            peak = std::max(peak, std::abs(int(block[size_t(i)])));
        }
        if (keep)
            d.samples.insert(d.samples.end(), block.begin(), block.begin() + got * d.channels);
    }
    for (int peak : peaks) {
        d.channelPeakPercent.push_back(peak * 100.0 / 32767.0);
        d.peakPercent = std::max(d.peakPercent, d.channelPeakPercent.back());
    }
    d.ok = true;
    return d;
}

}  // namespace generated
