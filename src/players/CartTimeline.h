#pragma once

#include "components/MarkerDisplay.h"

#include <QString>

#include <optional>

struct CartRecord;

// A cart's markers as frames of its audio, for a player: where playback starts and ends,
// the intro, the extro (where a list player starts the next cart), the hook and the loop.
// Every marker lies within the audio; a marker past the audio's end is taken as its end.
struct CartTimeline {
    int sampleRate = 0;
    qint64 audioFrames = 0;
    qint64 start = 0;
    qint64 end = 0;  // playback ends here (not included)
    qint64 introStart = 0;
    qint64 introEnd = 0;
    qint64 extro = 0;  // 0: no extro
    qint64 hookStart = 0;
    qint64 hookEnd = 0;
    qint64 loopStart = 0;  // 0: no loop
    qint64 loopEnd = 0;
    int loopCount = 0;      // times the loop plays; 0 for ever
    bool loopJump = false;  // an early end of the loop jumps to its end, not to the cart's end

    // The timeline of a cart whose audio has 'frames' frames at 'rate' frames a second.
    // A cart without an End (0, or not after Start) plays to the end of its audio.
    static CartTimeline of(const CartRecord& cart, int rate, qint64 frames);

    bool loops() const { return loopStart > 0 && loopEnd > loopStart; }
    bool hasHook() const { return hookEnd > hookStart; }
    // Where the next cart of a list starts: the extro when there is one inside the played
    // range, else the end.
    qint64 segueFrame() const;

    double seconds(qint64 frames) const { return sampleRate > 0 ? double(frames) / sampleRate : 0.0; }
    // The part at an audio frame: Extro from the extro on, else Main from the intro's end
    // on, else Intro from its start, else Pre-Intro.
    AudioPart partAt(qint64 frame) const;
    // Seconds left to play from an audio frame, counting the loop's repeats still due
    // ('loopsPlayed' of them already played) when the loop is finite.
    double remainingSeconds(qint64 frame, int loopsPlayed) const;
    // Seconds to the intro's end; nothing once it is reached or for a cart without intro.
    std::optional<double> introRemaining(qint64 frame) const;
};
