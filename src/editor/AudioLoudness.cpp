// Loudness normalisation of the editor's audio (EBU R128).
#include "editor/AudioProcessing.h"

#include <ebur128.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace AudioProcessing {

AudioVersion normaliseLoudness(const AudioVersion& audio, Range range, unsigned mask, double targetLufs,
                               double ceilingDbtp, ProcessControl& control, QString& error)
{
    if (!effectiveRange(audio, range)) {
        error = "the selection lies outside the audio";
        return {};
    }
    const int ch = audio.channels();
    std::unique_ptr<ebur128_state, void (*)(ebur128_state*)> state(
        ebur128_init(unsigned(ch), unsigned(audio.sampleRate()), EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK),
        [](ebur128_state* s) { ebur128_destroy(&s); });
    if (!state) {
        error = "the loudness meter could not be set up";
        return {};
    }
    const qint64 total = range.to - range.from;
    std::vector<float> piece;
    constexpr qint64 kChunk = AudioBlock::MaxFrames;
    for (qint64 at = 0; at < total; at += kChunk) {
        if (!control.progress(at, total))
            return {};
        const qint64 n = std::min(kChunk, total - at);
        piece.resize(size_t(n * ch));
        audio.read(range.from + at, range.from + at + n, piece.data());
        if (ebur128_add_frames_float(state.get(), piece.data(), size_t(n)) != EBUR128_SUCCESS) {
            error = "the loudness could not be measured";
            return {};
        }
    }
    double loudness = 0;
    if (ebur128_loudness_global(state.get(), &loudness) != EBUR128_SUCCESS) {
        error = "the loudness could not be measured";
        return {};
    }
    if (!std::isfinite(loudness))
        return audio;  // silence (below the meter's gate) stays as it is
    double truePeak = 0;
    for (int c = 0; c < ch; ++c) {
        double p = 0;
        if (ebur128_true_peak(state.get(), unsigned(c), &p) == EBUR128_SUCCESS)
            truePeak = std::max(truePeak, p);
    }
    double gain = std::pow(10.0, (targetLufs - loudness) / 20.0);
    const double ceiling = std::pow(10.0, ceilingDbtp / 20.0);
    if (truePeak > 0 && truePeak * gain > ceiling)
        gain = ceiling / truePeak;
    return audio.withGain(range.from, range.to, mask, float(gain));
}

}  // namespace AudioProcessing
