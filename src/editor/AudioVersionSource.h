#pragma once

#include "components/audio/AudioFrameSource.h"
#include "editor/AudioBlocks.h"

// A version of the editor's audio as the engine plays it. Versions never change once built,
// so reads from the engine's threads need no lock; the source keeps the version alive.
class AudioVersionSource final : public AudioFrameSource {
public:
    explicit AudioVersionSource(AudioVersion audio) : m_audio(std::move(audio)) {}

    int sampleRate() const override { return m_audio.sampleRate(); }
    int channels() const override { return m_audio.channels(); }
    qint64 frames() const override { return m_audio.frames(); }
    bool read(qint64 from, qint64 count, float* out) const override { return m_audio.read(from, from + count, out); }

private:
    AudioVersion m_audio;
};

// Null for a null version.
inline AudioFrameSourcePtr frameSourceOf(const AudioVersion& audio)
{
    return audio.isNull() ? nullptr : std::make_shared<AudioVersionSource>(audio);
}
