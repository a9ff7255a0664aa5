#pragma once

#include <QString>

#include <cstdint>
#include <memory>

namespace AudioCodec {

// Takes interleaved 16-bit blocks and writes a container.
struct EncoderSettings {
    QString container;        // muxer short name: "wav", "mp3", "mp2", "ogg", "asf"
    QString encoder;          // FFmpeg encoder name, or "oki_adpcm" for our own VOX encoder
    unsigned formatTag = 0;   // for "wav": the tag written in the fmt chunk
    int sampleRate = 0;
    int channels = 0;
    qint64 bitRate = 0;       // bits per second; 0 lets the encoder choose
    // Written under its own name from the first block on, rather than under a work name
    // renamed at the end: for a recording, whose file must stay playable if the program
    // is cut off (see flushToDisk).
    bool inPlace = false;
};

class Encoder {
public:
    Encoder();
    ~Encoder();
    Encoder(const Encoder&) = delete;
    Encoder& operator=(const Encoder&) = delete;

    // Starts the file: written under a hidden work name beside 'path' (".<name>.<unique>.part")
    // until finish(), so that a file of that name stays as it was until the new one is whole.
    // False with errorText(); nothing is left behind then.
    bool open(const QString& path, const EncoderSettings& settings);
    bool isOpen() const;
    QString errorText() const;
    const EncoderSettings& settings() const;

    // Interleaved 16-bit frames at the settings' rate and channel count.
    bool write(const int16_t* frames, int count);
    qint64 framesWritten() const;

    // Hands everything written so far to the file system, and makes a WAV file's header
    // count it, so the file plays as it stands should the program be cut off now.
    bool flushToDisk();

    // Flushes the encoder, writes the header, closes the file and renames it over 'path' in
    // one step. False with errorText() when any of it failed (a full disk among them): the
    // work file is deleted then and a file at 'path' is left as it was.
    bool finish();
    // Closes the file as it stands after the last flushToDisk and keeps it: what a cut-off
    // program leaves.
    void closeAsCut();
    // Closes without finishing and deletes the file.
    void discard();

    // Whether the encoder accepts this rate and channel count (opens it without a file).
    static bool canEncode(const QString& encoder, int sampleRate, int channels, qint64 bitRate);
    static bool encoderPresent(const QString& encoder);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace AudioCodec
