/*
 * Stores audio as fixed blocks of float samples, each with min/max summaries at several
 * resolutions, and describes an edited sound as an ordered list of views onto those blocks. An
 * AudioBlock copies or converts its samples once, fills its finest summary level from them, builds
 * each coarser level from the one below, and keeps a whole-block peak. A BlockView picks a frame
 * range of a block, possibly played backwards and with per-channel gains, or stands for silence
 * when it has no block. AudioVersion keeps its views together with their cumulative start frames.
 * Its edits return new versions: views at the edges of the range are cut with cutAt, and views
 * outside it are reused, so versions share their blocks.
 */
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
#include <unordered_set>

namespace {

// Starts with min above max, so the first value widened in replaces both; a pair still in this
// state means nothing was seen.
PeakPair emptyPeak() { return {std::numeric_limits<float>::max(), std::numeric_limits<float>::lowest()}; }

void widen(PeakPair& into, const PeakPair& p)
{
    into.min = std::min(into.min, p.min);
    into.max = std::max(into.max, p.max);
}

// Turns a pair that saw no value (min still above max) into the default pair, so empty ranges
// never leak the sentinel extremes.
PeakPair finished(const PeakPair& p) { return p.min > p.max ? PeakPair{} : p; }

}  // namespace

// ---------------------------------------------------------------- AudioBlock

void AudioBlock::SampleMemory::operator()(float* p) const
{
#ifdef __linux__
    // A non-zero size marks memory that came from mmap in allocate; everything else was made with
    // new[].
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
    // Buffers of 256 KiB or more (65536 floats, for example) are mapped anonymously with
    // MAP_POPULATE so the pages are present before the copy. If the mapping fails, the buffer
    // comes from new[] instead.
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
    // Each level-0 entry covers levelFrames(0) frames per channel, and frame f adds to entry f /
    // levelFrames(0), channel by channel.
    level0.assign(size_t(levelEntries(0) * channels), emptyPeak());
    for (qint64 f = 0; f < frames; ++f) {
        const float* s = m_samples.get() + f * channels;
        PeakPair* e = level0.data() + (f / levelFrames(0)) * channels;
        for (int c = 0; c < channels; ++c) {
            e[c].min = std::min(e[c].min, s[c]);
            e[c].max = std::max(e[c].max, s[c]);
        }
    }
    // Must run after level 0 is complete, since every coarser level and the whole-block peak are
    // built from it.
    buildCoarserLevels();
}

