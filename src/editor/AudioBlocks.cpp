#include "editor/AudioBlocks.h"

#include <algorithm>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#ifdef __linux__
#include <sys/mman.h>
#endif
#include <cstring>
#include <limits>

namespace {

PeakPair emptyPeak() { return {std::numeric_limits<float>::max(), std::numeric_limits<float>::lowest()}; }

void widen(PeakPair& into, const PeakPair& p)
{
    into.min = std::min(into.min, p.min);
    into.max = std::max(into.max, p.max);
}

PeakPair finished(const PeakPair& p) { return p.min > p.max ? PeakPair{} : p; }

}  // namespace

// ---------------------------------------------------------------- AudioBlock

void AudioBlock::SampleMemory::operator()(float* p) const
{
#ifdef __linux__
    if (mappedBytes > 0) {
        munmap(p, mappedBytes);
        return;
    }
#endif
    delete[] p;
}

std::unique_ptr<float[], AudioBlock::SampleMemory> AudioBlock::allocate(size_t count)
{
#ifdef __linux__
    const size_t bytes = count * sizeof(float);
    if (bytes >= 256 * 1024) {
        void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
        if (p != MAP_FAILED)
            return std::unique_ptr<float[], SampleMemory>(static_cast<float*>(p), SampleMemory{bytes});
    }
#endif
    return std::unique_ptr<float[], SampleMemory>(new float[count], SampleMemory{});
}

AudioBlock::AudioBlock(const float* samples, qint64 frames, int channels)
    : m_frames(frames), m_channels(channels), m_samples(allocate(size_t(frames * channels)))
{
    std::memcpy(m_samples.get(), samples, size_t(frames * channels) * sizeof(float));

    // Level 0 from the samples, each coarser level from four entries of the one below.
    auto& level0 = m_levels[0];
    level0.assign(size_t(levelEntries(0) * channels), emptyPeak());
    for (qint64 f = 0; f < frames; ++f) {
        const float* s = m_samples.get() + f * channels;
        PeakPair* e = level0.data() + (f / levelFrames(0)) * channels;
        for (int c = 0; c < channels; ++c) {
            e[c].min = std::min(e[c].min, s[c]);
            e[c].max = std::max(e[c].max, s[c]);
        }
    }
    buildCoarserLevels();
}

namespace {

// Decoded 16-bit samples to floats in [-1, 1).
void toFloat(const qint16* in, float* out, size_t count)
{
    constexpr float scale = 1.0f / 32768.0f;
    size_t i = 0;
#ifdef __SSE2__
    const __m128 s = _mm_set1_ps(scale);
    for (; i + 8 <= count; i += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        const __m128i lo = _mm_srai_epi32(_mm_unpacklo_epi16(v, v), 16);
        const __m128i hi = _mm_srai_epi32(_mm_unpackhi_epi16(v, v), 16);
        _mm_storeu_ps(out + i, _mm_mul_ps(_mm_cvtepi32_ps(lo), s));
        _mm_storeu_ps(out + i + 4, _mm_mul_ps(_mm_cvtepi32_ps(hi), s));
    }
#endif
    for (; i < count; ++i)
        out[i] = float(in[i]) * scale;
}

// Lowest and highest 16-bit sample of each channel over 'frames' interleaved frames.
void intPeaks(const qint16* in, qint64 frames, int channels, int* lo, int* hi)
{
    std::fill(lo, lo + channels, 32767);
    std::fill(hi, hi + channels, -32768);
    qint64 f = 0;
#ifdef __SSE2__
    // Eight samples a step: with 1, 2, 4 or 8 channels each lane always holds the same channel.
    if (8 % channels == 0) {
        const qint64 step = 8 / channels;
        __m128i vlo = _mm_set1_epi16(32767), vhi = _mm_set1_epi16(-32768);
        for (; f + step <= frames; f += step) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + f * channels));
            vlo = _mm_min_epi16(vlo, v);
            vhi = _mm_max_epi16(vhi, v);
        }
        alignas(16) qint16 l[8], h[8];
        _mm_store_si128(reinterpret_cast<__m128i*>(l), vlo);
        _mm_store_si128(reinterpret_cast<__m128i*>(h), vhi);
        for (int i = 0; i < 8; ++i) {
            lo[i % channels] = std::min<int>(lo[i % channels], l[i]);
            hi[i % channels] = std::max<int>(hi[i % channels], h[i]);
        }
    }
