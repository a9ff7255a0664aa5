/*
 * Each process answers a new AudioVersion built from the given one, using the version's own slice,
 * splice, gain, silence and reverse operations. Sample-level changes go through rewritten: it
 * reads the range a block at a time, lets a Shaper change a copy, puts the unmasked channels back
 * from the original, and splices the new blocks over the same range. Several processes first call
 * effectiveRange, which rejects ranges outside the audio and turns an empty selection into the
 * whole audio. channelsFrom and atLeast carry the one-channel cases of paste, reverse and mix.
 * Progress and stops go through ProcessControl, and a stop answers null.
 */
#include "editor/AudioProcessing.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace AudioProcessing {

namespace {

// Frames a rewriting process reads and writes at a time (one block).
constexpr qint64 kChunkFrames = AudioBlock::MaxFrames;

// Bit c selects channel c, so mask 2 selects only channel 1 (right), and AllChannels sets every
// bit.
bool masked(unsigned mask, int channel) { return (mask & (1u << channel)) != 0; }

// The range rewritten piece by piece: 'shape' gets the frames of each piece (interleaved, the
// range's own frame numbering from 'offset') and changes them in place; only the masked
// channels are taken from what it leaves. Null when stopped.
using Shaper = std::function<void(float* frames, qint64 count, qint64 offset, int channels)>;

AudioVersion rewritten(const AudioVersion& audio, Range r, unsigned mask, ProcessControl& control, const Shaper& shape)
{
    const int ch = audio.channels();
    const qint64 total = r.to - r.from;
    // Block by block into new blocks, never the whole range at once: a long range would
    // otherwise need its samples twice over, and freeing that much stalls the other threads.
    std::vector<AudioBlockPtr> blocks;
    // 'original' is sized once for a full chunk. The shaper works on the copy in 'piece', so the
    // untouched samples stay available for restoring unmasked channels.
    std::vector<float> original(size_t(kChunkFrames * ch)), piece;
    for (qint64 at = 0; at < total; at += kChunkFrames) {
        if (!control.progress(at, total))
            return {};
        const qint64 n = std::min(kChunkFrames, total - at);
        audio.read(r.from + at, r.from + at + n, original.data());
        // Only n * ch samples are copied, so a last, shorter chunk gives a piece of the right
        // size.
        piece.assign(original.begin(), original.begin() + n * ch);
        shape(piece.data(), n, at, ch);
        // i % ch is the channel of an interleaved sample. In stereo with mask 1, every odd index
        // is restored from the original.
        for (qint64 i = 0; i < n * ch; ++i)
            if (!masked(mask, int(i % ch)))
                piece[size_t(i)] = original[size_t(i)];
        // Each chunk becomes one new block of n frames.
        blocks.push_back(std::make_shared<const AudioBlock>(piece.data(), n, ch));
    }
    // The new blocks cover exactly [from, to), so the splice leaves the length unchanged.
    return audio.spliced(r.from, r.to, AudioVersion::fromBlocks(audio.sampleRate(), ch, std::move(blocks)));
}

// The masked channels of [at, at + other.frames()) taken from 'other', the rest kept.
AudioVersion channelsFrom(const AudioVersion& audio, qint64 at, const AudioVersion& other, unsigned mask,
                          ProcessControl& control)
{
    // The offset counts from the range's start, so 'other' is read from its own frame 0 onward.
    return rewritten(audio, {at, at + other.frames()}, mask, control,
                     [&](float* frames, qint64 count, qint64 offset, int) { other.read(offset, offset + count, frames); });
}

// The audio lengthened with silence to at least 'frames'.
AudioVersion atLeast(const AudioVersion& audio, qint64 frames)
{
    if (audio.frames() >= frames)
        return audio;
    // Splicing into the empty range at the end appends the silence.
    return audio.spliced(audio.frames(), audio.frames(),
                         AudioVersion::silence(audio.sampleRate(), audio.channels(), frames - audio.frames()));
}

AudioVersion fade(const AudioVersion& audio, Range range, unsigned mask, ProcessControl& control, bool in)
{
    if (!effectiveRange(audio, range))
        return {};
    // The gain is offset over length: a 4-frame fade-in gets 0, 0.25, 0.5 and 0.75, so the last
    // frame never reaches exactly 1.
    const double length = double(range.to - range.from);
    return rewritten(audio, range, mask, control, [&](float* frames, qint64 count, qint64 offset, int ch) {
        for (qint64 i = 0; i < count; ++i) {
            const double position = double(offset + i) / length;
            const float gain = float(in ? position : 1.0 - position);
            for (int c = 0; c < ch; ++c)
                frames[i * ch + c] *= gain;
        }
    });
}

}  // namespace

bool effectiveRange(const AudioVersion& audio, Range& range)
{
    // Any empty range, even {100, 100}, becomes the whole audio, and to may equal frames().
    if (audio.isNull() || range.from < 0 || range.to < range.from || range.to > audio.frames())
        return false;
    if (range.from == range.to)
        range = {0, audio.frames()};
    return true;
}

