#pragma once

#include <QString>

#include <cstdint>
#include <memory>

// The streaming audio layer under the copy engine: one decoder that delivers any readable
// file as interleaved 16-bit blocks at a chosen rate and channel count, and one encoder
// that takes such blocks and writes a container. Neither holds more than a block or two,
// so memory does not grow with a file's length.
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
    double durationMs = 0;
    bool mpegLayer2 = false;  // for MPEG audio: layer 1/2 rather than layer 3
};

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

struct EncoderSettings {
    QString container;        // muxer short name: "wav", "mp3", "mp2", "ogg", "asf"
    QString encoder;          // FFmpeg encoder name, or "oki_adpcm" for our own VOX encoder
    unsigned formatTag = 0;   // for "wav": the tag written in the fmt chunk
    int sampleRate = 0;
    int channels = 0;
    qint64 bitRate = 0;       // bits per second; 0 lets the encoder choose
};

class Encoder {
public:
    Encoder();
    ~Encoder();
    Encoder(const Encoder&) = delete;
    Encoder& operator=(const Encoder&) = delete;

    // Creates the file. False with errorText(); nothing is left behind then.
    bool open(const QString& path, const EncoderSettings& settings);
    bool isOpen() const;
    QString errorText() const;
    const EncoderSettings& settings() const;

    // Interleaved 16-bit frames at the settings' rate and channel count.
    bool write(const int16_t* frames, int count);
    qint64 framesWritten() const;

    // Flushes the encoder, writes the header and closes the file.
    bool finish();
    // Closes without finishing and deletes the file.
    void discard();

    // Whether the encoder accepts this rate and channel count (opens it without a file).
    static bool canEncode(const QString& encoder, int sampleRate, int channels, qint64 bitRate);
    static bool encoderPresent(const QString& encoder);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// The text of an FFmpeg error number.
QString errorString(int averror);

}  // namespace AudioCodec