#endif
    for (; f < frames; ++f)
        for (int c = 0; c < channels; ++c) {
            lo[c] = std::min<int>(lo[c], in[f * channels + c]);
            hi[c] = std::max<int>(hi[c], in[f * channels + c]);
        }
}

}  // namespace

AudioBlock::AudioBlock(const qint16* samples, qint64 frames, int channels)
    : m_frames(frames), m_channels(channels), m_samples(allocate(size_t(frames * channels)))
{
    toFloat(samples, m_samples.get(), size_t(frames * channels));

    // The finest level from the integers, where min and max are exact and cheap.
    constexpr float scale = 1.0f / 32768.0f;
    auto& level0 = m_levels[0];
    level0.resize(size_t(levelEntries(0) * channels));
    const qint64 size = levelFrames(0);
    std::vector<int> lo(static_cast<size_t>(channels)), hi(static_cast<size_t>(channels));
    for (qint64 e = 0; e < levelEntries(0); ++e) {
        intPeaks(samples + e * size * channels, std::min(size, frames - e * size), channels, lo.data(), hi.data());
        for (int c = 0; c < channels; ++c)
            level0[size_t(e * channels + c)] = PeakPair{float(lo[size_t(c)]) * scale, float(hi[size_t(c)]) * scale};
    }
    buildCoarserLevels();
}

void AudioBlock::buildCoarserLevels()
{
    const int channels = m_channels;
    for (int level = 1; level < SummaryLevels; ++level) {
        auto& below = m_levels[size_t(level - 1)];
        auto& here = m_levels[size_t(level)];
        here.assign(size_t(levelEntries(level) * channels), emptyPeak());
        const qint64 belowEntries = levelEntries(level - 1);
        for (qint64 i = 0; i < belowEntries; ++i)
            for (int c = 0; c < channels; ++c)
                widen(here[size_t((i / 4) * channels + c)], below[size_t(i * channels + c)]);
    }
    m_whole.assign(size_t(channels), emptyPeak());
    const auto& top = m_levels[SummaryLevels - 1];
    for (qint64 i = 0; i < levelEntries(SummaryLevels - 1); ++i)
        for (int c = 0; c < channels; ++c)
            widen(m_whole[size_t(c)], top[size_t(i * channels + c)]);
    for (auto& level : m_levels)
        for (auto& p : level)
            p = finished(p);
    for (auto& p : m_whole)
        p = finished(p);
}

PeakPair AudioBlock::peak(int channel, qint64 from, qint64 to) const
{
    from = std::max<qint64>(from, 0);
    to = std::min(to, m_frames);
    PeakPair result = emptyPeak();
    if (from >= to)
        return {};
    if (from == 0 && to == m_frames)
        return m_whole[size_t(channel)];
    // Walk from the finest level upwards at the edges: samples up to a 256 boundary, then
    // whole entries of the coarsest level that fits.
    qint64 f = from;
    while (f < to) {
        int level = SummaryLevels - 1;
        while (level >= 0 && (f % levelFrames(level) != 0 || f + levelFrames(level) > to))
            --level;
        if (level < 0) {
            // Up to the next 256 boundary (or the end) from the samples.
            const qint64 stop = std::min(to, (f / levelFrames(0) + 1) * levelFrames(0));
            for (; f < stop; ++f) {
                const float v = m_samples[size_t(f * m_channels + channel)];
                result.min = std::min(result.min, v);
                result.max = std::max(result.max, v);
            }
        } else {
            widen(result, entry(level, channel, f / levelFrames(level)));
            f += levelFrames(level);
        }
    }
    return finished(result);
}

// ---------------------------------------------------------------- AudioVersion