bool coversAll(const AudioVersion& audio, unsigned mask)
{
    // Only the audio's own channels are checked, so mask bits above them make no difference.
    for (int c = 0; c < audio.channels(); ++c)
        if (!masked(mask, c))
            return false;
    return true;
}

// No range check is made here; the range goes straight to slice.
AudioVersion copy(const AudioVersion& audio, Range range) { return audio.slice(range.from, range.to); }

AudioVersion remove(const AudioVersion& audio, Range range, unsigned mask)
{
    // With every channel the frames go and the length shrinks. Otherwise a gain of 0 keeps the
    // length, so channels never shift against each other.
    if (coversAll(audio, mask))
        return audio.removed(range.from, range.to);
    return audio.withGain(range.from, range.to, mask, 0.0f);
}

AudioVersion paste(const AudioVersion& audio, Range range, const AudioVersion& clip, unsigned mask)
{
    // A clip of another format gives null.
    if (!audio.sameFormat(clip))
        return {};
    if (coversAll(audio, mask))
        return audio.spliced(range.from, range.to, clip);
    // This check guards only the partial-mask path; from may equal frames(), which writes past the
    // end.
    if (range.from < 0 || range.from > audio.frames())
        return {};
    // paste takes no ProcessControl, so a local default one is passed. The audio is lengthened
    // first so that channelsFrom's range lies inside it.
    ProcessControl unstoppable;
    return channelsFrom(atLeast(audio, range.from + clip.frames()), range.from, clip, mask, unstoppable);
}

AudioVersion insertSilence(const AudioVersion& audio, Range range, qint64 frames)
{
    // A negative count gives null, and the range itself is not checked here.
    if (frames < 0)
        return {};
    return audio.spliced(range.from, range.to, AudioVersion::silence(audio.sampleRate(), audio.channels(), frames));
}

AudioVersion erase(const AudioVersion& audio, Range range, unsigned mask)
{
    if (!effectiveRange(audio, range))
        return {};
    if (coversAll(audio, mask))
        return audio.silenced(range.from, range.to);
    return audio.withGain(range.from, range.to, mask, 0.0f);
}

AudioVersion reverse(const AudioVersion& audio, Range range, unsigned mask, ProcessControl& control)
{
    if (!effectiveRange(audio, range))
        return {};
    // The whole-channel reversal is made first. For a partial mask, only its reversed range is
    // sliced out and its masked channels are copied over the original.
    const AudioVersion backwards = audio.reversedRange(range.from, range.to);
    if (coversAll(audio, mask))
        return backwards;
    return channelsFrom(audio, range.from, backwards.slice(range.from, range.to), mask, control);
}

AudioVersion amplify(const AudioVersion& audio, Range range, unsigned mask, double percent)
{
    // 0% is allowed and silences the range; a negative percent gives null.
    if (!effectiveRange(audio, range) || percent < 0)
        return {};
    return audio.withGain(range.from, range.to, mask, float(percent / 100.0));
}

namespace {

// Each channel's mean over the range (its DC bias).
bool channelMeans(const AudioVersion& audio, Range r, std::vector<double>& means, ProcessControl& control)
{
    const int ch = audio.channels();
    means.assign(size_t(ch), 0.0);
    std::vector<float> piece;
    const qint64 total = r.to - r.from;
    for (qint64 at = 0; at < total; at += kChunkFrames) {
        // Progress is measured against twice the range, so this pass reports at most its first
        // half.
        if (!control.progress(at, 2 * total))
            return false;
        const qint64 n = std::min(kChunkFrames, total - at);
        piece.resize(size_t(n * ch));
        audio.read(r.from + at, r.from + at + n, piece.data());
        for (qint64 i = 0; i < n * ch; ++i)
            means[size_t(i % ch)] += piece[size_t(i)];
    }
    for (double& m : means)
        m /= double(std::max<qint64>(total, 1));
    return true;
}

}  // namespace

AudioVersion normalise(const AudioVersion& audio, Range range, unsigned mask, double percent, bool removeBias,
                       ProcessControl& control)
{
    if (!effectiveRange(audio, range) || percent <= 0)
        return {};
    std::vector<double> means(size_t(audio.channels()), 0.0);
    if (removeBias && !channelMeans(audio, range, means, control))
        return {};
    // The highest peak of the masked channels, from the summaries, the bias taken off.
    double highest = 0;
    for (int c = 0; c < audio.channels(); ++c) {
        if (!masked(mask, c))
            continue;
        const PeakPair p = audio.peak(c, range.from, range.to);
        // This is the peak's distance from the mean in either direction. With max 0.6, min -0.2
        // and mean 0.1, the distances are 0.5 and 0.3, so 0.5 wins. Without bias removal the means
        // stay 0.
        highest = std::max({highest, double(p.max) - means[size_t(c)], means[size_t(c)] - double(p.min)});
    }
    if (highest <= 0)
        return audio;  // silence stays as it is
    // For example, 90% with a highest peak of 0.5 gives a gain of 1.8.
    const double gain = percent / 100.0 / highest;
    // Shifting by the mean needs each sample rewritten; a plain gain does not.
    if (!removeBias)
        return audio.withGain(range.from, range.to, mask, float(gain));
    return rewritten(audio, range, mask, control, [&](float* frames, qint64 count, qint64, int ch) {
        for (qint64 i = 0; i < count * ch; ++i)
            frames[i] = float((frames[i] - means[size_t(i % ch)]) * gain);
    });
}

