// Time stretching, resampling and format conversion of the editor's audio.
#include "editor/AudioProcessing.h"

#include "components/FfmpegLibraries.h"

#include <rubberband/RubberBandStretcher.h>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <chrono>
#include <thread>
#include <cmath>
#include <numeric>

namespace AudioProcessing {

namespace {

// Audio is read from the version, converted and reported on in pieces of this many frames, so
// progress and stop requests are checked once per piece.
constexpr qint64 kChunkFrames = AudioBlock::MaxFrames;
constexpr qint64 kProcessFrames = 1024;  // what the stretcher takes at a time while it runs

// A ratio of whole numbers that libswresample takes as its two rates: exact when small
// enough, otherwise the nearest with a denominator it handles (the length is made exact after).
void rateRatio(qint64 inFrames, qint64 outFrames, int& inRate, int& outRate)
{
    // The counts are reduced by their greatest common divisor, e.g. 44100 in and 48000 out share
    // 300 and give rates 147 and 160.
    const qint64 g = std::gcd(inFrames, outFrames);
    qint64 a = inFrames / g, b = outFrames / g;
    constexpr qint64 kLimit = 1 << 20;
    // Past 2^20 on either side the ratio is approximated: the longer side gets the limit and the
    // other is scaled, e.g. 3000001 in and 6000000 out (ratio about 2) give 524288 and 1048576.
    if (a > kLimit || b > kLimit) {
        const double ratio = double(outFrames) / double(inFrames);
        a = ratio > 1 ? qint64(std::llround(kLimit / ratio)) : kLimit;
        b = ratio > 1 ? kLimit : qint64(std::llround(kLimit * ratio));
        // Kept at least 1 so an extreme ratio never rounds a rate to zero.
        a = std::max<qint64>(a, 1);
        b = std::max<qint64>(b, 1);
    }
    inRate = int(a);
    outRate = int(b);
}

// 'out' made exactly 'frames' long: silence added or the tail dropped (a few frames at most).
void exactLength(std::vector<float>& out, qint64 frames, int channels) { out.resize(size_t(frames * channels), 0.0f); }

// Stretches 'r' to 'newFrames' with Rubber Band's offline mode, keeping the pitch. One pass
// studies the whole range, a second processes it while taking the output, and then the remaining
// output is waited for. Progress spans three times the input: a third for study and two thirds for
// processing.
bool stretchKeepingPitch(const AudioVersion& audio, Range r, qint64 newFrames, std::vector<float>& out,
                         ProcessControl& control, QString& error)
{
    const int ch = audio.channels();
    const qint64 inFrames = r.to - r.from;
    // Output over input, e.g. 1000 frames stretched to 1500 give 1.5.
    const double ratio = double(newFrames) / double(inFrames);
    RubberBand::RubberBandStretcher stretcher(size_t(audio.sampleRate()), size_t(ch),
                                              RubberBand::RubberBandStretcher::OptionProcessOffline, ratio);
    stretcher.setExpectedInputDuration(size_t(inFrames));
    // Matches the slices below: no study or process call passes more than kProcessFrames frames.
    stretcher.setMaxProcessSize(size_t(kProcessFrames));

    std::vector<float> interleaved;
    std::vector<std::vector<float>> planes(static_cast<size_t>(ch));
    std::vector<float*> pointers(static_cast<size_t>(ch));
    // Reads 'n' frames at 'at' within the range and splits them into one plane per channel; each
    // pointer is taken after its resize, which may move the plane.
    auto loadPiece = [&](qint64 at, qint64 n) {
        interleaved.resize(size_t(n * ch));
        audio.read(r.from + at, r.from + at + n, interleaved.data());
        for (int c = 0; c < ch; ++c) {
            planes[size_t(c)].resize(size_t(n));
            for (qint64 i = 0; i < n; ++i)
                planes[size_t(c)][size_t(i)] = interleaved[size_t(i * ch + c)];
            pointers[size_t(c)] = planes[size_t(c)].data();
        }
    };
    // The stretcher is handed small slices (and its output taken after each), as its buffers
    // are sized for them: its channel threads keep busy instead of waiting on large buffers.
    std::vector<const float*> sliced(static_cast<size_t>(ch));
    // Moves each channel's pointer 'done' frames into its plane; the same vector is reused for
    // every slice.
    auto slice = [&](qint64 done) -> const std::vector<const float*>& {
        for (int c = 0; c < ch; ++c)
            sliced[size_t(c)] = pointers[size_t(c)] + done;
        return sliced;
    };
    // Offline: the whole range is studied first, then processed; the output keeps in step
    // with the input from its first frame.
    for (qint64 at = 0; at < inFrames; at += kChunkFrames) {
        if (!control.progress(at, 3 * inFrames))
            return false;
        const qint64 n = std::min(kChunkFrames, inFrames - at);
        loadPiece(at, n);
        for (qint64 done = 0; done < n; done += kProcessFrames) {
            const qint64 m = std::min(kProcessFrames, n - done);
            // The final flag is true only on the slice that reaches the end of the whole range,
            // not at the end of each piece.
            stretcher.study(slice(done).data(), size_t(m), at + done + m >= inFrames);
        }
    }
    // The study pass wrote nothing to 'out'; room is reserved for the new length with 16 frames to
    // spare.
    out.clear();
    out.reserve(size_t((newFrames + 16) * ch));
    std::vector<std::vector<float>> got(static_cast<size_t>(ch));
    std::vector<float*> gotPointers(static_cast<size_t>(ch));
    // Takes up to 'avail' frames into per-channel buffers and interleaves only the count the
    // stretcher actually returned.
    auto retrieve = [&](int avail) {
        for (int c = 0; c < ch; ++c) {
            got[size_t(c)].resize(size_t(avail));
            gotPointers[size_t(c)] = got[size_t(c)].data();
        }
        const size_t n = stretcher.retrieve(gotPointers.data(), size_t(avail));
        for (size_t i = 0; i < n; ++i)
            for (int c = 0; c < ch; ++c)
                out.push_back(got[size_t(c)][i]);
    };
    // Repeats while output is ready, asking again after each retrieve.
    auto drain = [&]() {
        for (int avail = stretcher.available(); avail > 0; avail = stretcher.available())
            retrieve(avail);
    };
    for (qint64 at = 0; at < inFrames; at += kChunkFrames) {
        // Processing reports from inFrames up to 3 * inFrames, each input frame counting twice,
        // e.g. halfway through 300 frames is 300 + 300 = 600 of 900.
        if (!control.progress(inFrames + 2 * at, 3 * inFrames))
            return false;
        const qint64 n = std::min(kChunkFrames, inFrames - at);
        loadPiece(at, n);
        for (qint64 done = 0; done < n; done += kProcessFrames) {
            const qint64 m = std::min(kProcessFrames, n - done);
            stretcher.process(slice(done).data(), size_t(m), at + done + m >= inFrames);
            // Output is taken after each slice, so it does not pile up inside the stretcher.
            drain();
        }
    }
    // The stretcher may still be working on its own threads: it says -1 once all is out.
    for (int avail = stretcher.available(); avail >= 0; avail = stretcher.available()) {
        // Checked here too, since this wait may run for some time with nothing to read.
        if (control.stopRequested())
            return false;
        // Nothing is ready yet but the stretcher is not finished, so the loop sleeps briefly
        // instead of spinning.
        if (avail == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        else
            retrieve(avail);
    }
    // An empty result would otherwise be padded to silence by exactLength.
    if (out.empty() && newFrames > 0) {
        error = "the time stretch gave no audio";
        return false;
    }
    exactLength(out, newFrames, ch);
    return true;
}

}  // namespace

// Plain resampling of frames [from, to) to 'outFrames' frames. libswresample is given the two
// frame counts, reduced by rateRatio, as its rates, with the same layout and packed float on both
// sides, so only the number of frames changes. The result is then trimmed or padded to exactly
// 'outFrames'.
bool resample(const AudioVersion& audio, qint64 from, qint64 to, qint64 outFrames, std::vector<float>& out,
              ProcessControl& control, QString& error)
{
    if (!FfmpegLibraries::load()) {
        error = FfmpegLibraries::loadError();
        return false;
    }
    const int ch = audio.channels();
    const qint64 inFrames = to - from;
    int inRate = 0, outRate = 0;
    rateRatio(inFrames, outFrames, inRate, outRate);
    AVChannelLayout layout;
    av_channel_layout_default(&layout, ch);
    SwrContext* swr = nullptr;
    int rc = swr_alloc_set_opts2(&swr, &layout, AV_SAMPLE_FMT_FLT, outRate, &layout, AV_SAMPLE_FMT_FLT, inRate, 0, nullptr);
    av_channel_layout_uninit(&layout);
    if (rc >= 0)
        rc = swr_init(swr);
    if (rc < 0) {
        swr_free(&swr);
        error = "the resampler could not be set up";
        return false;
    }
    // Room for the expected length plus 64 frames; convert grows it if the resampler reports more.
    out.assign(size_t((outFrames + 64) * ch), 0.0f);
    qint64 written = 0;
    std::vector<float> piece;
    auto convert = [&](const float* in, int n) {
        // swr_get_out_samples gives an upper bound for this input plus what is buffered, and 'out'
        // grows to hold it before converting.
        const int room = swr_get_out_samples(swr, n);
        if (room <= 0)
            return true;
        if (written + room > qint64(out.size()) / ch)
            out.resize(size_t((written + room) * ch), 0.0f);
        uint8_t* dest = reinterpret_cast<uint8_t*>(out.data() + written * ch);
        const uint8_t* src = reinterpret_cast<const uint8_t*>(in);
        const int got = swr_convert(swr, &dest, room, in ? &src : nullptr, n);
        if (got < 0)
            return false;
        written += got;
        return true;
    };
    bool ok = true;
    for (qint64 at = 0; ok && at < inFrames; at += kChunkFrames) {
        if (!control.progress(at, inFrames)) {
            ok = false;
            break;
        }
        const qint64 n = std::min(kChunkFrames, inFrames - at);
        piece.resize(size_t(n * ch));
        audio.read(from + at, from + at + n, piece.data());
        ok = convert(piece.data(), int(n));
    }
    // A null input with no frames flushes what the resampler still holds.
    if (ok)
        ok = convert(nullptr, 0);
    swr_free(&swr);
    if (!ok) {
        // A stop leaves 'error' empty: only a failure is reported as one.
        if (!control.stopRequested())
            error = "the audio could not be resampled";
        return false;
    }
    out.resize(size_t(written * ch));
    exactLength(out, outFrames, ch);
    return true;
}

AudioVersion timeStretch(const AudioVersion& audio, Range range, qint64 newFrames, bool preservePitch,
                         ProcessControl& control, QString& error)
{
    if (!effectiveRange(audio, range) || newFrames <= 0 || range.to == range.from) {
        error = "there is no audio to stretch, or no new length";
        return {};
    }
    std::vector<float> out;
    // Without preservePitch the range is only resampled to the new length, so on playback its
    // pitch moves with the speed.
    const bool ok = preservePitch ? stretchKeepingPitch(audio, range, newFrames, out, control, error)
                                  : resample(audio, range.from, range.to, newFrames, out, control, error);
    if (!ok)
        return {};
    return audio.replaced(range.from, range.to, out.data(), newFrames);
}

// The channel count is changed first at the old rate and the rate afterwards, so resampling works
// on the final channels.
AudioVersion convertedTo(const AudioVersion& audio, int sampleRate, int channels, ProcessControl& control,
                         QString& error)
{
    if (audio.isNull() || sampleRate <= 0 || channels <= 0) {
        error = "the audio cannot be converted";
        return {};
    }
    AudioVersion result = audio;
    if (audio.channels() != channels) {
        // Mono to each channel; more channels to fewer by averaging those that share an output.
        const int from = audio.channels();
        const qint64 total = audio.frames();
        std::vector<float> out(size_t(total * channels), 0.0f), piece;
        for (qint64 at = 0; at < total; at += kChunkFrames) {
            if (!control.progress(at, total))
                return {};
            const qint64 n = std::min(kChunkFrames, total - at);
            piece.resize(size_t(n * from));
            audio.read(at, at + n, piece.data());
            for (qint64 i = 0; i < n; ++i) {
                float* o = out.data() + (at + i) * channels;
                if (from == 1) {
                    std::fill(o, o + channels, piece[size_t(i)]);
                    continue;
                }
                std::vector<int> shares(size_t(channels), 0);
                for (int c = 0; c < from; ++c) {
                    // Input channel c goes to output c % channels, e.g. six to two sums inputs 0,
                    // 2 and 4 into output 0 and inputs 1, 3 and 5 into output 1, and each sum is
                    // then averaged.
                    o[c % channels] += piece[size_t(i * from + c)];
                    ++shares[size_t(c % channels)];
                }
                // An output that no input reaches copies output 0, which is already averaged, e.g.
                // stereo to four channels puts the first channel in outputs 2 and 3.
                for (int c = 0; c < channels; ++c)
                    o[c] = shares[size_t(c)] > 0 ? o[c] / float(shares[size_t(c)]) : o[0];
            }
        }
        result = AudioVersion::fromInterleaved(audio.sampleRate(), channels, out.data(), total);
    }
    if (result.sampleRate() != sampleRate) {
        // The new length is in proportion to the rates, e.g. 44100 frames at 44100 Hz converted to
        // 48000 Hz give 48000 frames.
        const qint64 outFrames = qint64(std::llround(double(result.frames()) * sampleRate / result.sampleRate()));
        std::vector<float> out;
        // With no frames to make, the resampler is skipped and 'out' stays empty.
        if (outFrames > 0 && !resample(result, 0, result.frames(), outFrames, out, control, error))
            return {};
        result = AudioVersion::fromInterleaved(sampleRate, channels, out.data(), outFrames);
    }
    return result;
}

}  // namespace AudioProcessing
