#pragma once

#include "components/AudioEncoder.h"

#include <QString>

#include <cmath>
#include <cstdint>
#include <vector>

// Generated audio written with the real codecs, for the engine's and the decoder's tests.
namespace encoded {

// A signal in which every stretch differs from every other (a rising tone, a different one
// in the second channel), so audio read from the wrong frame cannot pass for the right one.
inline std::vector<int16_t> sweep(qint64 frames, int rate, int channels)
{
    std::vector<int16_t> s(size_t(frames * channels));
    for (qint64 f = 0; f < frames; ++f) {
        const double t = double(f) / rate;
        for (int c = 0; c < channels; ++c) {
            const double base = 220.0 * (c + 1);
            s[size_t(f * channels + c)] = int16_t(12000 * std::sin(2 * M_PI * (base * t + 150.0 * t * t)));
        }
    }
    return s;
}

struct Format {
    const char* name;
    const char* container;
    const char* encoder;
    const char* extension;
    qint64 bitRate;
};

// PCM WAV, MPEG layer 2 and 3, FLAC.
inline const std::vector<Format>& formats()
{
    static const std::vector<Format> all{
        {"wav", "wav", "pcm_s16le", "wav", 0},
        {"mp2", "mp2", "mp2", "mp2", 256000},
        {"mp3", "mp3", "libmp3lame", "mp3", 192000},
        {"flac", "flac", "flac", "flac", 0},
    };
    return all;
}

// Writes 'samples' (interleaved) to 'path'; false with the reason in 'error'.
inline bool write(const QString& path, const Format& format, int rate, int channels, const std::vector<int16_t>& samples,
                  QString& error)
{
    AudioCodec::Encoder encoder;
    AudioCodec::EncoderSettings settings;
    settings.container = QString::fromLatin1(format.container);
    settings.encoder = QString::fromLatin1(format.encoder);
    settings.sampleRate = rate;
    settings.channels = channels;
    settings.bitRate = format.bitRate;
    if (!encoder.open(path, settings) || !encoder.write(samples.data(), int(samples.size() / size_t(channels))) ||
        !encoder.finish()) {
        error = encoder.errorText();
        return false;
    }
    return true;
}

}  // namespace encoded
