#pragma once

#include <QtGlobal>

#include <memory>

// Audio held in memory that the engine can play: interleaved 32-bit float frames at a rate.
// The editor's document versions adapt to it, so the engine needs nothing of the editor.
// Reads come from the engine's feeding threads while the owner goes on with its work: an
// implementation must answer read() from any thread at any time, and its frames must not
// change while anyone holds it (an edit makes a new source).
class AudioFrameSource {
public:
    virtual ~AudioFrameSource() = default;

    virtual int sampleRate() const = 0;
    virtual int channels() const = 0;
    virtual qint64 frames() const = 0;

    // Frames [from, from + count) interleaved into 'out' (room for count x channels());
    // false, leaving 'out' as it was, when they lie outside the audio.
    virtual bool read(qint64 from, qint64 count, float* out) const = 0;
};

using AudioFrameSourcePtr = std::shared_ptr<const AudioFrameSource>;