std::shared_ptr<const AudioVersion::Data> AudioVersion::make(int sampleRate, int channels, std::vector<AudioBlockPtr> blocks)
{
    auto data = std::make_shared<Data>();
    data->sampleRate = sampleRate;
    data->channels = channels;
    data->starts.reserve(blocks.size() + 1);
    qint64 at = 0;
    data->starts.push_back(0);
    for (const auto& b : blocks) {
        at += b->frames();
        data->starts.push_back(at);
    }
    data->blocks = std::move(blocks);
    return data;
}

AudioVersion::AudioVersion(int sampleRate, int channels) : d(make(sampleRate, channels, {})) {}

void AudioVersion::appendBlocks(std::vector<AudioBlockPtr>& blocks, const float* samples, qint64 frames, int channels)
{
    for (qint64 at = 0; at < frames; at += AudioBlock::MaxFrames) {
        const qint64 n = std::min(AudioBlock::MaxFrames, frames - at);
        blocks.push_back(std::make_shared<const AudioBlock>(samples + at * channels, n, channels));
    }
}

AudioVersion AudioVersion::fromInterleaved(int sampleRate, int channels, const float* samples, qint64 frames)
{
    if (sampleRate <= 0 || channels <= 0 || frames < 0)
        return {};
    std::vector<AudioBlockPtr> blocks;
    appendBlocks(blocks, samples, frames, channels);
    return AudioVersion(make(sampleRate, channels, std::move(blocks)));
}

AudioVersion AudioVersion::fromBlocks(int sampleRate, int channels, std::vector<AudioBlockPtr> blocks)
{
    if (sampleRate <= 0 || channels <= 0)
        return {};
    for (const auto& b : blocks)
        if (!b || b->channels() != channels)
            return {};
    return AudioVersion(make(sampleRate, channels, std::move(blocks)));
}

const std::vector<AudioBlockPtr>& AudioVersion::blocks() const
{
    static const std::vector<AudioBlockPtr> none;
    return d ? d->blocks : none;
}

size_t AudioVersion::blockAt(qint64 frame) const
{
    // The last block starting at or before the frame.
    const auto it = std::upper_bound(d->starts.begin(), d->starts.end() - 1, frame);
    return size_t(std::max<std::ptrdiff_t>(0, (it - d->starts.begin()) - 1));
}

bool AudioVersion::read(qint64 from, qint64 to, float* out) const
{
    if (!d || from < 0 || to < from || to > frames())
        return false;
    if (from == to)
        return true;
    const int ch = d->channels;
    for (size_t i = blockAt(from); from < to; ++i) {
        const AudioBlock& b = *d->blocks[i];
        const qint64 s = d->starts[i];
        const qint64 n = std::min(to, s + b.frames()) - from;
        std::memcpy(out, b.frame(from - s), size_t(n * ch) * sizeof(float));
        out += n * ch;
        from += n;
    }
    return true;
}

std::vector<float> AudioVersion::read(qint64 from, qint64 to) const
{
    std::vector<float> out;
    if (!d || from < 0 || to < from || to > frames())
        return out;
    out.resize(size_t((to - from) * d->channels));
    read(from, to, out.data());
    return out;
}

