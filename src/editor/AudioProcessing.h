#pragma once

#include "editor/AudioBlocks.h"
#include "editor/ProcessControl.h"

#include <QString>

#include <vector>

// The cart editor's audio processes. Each takes a version and answers a new one, leaving the
// one given as it was, so a process runs on a worker over the version current when it
// started, and a stop or failure simply drops its answer. A null answer means it stopped
// (ProcessControl) or failed ('error' says why, completing "There was a problem changing
// the audio: ").
//
// A range [from, to) is the selection; an empty range means the whole audio. The channel mask
// is the editing mode (bit 0 left, bit 1 right): with one channel only that channel changes,
// and nothing moves one channel against the other: cut and delete leave silence in it, paste
// overwrites it. Processes that change the length (silence, delete silence, time stretch)
// work on every channel.
namespace AudioProcessing {

struct Range {
    qint64 from = 0;
    qint64 to = 0;
};

constexpr unsigned AllChannels = ~0u;

// The range an edit works on: the selection, or the whole audio without one. False when the
// selection lies outside the audio.
bool effectiveRange(const AudioVersion& audio, Range& range);
// Whether a mask takes in every channel of the audio.
bool coversAll(const AudioVersion& audio, unsigned mask);

// The clip a copy puts in the clip area (all channels).
AudioVersion copy(const AudioVersion& audio, Range range);
// Delete (and the removing half of cut): the range goes, or leaves silence in the masked channels.
AudioVersion remove(const AudioVersion& audio, Range range, unsigned mask);
// The clip in place of the range: its blocks are shared. With one channel the clip's frames
// overwrite that channel from the range's start (lengthening the audio with silence where
// they run past its end). 'clip' must have the audio's format (see convertedTo).
AudioVersion paste(const AudioVersion& audio, Range range, const AudioVersion& clip, unsigned mask);
// Silence of 'frames' in place of the range.
AudioVersion insertSilence(const AudioVersion& audio, Range range, qint64 frames);
// The range silent, its length kept.
AudioVersion erase(const AudioVersion& audio, Range range, unsigned mask);
AudioVersion reverse(const AudioVersion& audio, Range range, unsigned mask, ProcessControl& control);
AudioVersion amplify(const AudioVersion& audio, Range range, unsigned mask, double percent);
// One gain for the masked channels so that their highest peak reaches 'percent' of full
// scale, each channel's DC bias removed first when asked. Silence is answered unchanged.
AudioVersion normalise(const AudioVersion& audio, Range range, unsigned mask, double percent, bool removeBias,
                       ProcessControl& control);
// One gain so the range's integrated loudness (EBU R128) reaches 'targetLufs', lowered where
// the true peak would pass 'ceilingDbtp'. Silence is answered unchanged.
AudioVersion normaliseLoudness(const AudioVersion& audio, Range range, unsigned mask, double targetLufs,
                               double ceilingDbtp, ProcessControl& control, QString& error);
// The level over short windows: quiet stretches (below -'thresholdDb' dBFS) that last at
// least 'attackMs' go; sounds shorter than 'releaseMs' count as quiet. 'removed', when
// given, receives the stretches that went (in the audio given, in order).
AudioVersion deleteSilence(const AudioVersion& audio, Range range, double thresholdDb, double attackMs,
                           double releaseMs, ProcessControl& control, std::vector<Range>* removed = nullptr);
AudioVersion fadeIn(const AudioVersion& audio, Range range, unsigned mask, ProcessControl& control);
AudioVersion fadeOut(const AudioVersion& audio, Range range, unsigned mask, ProcessControl& control);
// The clip mixed in at 'at': the original at 'originalPercent', the clip at 'newPercent'. A
// clip running past the end lengthens the audio.
AudioVersion mix(const AudioVersion& audio, qint64 at, const AudioVersion& clip, unsigned mask,
                 double originalPercent, double newPercent, ProcessControl& control);
// The range made exactly 'newFrames' long: with the pitch kept (time stretching), or by
// playing it faster or slower (resampling, the pitch moves with the speed).
AudioVersion timeStretch(const AudioVersion& audio, Range range, qint64 newFrames, bool preservePitch,
                         ProcessControl& control, QString& error);
// Audio of another rate or channel count in the given format (clips and inserted files on
// their way in); the same version when it already has it.
AudioVersion convertedTo(const AudioVersion& audio, int sampleRate, int channels, ProcessControl& control,
                         QString& error);

// Interleaved frames of [from, to) resampled to exactly 'outFrames' frames (libswresample).
bool resample(const AudioVersion& audio, qint64 from, qint64 to, qint64 outFrames, std::vector<float>& out,
              ProcessControl& control, QString& error);

}  // namespace AudioProcessing