AudioVersion deleteSilence(const AudioVersion& audio, Range range, double thresholdDb, double attackMs,
                           double releaseMs, ProcessControl& control, std::vector<Range>* removed)
{
    if (!effectiveRange(audio, range))
        return {};
    // The envelope: the highest level of any channel over windows of 10 ms, from the summaries.
    const qint64 window = std::max<qint64>(1, audio.sampleRate() / 100);
    // The sign of thresholdDb is ignored, so 40 and -40 both give 0.01 (-40 dBFS).
    const double threshold = std::pow(10.0, -std::abs(thresholdDb) / 20.0);
    // Rounded up so a partial last window still counts: 1000 frames with 480-frame windows gives
    // 3, the last holding 40.
    const qint64 windows = (range.to - range.from + window - 1) / window;
    std::vector<char> loud(static_cast<size_t>(windows));
    for (qint64 w = 0; w < windows; ++w) {
        // Progress is checked only every 4096 windows.
        if (w % 4096 == 0 && !control.progress(w, windows))
            return {};
        const qint64 from = range.from + w * window, to = std::min(range.to, from + window);
        double level = 0;
        for (int c = 0; c < audio.channels(); ++c) {
            const PeakPair p = audio.peak(c, from, to);
            level = std::max({level, std::abs(double(p.min)), std::abs(double(p.max))});
        }
        // A window is loud when any channel's peak magnitude reaches the threshold.
        loud[size_t(w)] = level >= threshold;
    }
    const double msPerWindow = 1000.0 * double(window) / audio.sampleRate();
    // Runs of equal windows: [start, end) in windows.
    auto runs = [&](char value, const std::function<void(qint64, qint64)>& each) {
        for (qint64 w = 0; w < windows;) {
            qint64 e = w;
            // A run extends while windows equal its first one.
            while (e < windows && loud[size_t(e)] == loud[size_t(w)])
                ++e;
            if (loud[size_t(w)] == value)
                each(w, e);
            w = e;
        }
    };
    // Sounds shorter than the release count as silence.
    runs(1, [&](qint64 s, qint64 e) {
        // Clearing short sounds first lets the silence pass see one merged quiet run. With 10 ms
        // windows and a 50 ms release, a 3-window sound (30 ms) becomes quiet.
        if (double(e - s) * msPerWindow < releaseMs)
            std::fill(loud.begin() + s, loud.begin() + e, 0);
    });
    // Silences that last the attack go, the last first so the earlier frames keep their place.
    std::vector<Range> gone;
    runs(0, [&](qint64 s, qint64 e) {
        // Window bounds become frames, the end capped at range.to for a partial last window.
        const qint64 from = range.from + s * window, to = std::min(range.to, range.from + e * window);
        // For example, a 200 ms attack at 48000 Hz needs at least 9600 frames.
        if (double(to - from) * 1000.0 / audio.sampleRate() >= attackMs)
            gone.push_back({from, to});
    });
    AudioVersion result = audio;
    // Removing from the back keeps the earlier ranges' frame numbers valid, and 'gone' stays in
    // forward order in the given audio's numbering.
    for (auto it = gone.rbegin(); it != gone.rend(); ++it)
        result = result.removed(it->from, it->to);
    if (removed)
        *removed = gone;
    return result;
}

AudioVersion fadeIn(const AudioVersion& audio, Range range, unsigned mask, ProcessControl& control)
{
    return fade(audio, range, mask, control, true);
}

AudioVersion fadeOut(const AudioVersion& audio, Range range, unsigned mask, ProcessControl& control)
{
    return fade(audio, range, mask, control, false);
}

AudioVersion mix(const AudioVersion& audio, qint64 at, const AudioVersion& clip, unsigned mask,
                 double originalPercent, double newPercent, ProcessControl& control)
{
    if (!audio.sameFormat(clip) || at < 0 || at > audio.frames())
        return {};
    // Percents become factors: 100 and 50 give 1.0 and 0.5.
    const float original = float(originalPercent / 100.0), added = float(newPercent / 100.0);
    // Where the clip runs past the end, it mixes over the appended silence.
    const AudioVersion longEnough = atLeast(audio, at + clip.frames());
    std::vector<float> other;
    return rewritten(longEnough, {at, at + clip.frames()}, mask, control,
                     [&](float* frames, qint64 count, qint64 offset, int ch) {
                         // The buffer is reused across chunks. Because the range starts at 'at',
                         // the offset is also the clip's own frame.
                         other.resize(size_t(count * ch));
                         clip.read(offset, offset + count, other.data());
                         for (qint64 i = 0; i < count * ch; ++i)
                             frames[i] = frames[i] * original + other[size_t(i)] * added;
                     });
}

}  // namespace AudioProcessing
