#pragma once

#include "components/audio/AudioFrameSource.h"

#include <QString>

#include <memory>

// The audio a voice plays, read as float frames in its own channels at its own rate from any
// frame: a file through its decoder, or audio in memory. Opened when the voice is loaded (on
// the window thread), then read by the voice's feeding thread, one thread at a time.
class VoiceSource {
public:
    virtual ~VoiceSource() = default;
    virtual int rate() const = 0;
    virtual int channels() const = 0;
    // Frames, and whether that count is exact (files: as their headers say, exact for PCM).
    virtual qint64 frames() const = 0;
    virtual bool exactLength() const = 0;
    // Makes 'frame' the next one read; false with error() on failure.
    virtual bool seek(qint64 frame) = 0;
    // Up to 'frames' frames; 0 at the end, -1 on failure (error()).
    virtual qint64 read(float* out, qint64 frames) = 0;
    QString error() const { return m_error; }

    // A file opened for reading; null with 'error' set when it cannot be read.
    static std::unique_ptr<VoiceSource> openFile(const QString& path, QString& error);
    // Audio in memory (a source with frames, a rate and channels).
    static std::unique_ptr<VoiceSource> inMemory(AudioFrameSourcePtr audio);

protected:
    QString m_error;
};
