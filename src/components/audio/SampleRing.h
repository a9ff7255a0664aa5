#pragma once

#include <QtGlobal>

#include <algorithm>
#include <atomic>
#include <memory>

// A ring of interleaved float frames between exactly one writer thread and one reader
// thread, without locks: each side only moves its own index. Its room is fixed when it is
// made, so neither side ever allocates.
class SampleRing {
public:
    SampleRing(qint64 frames, int channels)
        : m_capacity(frames), m_channels(channels), m_samples(std::make_unique<float[]>(size_t(frames * channels)))
    {
    }

    int channels() const { return m_channels; }
    qint64 capacity() const { return m_capacity; }
    // Frames written and not yet read (exact on either side, a lower bound for the other).
    qint64 available() const { return m_written.load(std::memory_order_acquire) - m_read.load(std::memory_order_acquire); }
    qint64 room() const { return m_capacity - available(); }

    // Writer: up to 'frames' frames; answers how many went in.
    qint64 write(const float* in, qint64 frames)
    {
        const qint64 written = m_written.load(std::memory_order_relaxed);
        const qint64 n = std::min(frames, m_capacity - (written - m_read.load(std::memory_order_acquire)));
        copy(in, written, n, true);
        m_written.store(written + n, std::memory_order_release);
        return n;
    }

    // Reader: up to 'frames' frames into 'out'; answers how many came.
    qint64 read(float* out, qint64 frames)
    {
        const qint64 read = m_read.load(std::memory_order_relaxed);
        const qint64 n = std::min(frames, m_written.load(std::memory_order_acquire) - read);
        copy(out, read, n, false);
        m_read.store(read + n, std::memory_order_release);
        return n;
    }

private:
    // Between 'data' and the ring from frame 'at' on, in up to two pieces around the end.
    void copy(float* data, qint64 at, qint64 frames, bool intoRing) const { copyImpl(data, at, frames, intoRing); }
    void copy(const float* data, qint64 at, qint64 frames, bool intoRing) const { copyImpl(const_cast<float*>(data), at, frames, intoRing); }
    void copyImpl(float* data, qint64 at, qint64 frames, bool intoRing) const
    {
        const qint64 start = at % m_capacity;
        const qint64 first = std::min(frames, m_capacity - start);
        float* ring = m_samples.get();
        const auto move = [&](float* outside, qint64 ringFrame, qint64 count) {
            float* inside = ring + ringFrame * m_channels;
            if (intoRing)
                std::copy_n(outside, count * m_channels, inside);
            else
                std::copy_n(inside, count * m_channels, outside);
        };
        move(data, start, first);
        move(data + first * m_channels, 0, frames - first);
    }

    const qint64 m_capacity;
    const int m_channels;
    std::unique_ptr<float[]> m_samples;
    alignas(64) std::atomic<qint64> m_written{0};
    alignas(64) std::atomic<qint64> m_read{0};
};
