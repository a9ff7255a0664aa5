#pragma once

#include "components/audio/AudioFrameSource.h"

// What part of some audio to play, in frames of that audio: [start, end), with an optional
// loop inside: on reaching loopEnd playback jumps back to loopStart until the loop section has
// played loopCount times in all (0: until stopped), then goes on to 'end'.
struct PlayRange {
    qint64 start = 0;
    qint64 end = -1;  // -1: the end of the audio
    qint64 loopStart = -1;
    qint64 loopEnd = -1;  // no loop unless loopStart < loopEnd
    int loopCount = 0;
};

// A PlayRange made to fit audio of 'frames' frames: ends clamped, an empty loop dropped, and
// the mapping between frames played and frames of the audio. Pure arithmetic, so the feeding
// thread and the device's thread agree on every position without talking to each other.
class PlayOrder {
public:
    PlayOrder() = default;
    PlayOrder(const PlayRange& range, qint64 frames);

    qint64 start() const { return m_start; }
    qint64 end() const { return m_end; }
    bool hasLoop() const { return m_loopStart >= 0; }
    qint64 loopStart() const { return m_loopStart; }
    qint64 loopEnd() const { return m_loopEnd; }
    int loopCount() const { return m_loopCount; }
    // Frames the whole range plays, -1 when it loops for ever.
    qint64 length() const;
    // The frame of the audio played after 'played' frames of the range (end() once all played).
    qint64 frameAt(qint64 played) const;
    // Whether the pass playing after 'played' frames ends by jumping back to the loop's start.
    bool jumpsBack(qint64 played) const;
    // How many frames play before 'frame' first sounds (its first pass); -1 when it never does.
    qint64 playedBefore(qint64 frame) const;

private:
    qint64 m_start = 0;
    qint64 m_end = 0;
    qint64 m_loopStart = -1;
    qint64 m_loopEnd = -1;
    int m_loopCount = 0;
};

// Walks a PlayRange of a frame source: hands out frames in play order, following the loop.
class PlaybackCursor {
public:
    PlaybackCursor() = default;
    PlaybackCursor(AudioFrameSourcePtr audio, const PlayRange& range);

    // The next frame to play (a frame of the audio).
    qint64 position() const { return m_order.frameAt(m_played); }
    bool atEnd() const;
    // Times playback has jumped back to the loop start.
    int loopsRepeated() const;
    const PlayOrder& order() const { return m_order; }
    const AudioFrameSourcePtr& audio() const { return m_audio; }

    // The next frames (up to 'frames') in play order, interleaved in 'outChannels' channels
    // (a mono source goes to every channel, a wider one is folded onto the last), into 'out',
    // or only skipped when 'out' is null. Answers the frames delivered: fewer only at the end.
    // 'scratch' (room for frames x the source's channels) is used when the channels differ.
    qint64 render(float* out, qint64 frames, int outChannels, float* scratch = nullptr);

private:
    AudioFrameSourcePtr m_audio;
    PlayOrder m_order;
    qint64 m_played = 0;
};

// Interleaved frames of 'inChannels' channels into 'outChannels': mono to every channel, the
// channels a narrower output lacks mixed into its last one.
void mapChannels(const float* in, int inChannels, float* out, int outChannels, qint64 frames);