AudioVersion AudioVersion::replaced(qint64 from, qint64 to, const float* samples, qint64 count) const
{
    if (!d || from < 0 || to < from || to > frames() || count < 0 || (count > 0 && !samples))
        return {};
    const int ch = d->channels;
    const size_t n = d->blocks.size();

    // Blocks before the one holding 'from' and after the one holding 'to' stay as they are;
    // the parts of those two blocks outside the range join the new frames.
    const size_t first = from < frames() ? blockAt(from) : n;
    const qint64 leftFrames = first < n ? from - d->starts[first] : 0;
    size_t after = n;  // first block kept after the range
    qint64 rightFrom = 0, rightFrames = 0;
    if (to < frames()) {
        const size_t last = blockAt(to);
        if (d->starts[last] == to) {
            after = last;
        } else {
            after = last + 1;
            rightFrom = to;
            rightFrames = d->starts[last + 1] - to;
        }
    }

    std::vector<float> joined(size_t((leftFrames + count + rightFrames) * ch));
    float* at = joined.data();
    if (leftFrames > 0) {
        read(from - leftFrames, from, at);
        at += leftFrames * ch;
    }
    if (count > 0) {
        std::memcpy(at, samples, size_t(count * ch) * sizeof(float));
        at += count * ch;
    }
    if (rightFrames > 0)
        read(rightFrom, rightFrom + rightFrames, at);

    std::vector<AudioBlockPtr> blocks;
    blocks.reserve(n + size_t((count + 2 * AudioBlock::MaxFrames) / AudioBlock::MaxFrames));
    blocks.insert(blocks.end(), d->blocks.begin(), d->blocks.begin() + std::ptrdiff_t(first));
    appendBlocks(blocks, joined.data(), leftFrames + count + rightFrames, ch);
    blocks.insert(blocks.end(), d->blocks.begin() + std::ptrdiff_t(after), d->blocks.end());
    return AudioVersion(make(d->sampleRate, ch, std::move(blocks)));
}

PeakPair AudioVersion::peak(int channel, qint64 from, qint64 to) const
{
    from = std::max<qint64>(from, 0);
    to = std::min(to, frames());
    if (!d || channel < 0 || channel >= d->channels || from >= to)
        return {};
    PeakPair result = emptyPeak();
    for (size_t i = blockAt(from); i < d->blocks.size() && d->starts[i] < to; ++i)
        widen(result, d->blocks[i]->peak(channel, from - d->starts[i], to - d->starts[i]));
    return finished(result);
}

PeakPair AudioVersion::spanPeak(int channel, qint64 from, qint64 to, int level, size_t& hint) const
{
    PeakPair result = emptyPeak();
    const size_t n = d->blocks.size();
    // The hint moves forward only, as columns are read left to right.
    while (hint + 1 < n && d->starts[hint + 1] <= from)
        ++hint;
    for (size_t i = hint; i < n && d->starts[i] < to; ++i) {
        const AudioBlock& b = *d->blocks[i];
        const qint64 lo = std::max<qint64>(from - d->starts[i], 0);
        const qint64 hi = std::min(to - d->starts[i], b.frames());
        if (lo == 0 && hi == b.frames()) {
            widen(result, b.whole(channel));
        } else if (level < 0) {
            for (qint64 f = lo; f < hi; ++f) {
                const float v = b.frame(f)[channel];
                result.min = std::min(result.min, v);
                result.max = std::max(result.max, v);
            }
        } else {
            const qint64 size = AudioBlock::levelFrames(level);
            for (qint64 e = lo / size, last = (hi - 1) / size; e <= last; ++e)
                widen(result, b.entry(level, channel, e));
        }
    }
    return finished(result);
}

int AudioVersion::columnPeaks(int channel, double start, double framesPerColumn, int columns, PeakPair* out) const
{
    std::fill(out, out + std::max(columns, 0), PeakPair{});
    if (!d || channel < 0 || channel >= d->channels || framesPerColumn <= 0 || columns <= 0 || d->blocks.empty())
        return 0;
    int level = -1;
    while (level + 1 < AudioBlock::SummaryLevels && double(AudioBlock::levelFrames(level + 1)) <= framesPerColumn)
        ++level;
    const qint64 total = frames();
    size_t hint = 0;
    int filled = 0;
    for (int c = 0; c < columns; ++c) {
        const qint64 from = std::max<qint64>(0, qint64(start + c * framesPerColumn));
        const qint64 to = std::min(total, std::max(from + 1, qint64(start + (c + 1) * framesPerColumn)));
        if (from >= total)
            break;
        if (c == 0)
            hint = blockAt(from);
        out[c] = spanPeak(channel, from, to, level, hint);
        filled = c + 1;
    }
    return filled;
}

bool AudioVersion::sharesBlock(const AudioVersion& other, size_t i, size_t otherIndex) const
{
    return d && other.d && i < d->blocks.size() && otherIndex < other.d->blocks.size() &&
           d->blocks[i].get() == other.d->blocks[otherIndex].get();
}
