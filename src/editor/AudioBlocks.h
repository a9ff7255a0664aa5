#pragma once

#include <QtGlobal>

#include <array>
#include <memory>
#include <vector>

// The cart editor's audio as immutable blocks of 32-bit float frames. A version is a list of
// shared blocks, so an edit builds a new version that shares every block it does not touch:
// undo keeps the old version alive at no cost beyond the blocks the edit rewrote. Each block
// carries its own peak summary, so the summary of a new version costs only the new blocks.

// Lowest and highest sample of a span of one channel.
struct PeakPair {
    float min = 0;
    float max = 0;
};

// One block of interleaved frames with its peak summary. Never changed once built.
class AudioBlock {
public:
    // Frames a block holds at most (64K).
    static constexpr qint64 MaxFrames = 65536;
    // Summary levels: level L holds one min/max per (256 << 2L) frames: 256, 1024, 4096, 16384,
    // 65536 (the last one is the whole of a full block).
    static constexpr int SummaryLevels = 5;
    static constexpr qint64 levelFrames(int level) { return qint64(256) << (2 * level); }

    // Copies 'frames' interleaved frames and builds the summary.
    AudioBlock(const float* samples, qint64 frames, int channels);
    // From decoded 16-bit frames (scaled by 1/32768): the finest summary level is taken from
    // the integers on the way, in the same pass as the conversion.
    AudioBlock(const qint16* samples, qint64 frames, int channels);

    qint64 frames() const { return m_frames; }
    int channels() const { return m_channels; }
    const float* samples() const { return m_samples.get(); }
    const float* frame(qint64 index) const { return m_samples.get() + index * m_channels; }

    // Summary entry 'index' of a level for a channel; the last entry of a level may cover fewer frames.
    qint64 levelEntries(int level) const { return (m_frames + levelFrames(level) - 1) / levelFrames(level); }
    PeakPair entry(int level, int channel, qint64 index) const
    {
        return m_levels[size_t(level)][size_t(index * m_channels + channel)];
    }
    PeakPair whole(int channel) const { return m_whole[size_t(channel)]; }

    // Exact min/max of frames [from, to) of a channel, from the summary where it covers whole
    // entries and from the samples at the edges.
    PeakPair peak(int channel, qint64 from, qint64 to) const;

private:
    void buildCoarserLevels();

    qint64 m_frames = 0;
    int m_channels = 0;
    // Large blocks are mapped with their pages already in place (one call instead of a fault
    // per page as the samples are first written); small ones come from the heap.
    struct SampleMemory {
        size_t mappedBytes = 0;
        void operator()(float* p) const;
    };
    static std::unique_ptr<float[], SampleMemory> allocate(size_t count);
    std::unique_ptr<float[], SampleMemory> m_samples;  // exactly frames x channels, no spare capacity
    std::array<std::vector<PeakPair>, SummaryLevels> m_levels;
    std::vector<PeakPair> m_whole;
};

using AudioBlockPtr = std::shared_ptr<const AudioBlock>;

// A stretch of the audio as a version holds it: frames of a block (or silence), with a gain
// per channel, read forwards or backwards. Playback, the summary and saving all read through
// it, so amplify, reverse and silence over a long file change a list of these, not samples.
struct BlockView {
    // Channels a view can give a gain of its own; audio with more channels is rewritten instead.
    static constexpr int MaxChannels = 8;

    AudioBlockPtr block;  // null: silence
    qint64 offset = 0;    // first frame of the block used
    qint64 frames = 0;
    bool reversed = false;
    std::array<float, MaxChannels> gain{1, 1, 1, 1, 1, 1, 1, 1};

    bool isSilence() const { return !block; }
    bool hasGain() const;
    // Interleaved frames [from, to) of the view (view's own numbering) into 'out'.
    void read(qint64 from, qint64 to, int channels, float* out) const;
    // Exact min/max of a channel over view frames [from, to).
    PeakPair peak(int channel, qint64 from, qint64 to) const;
    // The block's frames that view frames [from, to) show.
    void blockSpan(qint64 from, qint64 to, qint64& blockFrom, qint64& blockTo) const;
    // A block's min/max as this view's gain for a channel shows it.
    PeakPair scaled(int channel, PeakPair p) const;
};

// One state of the audio: format and a list of block views. Cheap to copy (one shared
// pointer); never changes, every edit answers a new version that shares every view it does
// not touch. Views an edit cuts through are rewritten as new blocks (only at the two edges
// of its range), so a version stays a list of whole pieces.
class AudioVersion {
public:
    AudioVersion() = default;
    // Silence-free empty audio of a format.
    AudioVersion(int sampleRate, int channels);
    // From interleaved frames (cut into blocks).
    static AudioVersion fromInterleaved(int sampleRate, int channels, const float* samples, qint64 frames);
    // From blocks already built (the decoder's).
    static AudioVersion fromBlocks(int sampleRate, int channels, std::vector<AudioBlockPtr> blocks);
    // 'frames' of silence.
    static AudioVersion silence(int sampleRate, int channels, qint64 frames);

