#include "editor/StreamedGain.h"

#include "components/AudioDecoder.h"
#include "editor/AudioBlocks.h"
#include "editor/WavFileWriter.h"


#include <ebur128.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

namespace StreamedGain {

namespace {

constexpr int kChunkFrames = int(AudioBlock::MaxFrames);

// Walks the file's frames in the editor's float form, handing them to 'piece' in the order of
// the file, split where the range starts and ends, and inside it at whole blocks counted from
// its start (the pieces the editor's processes feed a meter). False with 'error', also when
// the range lies outside the file.
using Piece = std::function<bool(const float* frames, qint64 count, bool inRange)>;

bool walk(const QString& file, SecondsRange seconds, int& channels, int& rate, const Piece& piece, QString& error)
{
    AudioCodec::Decoder decoder;
    if (!decoder.open(file)) {
        error = decoder.errorText();
        return false;
    }
    channels = decoder.outputChannels();
    rate = decoder.outputRate();
    const bool whole = seconds.start < 0;
    const qint64 from = whole ? 0 : std::llround(seconds.start * rate);
    const qint64 to = whole ? std::numeric_limits<qint64>::max() : std::llround(seconds.end * rate);
    // Floats straight from the decoder: a 24-bit file keeps its precision (a 16-bit one
    // gives the same values the editor's blocks hold).
    std::vector<float> samples(size_t(kChunkFrames) * size_t(channels));
    qint64 at = 0;  // frames of the file delivered so far
    for (;;) {
        const int got = decoder.read(samples.data(), kChunkFrames);
        if (got < 0) {
            error = decoder.errorText();
            return false;
        }
        if (got == 0)
            break;
        qint64 done = 0;
        while (done < got) {
            const qint64 frame = at + done;
            const bool inside = frame >= from && frame < to;
            qint64 next = got;
            if (frame < from)
                next = std::min<qint64>(got, from - at);
            else if (inside)
                next = std::min<qint64>({qint64(got), to - at, done + kChunkFrames - (frame - from) % kChunkFrames});
            if (!piece(samples.data() + done * channels, next - done, inside))
                return false;
            done = next;
        }
        at += got;
    }
    if (!whole && (from >= to || to > at)) {
        error = "the range lies outside the audio";
        return false;
    }
    return true;
}

}  // namespace

bool peakGain(const QString& file, SecondsRange range, double percent, double& gain, QString& error)
{
    double highest = 0;
    int channels = 0, rate = 0;
    const bool read = walk(file, range, channels, rate, [&](const float* frames, qint64 count, bool inRange) {
        if (inRange)
            for (qint64 i = 0; i < count * channels; ++i)
                highest = std::max(highest, double(std::abs(frames[i])));
        return true;
    }, error);
    if (!read)
        return false;
    gain = highest > 0 ? percent / 100.0 / highest : 1.0;
    return true;
}

bool loudnessGain(const QString& file, SecondsRange range, double targetLufs, double ceilingDbtp, double& gain,
                  QString& error)
{
    std::unique_ptr<ebur128_state, void (*)(ebur128_state*)> state(nullptr, [](ebur128_state* s) { ebur128_destroy(&s); });
    int channels = 0, rate = 0;
    const bool read = walk(file, range, channels, rate, [&](const float* frames, qint64 count, bool inRange) {
        if (!inRange)
            return true;
        if (!state)
            state.reset(ebur128_init(unsigned(channels), unsigned(rate), EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK));
        if (state && ebur128_add_frames_float(state.get(), frames, size_t(count)) == EBUR128_SUCCESS)
            return true;
        error = "the loudness could not be measured";
        return false;
    }, error);
    if (!read)
        return false;
    double loudness = 0;
    if (!state || ebur128_loudness_global(state.get(), &loudness) != EBUR128_SUCCESS || !std::isfinite(loudness)) {
        gain = 1.0;  // silence (below the meter's gate) stays as it is
        return true;
    }
    double truePeak = 0;
    for (int c = 0; c < channels; ++c) {
        double p = 0;
        if (ebur128_true_peak(state.get(), unsigned(c), &p) == EBUR128_SUCCESS)
            truePeak = std::max(truePeak, p);
    }
    gain = std::pow(10.0, (targetLufs - loudness) / 20.0);
    const double ceiling = std::pow(10.0, ceilingDbtp / 20.0);
    if (truePeak > 0 && truePeak * gain > ceiling)
        gain = ceiling / truePeak;
    return true;
}

bool writeWithGain(const QString& file, SecondsRange range, double gain, const QString& target,
                   const WavFileWriter::Output& output, qint64& frames, QString& error)
{
    AudioCodec::Decoder probe;
    if (!probe.open(file)) {
        error = probe.errorText();
        return false;
    }
    WavFileWriter::Stream out(target, probe.outputRate(), probe.outputChannels(), output);
    probe.close();
    if (!out.open(error))
        return false;
    const float g = float(gain);
    int channels = 0, rate = 0;
    std::vector<float> changed;
    const bool written = walk(file, range, channels, rate, [&](const float* samples, qint64 count, bool inRange) {
        if (!inRange)
            return out.append(samples, count, error);
        // As the editor saves: the gain in float, clipped only when written.
        changed.assign(samples, samples + count * channels);
        for (float& s : changed)
            s *= g;
        return out.append(changed.data(), count, error);
    }, error);
    frames = out.frames();
    return written && out.finish(error);
}

}  // namespace StreamedGain
