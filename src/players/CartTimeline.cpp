/*
 * Turns a cart's marker times, in seconds, into frames clamped to its audio, and from those frames
 * answers which part is playing and how long is left.
 */
#include "players/CartTimeline.h"

#include "components/CartRecord.h"

#include <algorithm>
#include <cmath>

CartTimeline CartTimeline::of(const CartRecord& cart, int rate, qint64 frames)
{
    CartTimeline t;
    t.sampleRate = std::max(rate, 0);
    t.audioFrames = std::max<qint64>(frames, 0);
    // Negative seconds count as 0, and the rounded frame is clamped to the audio: 2.5 s at 44100
    // Hz gives 110250, and 10 s in a 5 s file gives audioFrames.
    const auto frame = [&t](float seconds) {
        return std::clamp<qint64>(std::llround(double(std::max(seconds, 0.0f)) * t.sampleRate), 0, t.audioFrames);
    };
    t.start = frame(cart.Start);
    // An End that is not after Start, or one clamped to at or before start, makes the range run to
    // the audio's end.
    t.end = cart.End > cart.Start ? frame(cart.End) : t.audioFrames;
    if (t.end <= t.start)
        t.end = t.audioFrames;
    t.introStart = frame(cart.IntroStart);
    // Keeps the intro from ending before it starts.
    t.introEnd = std::max(frame(cart.IntroEnd), t.introStart);
    t.extro = frame(cart.Extro);
    t.hookStart = frame(cart.HookStart);
    t.hookEnd = frame(cart.HookEnd);
    // The loop fields stay 0 unless the cart loops, so loops() is false for such a cart.
    if (cart.loops()) {
        t.loopStart = frame(cart.LoopStart);
        t.loopEnd = frame(cart.LoopEnd);
        t.loopCount = std::max(cart.MaxLoop, 0);
        t.loopJump = cart.LoopJump == 1;
    }
    return t;
}

qint64 CartTimeline::segueFrame() const { return extro > start && extro < end ? extro : end; }

AudioPart CartTimeline::partAt(qint64 frame) const
{
    if (extro > 0 && frame >= extro)
        return AudioPart::Extro;
    if (frame >= introEnd)
        return AudioPart::Main;
    if (frame >= introStart)
        return AudioPart::Intro;
    return AudioPart::PreIntro;
}

double CartTimeline::remainingSeconds(qint64 frame, int loopsPlayed) const
{
    qint64 left = std::max<qint64>(end - frame, 0);
    // Repeats are added only before the loop's end and for a finite count: a count of 3 with 1
    // played and a 1000-frame loop adds 1000 frames.
    if (loops() && loopCount > 0 && frame < loopEnd)
        left += std::max(loopCount - 1 - loopsPlayed, 0) * (loopEnd - loopStart);
    return seconds(left);
}

std::optional<double> CartTimeline::introRemaining(qint64 frame) const
{
    if (introEnd <= 0 || frame >= introEnd)
        return std::nullopt;
    return seconds(introEnd - frame);
}
