/*
 * Serves frames from one interleaved float vector held by value. frames() is the sample count
 * divided by channels, so a trailing partial frame is never counted or read.
 */
#pragma once

#include "components/audio/AudioFrameSource.h"

#include <algorithm>
#include <vector>

// Frames held in one vector: generated audio, short clips.
class MemoryFrameSource final : public AudioFrameSource {
public:
    MemoryFrameSource(int sampleRate, int channels, std::vector<float> samples)
        : m_rate(sampleRate), m_channels(channels), m_samples(std::move(samples))
    {
    }

    int sampleRate() const override { return m_rate; }
    int channels() const override { return m_channels; }
    qint64 frames() const override { return m_channels > 0 ? qint64(m_samples.size()) / m_channels : 0; }
    bool read(qint64 from, qint64 count, float* out) const override
    {
        // A read reaching past the last whole frame is refused, not clipped: asking for frames 8
        // to 11 of a 10-frame clip answers false and writes nothing.
        if (from < 0 || count < 0 || from + count > frames())
            return false;
        std::copy_n(m_samples.data() + from * m_channels, count * m_channels, out);
        return true;
    }

private:
    int m_rate;
    int m_channels;
    std::vector<float> m_samples;
};
