// Loudness normalisation of the editor's audio (EBU R128).
#include "editor/AudioProcessing.h"

#include "components/codec/LoudnessMeter.h"

#include <algorithm>
#include <cmath>

namespace AudioProcessing {

AudioVersion normaliseLoudness(const AudioVersion& audio, Range range, unsigned mask, double targetLufs,
                               double ceilingDbtp, ProcessControl& control, QString& error)
{
    // An empty selection is widened here to the whole audio, and from then on 'range' is used as
    // changed.
    if (!effectiveRange(audio, range)) {
        error = "the selection lies outside the audio";
        return {};
    }
    const int ch = audio.channels();
    LoudnessMeter meter(ch, audio.sampleRate());
    if (!meter.isOpen()) {
        error = "the loudness meter could not be set up";
        return {};
    }
    const qint64 total = range.to - range.from;
    std::vector<float> piece;
    constexpr qint64 kChunk = AudioBlock::MaxFrames;
    // The range is measured one block's worth at a time, so only kChunk frames of interleaved
    // samples are held at once.
    for (qint64 at = 0; at < total; at += kChunk) {
        if (!control.progress(at, total))
            return {};
        const qint64 n = std::min(kChunk, total - at);
        piece.resize(size_t(n * ch));
        audio.read(range.from + at, range.from + at + n, piece.data());
        // The meter takes a frame count, and 'piece' holds n frames of ch interleaved samples
        // each.
        if (!meter.add(piece.data(), size_t(n))) {
            error = "the loudness could not be measured";
            return {};
        }
    }
    const std::optional<LoudnessMeter::Gain> gain = meter.gainTo(targetLufs, ceilingDbtp);
    if (!gain)
        return audio;  // silence (below the meter's gate) stays as it is
    // The dB gain becomes a linear factor: +6 dB gives 10^(6/20) ≈ 2.0 and -6 dB about 0.5. The
    // meter heard every channel of the range, but the factor is applied only to the masked ones.
    return audio.withGain(range.from, range.to, mask, float(std::pow(10.0, gain->db / 20.0)));
}

}  // namespace AudioProcessing
