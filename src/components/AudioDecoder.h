#pragma once

#include "components/AudioProbe.h"

#include <QString>

#include <cstdint>
#include <memory>

namespace AudioCodec {

// Delivers any readable file as interleaved 16-bit or float blocks at a chosen rate and
// channel count.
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
    // The same as floats from -1 to 1, made by the decoder's own sample conversion (no pass
    // over 16-bit samples). Read one kind from a decoder: a switch restarts the conversion,
    // which drops the few frames a rate conversion still holds.
    int read(float* out, int maxFrames);

    // Makes 'frame' (a frame of the source, counted as a decode from the start counts them:
    // an MP3's encoder delay already trimmed) the next one read(). Exact to the frame: PCM and
    // FLAC seek in the file; compressed formats whose timestamps after a seek are estimates
    // (MPEG audio and the rest) skip packets from the start without decoding them and decode
    // a short stretch before the frame, so the decoder's state is as a decode from the start
    // would have it. Past the end, read() answers 0. False with errorText() on failure.
    bool seek(qint64 frame);

    void close();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace AudioCodec