    bool isNull() const { return !d; }
    int sampleRate() const { return d ? d->sampleRate : 0; }
    int channels() const { return d ? d->channels : 0; }
    qint64 frames() const { return d && !d->starts.empty() ? d->starts.back() : 0; }
    double durationSeconds() const { return sampleRate() > 0 ? double(frames()) / sampleRate() : 0.0; }
    // The very same version (not merely equal samples).
    bool isSameAs(const AudioVersion& other) const { return d == other.d; }
    bool sameFormat(const AudioVersion& other) const
    {
        return d && other.d && sampleRate() == other.sampleRate() && channels() == other.channels();
    }

    const std::vector<BlockView>& views() const;
    // First frame of view i (i == view count gives frames()).
    qint64 blockStart(size_t i) const { return d->starts[i]; }
    // The view holding 'frame' (frame < frames()).
    size_t blockAt(qint64 frame) const;
    // Bytes of samples held by blocks that 'other' does not hold (what this version costs
    // beyond it); every block counted once.
    qint64 bytesBeyond(const AudioVersion& other) const;

    // Interleaved frames [from, to) into 'out' (room for (to - from) x channels); false when the
    // range lies outside the audio.
    bool read(qint64 from, qint64 to, float* out) const;
    std::vector<float> read(qint64 from, qint64 to) const;

    // Edits. Each answers a new version (this one unchanged), or a null version when the range
    // is outside the audio or the frames' count is negative. 'samples' are interleaved frames
    // in this version's channel count. Blocks wholly outside the range are shared.
    AudioVersion replaced(qint64 from, qint64 to, const float* samples, qint64 frames) const;
    AudioVersion removed(qint64 from, qint64 to) const { return replaced(from, to, nullptr, 0); }
    AudioVersion inserted(qint64 at, const float* samples, qint64 frames) const { return replaced(at, at, samples, frames); }
    // Frames [from, to) as a version of their own (a clip); shares the views inside.
    AudioVersion slice(qint64 from, qint64 to) const;
    // [from, to) replaced by 'other' (same format), whose views are shared.
    AudioVersion spliced(qint64 from, qint64 to, const AudioVersion& other) const;
    // [from, to) with the channels of 'mask' (bit c = channel c) multiplied by 'gain'.
    AudioVersion withGain(qint64 from, qint64 to, unsigned mask, float gain) const;
    // [from, to) played backwards (all channels).
    AudioVersion reversedRange(qint64 from, qint64 to) const;
    // [from, to) silent (all channels), the length kept.
    AudioVersion silenced(qint64 from, qint64 to) const;

    // Exact min/max of a channel over [from, to) (clipped to the audio).
    PeakPair peak(int channel, qint64 from, qint64 to) const;

    // The waveform's columns: for column c the min/max of a channel over the frames
    // [start + c x framesPerColumn, start + (c + 1) x framesPerColumn), read from the summary
    // level whose entries are the largest not above framesPerColumn (so a few entries per
    // column), from the samples when a column is narrower than the finest level. Entries
    // that straddle a column's edge count whole. Columns past the end get {0, 0}; answers
    // the number of columns that hold audio.
    int columnPeaks(int channel, double start, double framesPerColumn, int columns, PeakPair* out) const;

    // Whether two versions show the very same block at views i and otherIndex (shared, not copied).
    bool sharesBlock(const AudioVersion& other, size_t i, size_t otherIndex) const;

private:
    struct Data {
        int sampleRate = 0;
        int channels = 0;
        std::vector<BlockView> views;
        std::vector<qint64> starts;  // views.size() + 1 entries, starts[0] = 0
    };
    explicit AudioVersion(std::shared_ptr<const Data> data) : d(std::move(data)) {}
    static std::shared_ptr<const Data> make(int sampleRate, int channels, std::vector<BlockView> views);
    AudioVersion derived(std::vector<BlockView> views) const { return AudioVersion(make(d->sampleRate, d->channels, std::move(views))); }
    bool holds(qint64 from, qint64 to) const { return d && from >= 0 && from <= to && to <= frames(); }
    // Appends blocks cut from interleaved frames.
    static void appendBlocks(std::vector<BlockView>& views, const float* samples, qint64 frames, int channels);
    static BlockView silentView(qint64 frames);
    // Appends frames [from, to) of a view (its own numbering): silence as a silent view,
    // sound as new blocks.
    static void appendPiece(std::vector<BlockView>& views, const BlockView& view, qint64 from, qint64 to, int channels);
    // The views with a seam at 'from' and at 'to': a view either cuts is rewritten as new
    // blocks on either side. 'first' and 'last' receive the range's views [first, last).
    std::vector<BlockView> cutAt(qint64 from, qint64 to, size_t& first, size_t& last) const;
    // Min/max of a channel over [from, to) at a summary level (-1: samples), entries straddling counting whole.
    PeakPair spanPeak(int channel, qint64 from, qint64 to, int level, size_t& blockHint) const;

    std::shared_ptr<const Data> d;
};
