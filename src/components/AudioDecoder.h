#pragma once

#include "components/AudioProbe.h"

#include <QString>

#include <cstdint>
#include <memory>

namespace AudioCodec {

// Delivers any readable file as interleaved 16-bit blocks at a chosen rate and channel
// count.
class Decoder {
public:
    Decoder();
    ~Decoder();
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    // Opens a file. With accurateLength the file is decoded once to count its frames
    // (for containers whose headers only estimate the length). False with errorText().
    bool open(const QString& path, bool accurateLength = false);
    bool isOpen() const;
    QString errorText() const;
    const SourceInfo& info() const;

    // The form read() delivers: interleaved 16-bit at this rate and channel count
    // (0 keeps the source's). Call before the first read().
    void setOutput(int sampleRate, int channels);
    int outputRate() const;
    int outputChannels() const;

    // Up to maxFrames frames into 'out' (maxFrames x outputChannels() samples); answers the
    // frames delivered, 0 at the end, -1 on a decoding error (errorText()).
    int read(int16_t* out, int maxFrames);

    void close();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace AudioCodec