namespace {

// Decoded 16-bit samples to floats in [-1, 1).
void toFloat(const qint16* in, float* out, size_t count)
{
    // Divides by 32768, so -32768 becomes exactly -1.0 and 32767 becomes just under 1.0.
    constexpr float scale = 1.0f / 32768.0f;
    size_t i = 0;
#ifdef __SSE2__
    const __m128 s = _mm_set1_ps(scale);
    for (; i + 8 <= count; i += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        // Unpacking a vector with itself puts each 16-bit sample into the top half of a 32-bit
        // lane; the arithmetic shift by 16 then sign-extends it to a full int.
        const __m128i lo = _mm_srai_epi32(_mm_unpacklo_epi16(v, v), 16);
        const __m128i hi = _mm_srai_epi32(_mm_unpackhi_epi16(v, v), 16);
        _mm_storeu_ps(out + i, _mm_mul_ps(_mm_cvtepi32_ps(lo), s));
        _mm_storeu_ps(out + i + 4, _mm_mul_ps(_mm_cvtepi32_ps(hi), s));
    }
#endif
    // Handles the frames left over after the vector loop, and all frames when SSE2 is absent.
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
        // With 2 channels a step is 4 frames, which is 8 samples, and lane i always holds channel
        // i % 2. With 3 channels the test fails and only the scalar loop runs.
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
        // Folds the eight lanes into their channels. Lanes that saw no data still hold the start
        // values, which change nothing.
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
    // Entry e covers frames e*size up to the smaller of (e+1)*size and frames, so a short final
    // entry reads only the frames that exist.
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
        // Entry i of the level below feeds entry i / 4 here, so each entry widens up to four
        // entries from below.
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
    // Runs after m_whole has been built from the coarsest level, so the empty-entry sentinels are
    // still in place when they are compared.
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
    // Returns the default pair when the range is empty after clamping, for example when from is
    // past the end.
    if (from >= to)
        return {};
    if (from == 0 && to == m_frames)
        return m_whole[size_t(channel)];
    // Walk from the finest level upwards at the edges: samples up to a 256 boundary, then
    // whole entries of the coarsest level that fits.
    qint64 f = from;
    while (f < to) {
        int level = SummaryLevels - 1;
        // Picks the coarsest level whose entry starts exactly at f and ends by to. If no level
        // fits, the samples are read up to the next level-0 boundary. Example, if a level-0 entry
        // held 256 frames and a level-1 entry 1024, with from=100 and to=1000: frames 100–255 come
        // from samples, 256–767 from two level-0 entries, and 768–999 from samples again.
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

// ---------------------------------------------------------------- BlockView

bool BlockView::hasGain() const
{
    // Any gain other than 1 means read must scale the samples after copying them.
    return std::any_of(gain.begin(), gain.end(), [](float g) { return g != 1.0f; });
}

void BlockView::blockSpan(qint64 from, qint64 to, qint64& blockFrom, qint64& blockTo) const
{
    // A reversed view reads the block backwards: its frame x is block frame offset+frames-1-x. For
    // offset 100, frames 50 and the view range 0–10, the block range is 140–150.
    blockFrom = reversed ? offset + frames - to : offset + from;
    blockTo = reversed ? offset + frames - from : offset + to;
}

PeakPair BlockView::scaled(int channel, PeakPair p) const
{
    const float g = channel < MaxChannels ? gain[size_t(channel)] : 1.0f;
    if (g == 1.0f)
        return p;
    // A negative gain flips the sign, so the scaled max becomes the new min and the scaled min the
    // new max.
    return g >= 0 ? PeakPair{p.min * g, p.max * g} : PeakPair{p.max * g, p.min * g};
}

void BlockView::read(qint64 from, qint64 to, int channels, float* out) const
{
    const qint64 n = to - from;
    if (n <= 0)
        return;
    if (isSilence()) {
        std::fill(out, out + n * channels, 0.0f);
        return;
    }
    if (!reversed) {
        std::memcpy(out, block->frame(offset + from), size_t(n * channels) * sizeof(float));
    } else {
        // Copies one frame at a time, in the opposite order to the block.
        for (qint64 i = 0; i < n; ++i)
            std::memcpy(out + i * channels, block->frame(offset + frames - 1 - (from + i)), size_t(channels) * sizeof(float));
    }
    if (!hasGain())
        return;
    for (qint64 i = 0; i < n; ++i)
        for (int c = 0; c < channels && c < MaxChannels; ++c)
            out[i * channels + c] *= gain[size_t(c)];
}

PeakPair BlockView::peak(int channel, qint64 from, qint64 to) const
{
    if (isSilence() || from >= to)
        return {};
    qint64 lo = 0, hi = 0;
    blockSpan(from, to, lo, hi);
    return scaled(channel, block->peak(channel, lo, hi));
}

// ---------------------------------------------------------------- AudioVersion

std::shared_ptr<const AudioVersion::Data> AudioVersion::make(int sampleRate, int channels, std::vector<BlockView> views)
{
    auto data = std::make_shared<Data>();
    data->sampleRate = sampleRate;
    data->channels = channels;
    // Empty views carry nothing and would break the search by frame.
    std::erase_if(views, [](const BlockView& v) { return v.frames <= 0; });
    data->starts.reserve(views.size() + 1);
    qint64 at = 0;
    // starts has one more entry than views: starts[i] is where view i begins, and the last entry
    // is the total frame count.
    data->starts.push_back(0);
    for (const auto& v : views) {
        at += v.frames;
        data->starts.push_back(at);
    }
    data->views = std::move(views);
    return data;
}

AudioVersion::AudioVersion(int sampleRate, int channels) : d(make(sampleRate, channels, {})) {}

void AudioVersion::appendBlocks(std::vector<BlockView>& views, const float* samples, qint64 frames, int channels)
{
    // Splits the samples into blocks of at most MaxFrames frames. Each block holds its own copy;
    // zero frames adds no view.
    for (qint64 at = 0; at < frames; at += AudioBlock::MaxFrames) {
        const qint64 n = std::min(AudioBlock::MaxFrames, frames - at);
        BlockView v;
        v.block = std::make_shared<const AudioBlock>(samples + at * channels, n, channels);
        v.frames = n;
        views.push_back(std::move(v));
    }
}

BlockView AudioVersion::silentView(qint64 frames)
{
    // A view with no block plays as silence of the given length.
    BlockView v;
    v.frames = frames;
    return v;
}

void AudioVersion::appendPiece(std::vector<BlockView>& views, const BlockView& view, qint64 from, qint64 to, int channels)
{
    if (view.isSilence()) {
        views.push_back(silentView(to - from));
        return;
    }
    std::vector<float> piece(size_t((to - from) * channels));
    // read applies the view's reversal and gains, so the new blocks hold the samples as they are
    // heard.
    view.read(from, to, channels, piece.data());
    appendBlocks(views, piece.data(), to - from, channels);
}

AudioVersion AudioVersion::fromInterleaved(int sampleRate, int channels, const float* samples, qint64 frames)
{
    if (sampleRate <= 0 || channels <= 0 || frames < 0)
        return {};
    std::vector<BlockView> views;
    appendBlocks(views, samples, frames, channels);
    return AudioVersion(make(sampleRate, channels, std::move(views)));
}

AudioVersion AudioVersion::fromBlocks(int sampleRate, int channels, std::vector<AudioBlockPtr> blocks)
{
    if (sampleRate <= 0 || channels <= 0)
        return {};
    std::vector<BlockView> views;
    views.reserve(blocks.size());
    for (auto& b : blocks) {
        // A single null block, or one with a different channel count, rejects the whole list.
        if (!b || b->channels() != channels)
            return {};
        BlockView v;
        v.frames = b->frames();
        v.block = std::move(b);
        views.push_back(std::move(v));
    }
    return AudioVersion(make(sampleRate, channels, std::move(views)));
}

AudioVersion AudioVersion::silence(int sampleRate, int channels, qint64 frames)
{
    if (sampleRate <= 0 || channels <= 0 || frames < 0)
        return {};
    return AudioVersion(make(sampleRate, channels, {silentView(frames)}));
}

const std::vector<BlockView>& AudioVersion::views() const
{
    static const std::vector<BlockView> none;
    return d ? d->views : none;
}

size_t AudioVersion::blockAt(qint64 frame) const
{
    // The last view starting at or before the frame.
    const auto it = std::upper_bound(d->starts.begin(), d->starts.end() - 1, frame);
    // Example: with starts {0,100,250,400}, frame 100 gives view 1, and frame 400 (the end) gives
    // view 2, the last one, because the final start is not searched. A negative frame gives view
    // 0.
    return size_t(std::max<std::ptrdiff_t>(0, (it - d->starts.begin()) - 1));
}

qint64 AudioVersion::bytesBeyond(const AudioVersion& other) const
{
    std::unordered_set<const AudioBlock*> theirs, counted;
    // Silent views put a null pointer in the set; such views are skipped when counting below.
    for (const BlockView& v : other.views())
        theirs.insert(v.block.get());
    qint64 bytes = 0;
    for (const BlockView& v : views())
        if (v.block && !theirs.count(v.block.get()) && counted.insert(v.block.get()).second)
            bytes += v.block->frames() * v.block->channels() * qint64(sizeof(float));
    return bytes;
}

bool AudioVersion::read(qint64 from, qint64 to, float* out) const
{
    if (!holds(from, to))
        return false;
    if (from == to)
        return true;
    const int ch = d->channels;
    for (size_t i = blockAt(from); from < to; ++i) {
        const BlockView& v = d->views[i];
        const qint64 s = d->starts[i];
        // Each pass copies up to the end of the current view or to 'to', whichever comes first,
        // then moves on to the next view.
        const qint64 n = std::min(to, s + v.frames) - from;
        v.read(from - s, from - s + n, ch, out);
        out += n * ch;
        from += n;
    }
    return true;
}

std::vector<float> AudioVersion::read(qint64 from, qint64 to) const
{
    std::vector<float> out;
    if (!holds(from, to))
        return out;
    out.resize(size_t((to - from) * d->channels));
    read(from, to, out.data());
    return out;
}

AudioVersion AudioVersion::replaced(qint64 from, qint64 to, const float* samples, qint64 count) const
{
    if (!holds(from, to) || count < 0 || (count > 0 && !samples))
        return {};
    const int ch = d->channels;
    const size_t n = d->views.size();

    // Views before the one holding 'from' and after the one holding 'to' stay as they are;
    // the parts of those two views outside the range join the new frames.
    const size_t first = from < frames() ? blockAt(from) : n;
    qint64 leftFrames = first < n ? from - d->starts[first] : 0;
    size_t after = n;  // first view kept after the range
    qint64 rightFrom = 0, rightFrames = 0;
    if (to < frames()) {
        const size_t last = blockAt(to);
        // When 'to' falls exactly on a view's start, that view is kept whole. Otherwise the rest
        // of the view holding 'to' is joined to the new frames. Example: starts {0,100,250,400},
        // range 150–300 with 20 new frames: the left part is 50 frames of view 1 and the right
        // part 100 frames of view 2. One run of 170 frames replaces views 1 and 2, and view 0 is
        // kept.
        if (d->starts[last] == to) {
            after = last;
        } else {
            after = last + 1;
            rightFrom = to;
            rightFrames = d->starts[last + 1] - to;
        }
    }

    // What is left of a silent view on either side stays a silent view: only sound is
    // joined to the new frames and rewritten.
    std::vector<BlockView> views;
    views.reserve(n + size_t((count + 2 * AudioBlock::MaxFrames) / AudioBlock::MaxFrames) + 2);
    views.insert(views.end(), d->views.begin(), d->views.begin() + std::ptrdiff_t(first));
    if (leftFrames > 0 && d->views[first].isSilence()) {
        views.push_back(silentView(leftFrames));
        leftFrames = 0;
    }
    BlockView rightSilence;
    if (rightFrames > 0 && d->views[after - 1].isSilence()) {
        rightSilence = silentView(rightFrames);
        rightFrames = 0;
    }

    std::vector<float> joined(size_t((leftFrames + count + rightFrames) * ch));
    float* at = joined.data();
    if (leftFrames > 0) {
        // The left part is read from this version before the new views are assembled, so it
        // carries any reversal and gain of its view.
        read(from - leftFrames, from, at);
        at += leftFrames * ch;
    }
    if (count > 0) {
        std::memcpy(at, samples, size_t(count * ch) * sizeof(float));
        at += count * ch;
    }
    if (rightFrames > 0)
        read(rightFrom, rightFrom + rightFrames, at);

    appendBlocks(views, joined.data(), leftFrames + count + rightFrames, ch);
    if (rightSilence.frames > 0)
        views.push_back(rightSilence);
    views.insert(views.end(), d->views.begin() + std::ptrdiff_t(after), d->views.end());
    return derived(std::move(views));
}

std::vector<BlockView> AudioVersion::cutAt(qint64 from, qint64 to, size_t& first, size_t& last) const
{
    const int ch = d->channels;
    std::vector<BlockView> views;
    views.reserve(d->views.size() + 4);
    first = last = 0;
    bool firstSet = false, lastSet = false;
    for (size_t i = 0; i < d->views.size(); ++i) {
        const qint64 s = d->starts[i], e = d->starts[i + 1];
        // Seams that fall inside this view (not at its edges).
        std::vector<qint64> seams;
        // When from equals to, the same seam is added only once, so no empty piece is made.
        for (const qint64 p : {from, to})
            if (p > s && p < e && (seams.empty() || seams.back() != p))
                seams.push_back(p);
        // first becomes the index, in the new list, of the first view starting at or after 'from',
        // and last the first starting at or after 'to'. The views in between then cover exactly
        // from–to.
        if (!firstSet && s >= from) {
            first = views.size();
            firstSet = true;
        }
        if (!lastSet && s >= to) {
            last = views.size();
            lastSet = true;
        }
        if (seams.empty()) {
            views.push_back(d->views[i]);
            continue;
        }
        // Rewrite the view as new blocks, one piece per side of each seam; silence stays
        // silence, however long, and costs nothing.
        qint64 pieceStart = s;
        // The end of the view closes the last piece. Example: a view spanning 100–250 with from
        // 150 and to 200 becomes the pieces 100–150, 150–200 and 200–250, and first and last point
        // at the second and third.
        seams.push_back(e);
        for (const qint64 seam : seams) {
            if (!firstSet && pieceStart >= from) {
                first = views.size();
                firstSet = true;
            }
            if (!lastSet && pieceStart >= to) {
                last = views.size();
                lastSet = true;
            }
            appendPiece(views, d->views[i], pieceStart - s, seam - s, ch);
            pieceStart = seam;
        }
    }
    // When no view starts at or after a bound, it falls at the end of the version, so the index is
    // one past the last view.
    if (!firstSet)
        first = views.size();
    if (!lastSet)
        last = views.size();
    return views;
}

AudioVersion AudioVersion::slice(qint64 from, qint64 to) const
{
    if (!holds(from, to))
        return {};
    size_t first = 0, last = 0;
    std::vector<BlockView> all = cutAt(from, to, first, last);
    return derived(std::vector<BlockView>(all.begin() + std::ptrdiff_t(first), all.begin() + std::ptrdiff_t(last)));
}

AudioVersion AudioVersion::spliced(qint64 from, qint64 to, const AudioVersion& other) const
{
    if (!holds(from, to) || !sameFormat(other))
        return {};
    size_t first = 0, last = 0;
    std::vector<BlockView> all = cutAt(from, to, first, last);
    std::vector<BlockView> views(all.begin(), all.begin() + std::ptrdiff_t(first));
    // The other version's views are inserted as they are, so its blocks are shared, not copied.
    views.insert(views.end(), other.d->views.begin(), other.d->views.end());
    views.insert(views.end(), all.begin() + std::ptrdiff_t(last), all.end());
    return derived(std::move(views));
}

AudioVersion AudioVersion::withGain(qint64 from, qint64 to, unsigned mask, float gain) const
{
    if (!holds(from, to))
        return {};
    if (d->channels > BlockView::MaxChannels) {
        // Too many channels for a view's gains: the range is rewritten.
        std::vector<float> s = read(from, to);
        for (size_t i = 0; i < s.size(); ++i)
            if (mask & (1u << (i % size_t(d->channels))))
                s[i] *= gain;
        return replaced(from, to, s.data(), to - from);
    }
    size_t first = 0, last = 0;
    std::vector<BlockView> views = cutAt(from, to, first, last);
    // The gain goes only into the views inside the range, which cutAt has cut apart; the samples
    // themselves are not touched. Channels outside the mask keep their gains.
    for (size_t i = first; i < last; ++i)
        for (int c = 0; c < d->channels; ++c)
            if (mask & (1u << c))
                views[i].gain[size_t(c)] *= gain;
    return derived(std::move(views));
}

AudioVersion AudioVersion::reversedRange(qint64 from, qint64 to) const
{
    if (!holds(from, to))
        return {};
    size_t first = 0, last = 0;
    std::vector<BlockView> views = cutAt(from, to, first, last);
    // Reversing the order of the views and flipping each view's own direction together play the
    // whole range backwards.
    std::reverse(views.begin() + std::ptrdiff_t(first), views.begin() + std::ptrdiff_t(last));
    for (size_t i = first; i < last; ++i)
        views[i].reversed = !views[i].reversed;
    return derived(std::move(views));
}

AudioVersion AudioVersion::silenced(qint64 from, qint64 to) const
{
    if (!holds(from, to))
        return {};
    // The range is swapped for a single silent view of the same length, which needs no sample
    // memory.
    return spliced(from, to, silence(d->sampleRate, d->channels, to - from));
}

PeakPair AudioVersion::peak(int channel, qint64 from, qint64 to) const
{
    from = std::max<qint64>(from, 0);
    to = std::min(to, frames());
    if (!d || channel < 0 || channel >= d->channels || from >= to)
        return {};
    PeakPair result = emptyPeak();
    for (size_t i = blockAt(from); i < d->views.size() && d->starts[i] < to; ++i) {
        const qint64 s = d->starts[i];
        // Converts the version's range into frames relative to each view, clamped to that view's
        // length.
        widen(result, d->views[i].peak(channel, std::max<qint64>(from - s, 0), std::min(to - s, d->views[i].frames)));
    }
    return finished(result);
}

PeakPair AudioVersion::spanPeak(int channel, qint64 from, qint64 to, int level, size_t& hint) const
{
    PeakPair result = emptyPeak();
    const size_t n = d->views.size();
    // The hint moves forward only, as columns are read left to right.
    while (hint + 1 < n && d->starts[hint + 1] <= from)
        ++hint;
    for (size_t i = hint; i < n && d->starts[i] < to; ++i) {
        const BlockView& v = d->views[i];
        if (v.isSilence()) {
            // Silence adds the default pair to the result.
            widen(result, PeakPair{});
            continue;
        }
        const AudioBlock& b = *v.block;
        qint64 lo = 0, hi = 0;
        v.blockSpan(std::max<qint64>(from - d->starts[i], 0), std::min(to - d->starts[i], v.frames), lo, hi);
        PeakPair p = emptyPeak();
        // A span that covers the whole block uses the stored whole-block peak.
        if (lo == 0 && hi == b.frames()) {
            p = b.whole(channel);
        } else if (level < 0) {
            for (qint64 f = lo; f < hi; ++f) {
                const float x = b.frame(f)[channel];
                p.min = std::min(p.min, x);
                p.max = std::max(p.max, x);
            }
        } else {
            const qint64 size = AudioBlock::levelFrames(level);
            // Widens with every entry that touches the span. The first and last entries may cover
            // frames just outside it, so the result can include a few neighbouring frames.
            for (qint64 e = lo / size, last = (hi - 1) / size; e <= last; ++e)
                widen(p, b.entry(level, channel, e));
        }
        widen(result, v.scaled(channel, finished(p)));
    }
    return finished(result);
}

int AudioVersion::columnPeaks(int channel, double start, double framesPerColumn, int columns, PeakPair* out) const
{
    std::fill(out, out + std::max(columns, 0), PeakPair{});
    if (!d || channel < 0 || channel >= d->channels || framesPerColumn <= 0 || columns <= 0 || d->views.empty())
        return 0;
    int level = -1;
    // Chooses the coarsest level whose entry is no wider than a column. If even level 0 is wider,
    // level stays -1 and spanPeak reads samples. Example, if entries were 256 frames at level 0
    // and 1024 at level 1: 1000 frames per column gives level 0, and 100 gives -1.
    while (level + 1 < AudioBlock::SummaryLevels && double(AudioBlock::levelFrames(level + 1)) <= framesPerColumn)
        ++level;
    const qint64 total = frames();
    size_t hint = 0;
    int filled = 0;
    for (int c = 0; c < columns; ++c) {
        const qint64 from = std::max<qint64>(0, qint64(start + c * framesPerColumn));
        // Each column covers at least one frame, even when framesPerColumn is below 1, and never
        // goes past the end.
        const qint64 to = std::min(total, std::max(from + 1, qint64(start + (c + 1) * framesPerColumn)));
        // Columns starting past the end keep the default pair set above; the return value counts
        // only the columns filled.
        if (from >= total)
            break;
        // The first column finds its view by search; later ones move the hint forward in spanPeak.
        if (c == 0)
            hint = blockAt(from);
        out[c] = spanPeak(channel, from, to, level, hint);
        filled = c + 1;
    }
    return filled;
}

bool AudioVersion::sharesBlock(const AudioVersion& other, size_t i, size_t otherIndex) const
{
    // Silent views have no block, so they never count as shared.
    return d && other.d && i < d->views.size() && otherIndex < other.d->views.size() && d->views[i].block &&
           d->views[i].block.get() == other.d->views[otherIndex].block.get();
}
