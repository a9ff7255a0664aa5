/*
 * PlayOrder turns a PlayRange into clamped bounds and pure arithmetic between frames played and
 * frames of the audio. PlaybackCursor keeps one count of frames played. Its render() reads the
 * audio in runs that stop at each loop jump or at the end, and converts channels with
 * mapChannels(). Position, end and loops repeated all derive from that one count.
 */
#include "components/audio/PlaybackCursor.h"

#include <algorithm>
#include <vector>

// ---------------------------------------------------------------- PlayOrder

PlayOrder::PlayOrder(const PlayRange& range, qint64 frames)
{
    // The end is clamped first so that the start and the loop bounds can be clamped to it: start
    // 500 and end 100 on 1000 frames become the empty range [100, 100).
    m_end = range.end < 0 ? frames : std::clamp<qint64>(range.end, 0, frames);
    m_start = std::clamp<qint64>(range.start, 0, m_end);
    if (range.loopStart >= 0 && range.loopStart < range.loopEnd) {
        m_loopStart = std::clamp<qint64>(range.loopStart, 0, m_end);
        m_loopEnd = std::clamp<qint64>(range.loopEnd, 0, m_end);
        // A loop the start has passed, or one played once in all, plays straight through.
        if (m_loopStart >= m_loopEnd || m_start >= m_loopEnd || range.loopCount == 1)
            m_loopStart = m_loopEnd = -1;
    }
    // A negative loopCount counts as 0 and loops for ever.
    m_loopCount = std::max(0, range.loopCount);
}

qint64 PlayOrder::length() const
{
    if (!hasLoop())
        return m_end - m_start;
    if (m_loopCount == 0)
        return -1;
    // Each repeat adds one loop's length: with start 0, loop [100, 200) played 3 times and end
    // 300, the range is 300 + 2 × 100 = 500 frames.
    return m_end - m_start + qint64(m_loopCount - 1) * (m_loopEnd - m_loopStart);
}

qint64 PlayOrder::frameAt(qint64 played) const
{
    if (!hasLoop())
        return std::min(m_start + played, m_end);
    const qint64 toLoopEnd = m_loopEnd - m_start;
    if (played < toLoopEnd)
        return m_start + played;
    const qint64 loop = m_loopEnd - m_loopStart;
    const qint64 inLoops = played - toLoopEnd;
    if (m_loopCount == 0 || inLoops < qint64(m_loopCount - 1) * loop)
        return m_loopStart + inLoops % loop;
    // After the last repeat, play continues from loopEnd. In the 500-frame example, played 400
    // gives inLoops 200; minus 200 frames of repeats, that is frame 200.
    return std::min(m_loopEnd + inLoops - qint64(m_loopCount - 1) * loop, m_end);
}

bool PlayOrder::jumpsBack(qint64 played) const
{
    if (!hasLoop())
        return false;
    const qint64 lastJump = m_loopEnd - m_start + qint64(m_loopCount - 1) * (m_loopEnd - m_loopStart);
    return m_loopCount == 0 || played < lastJump;
}

qint64 PlayOrder::playedBefore(qint64 frame) const
{
    if (frame < m_start || frame > m_end)
        return -1;
    if (!hasLoop() || frame < m_loopEnd)
        return frame - m_start;
    if (m_loopCount == 0)
        return -1;
    // A frame past the loop first sounds after every repeat. In the 500-frame example, frame 250
    // is reached after 250 + 200 = 450 frames.
    return frame - m_start + qint64(m_loopCount - 1) * (m_loopEnd - m_loopStart);
}

// ---------------------------------------------------------------- PlaybackCursor

PlaybackCursor::PlaybackCursor(AudioFrameSourcePtr audio, const PlayRange& range)
    : m_audio(std::move(audio)), m_order(range, m_audio ? m_audio->frames() : 0)
{
}

bool PlaybackCursor::atEnd() const
{
    const qint64 length = m_order.length();
    return length >= 0 && m_played >= length;
}

int PlaybackCursor::loopsRepeated() const
{
    if (!m_order.hasLoop() || m_played < m_order.loopEnd() - m_order.start())
        return 0;
    const qint64 loop = m_order.loopEnd() - m_order.loopStart();
    // Counts jumps taken. Reaching loopEnd once (played 200 in the example) is one repeat; for a
    // finite loop the count is capped at loopCount - 1.
    const qint64 repeats = (m_played - (m_order.loopEnd() - m_order.start())) / loop + 1;
    return int(m_order.loopCount() == 0 ? repeats : std::min<qint64>(repeats, m_order.loopCount() - 1));
}

qint64 PlaybackCursor::render(float* out, qint64 frames, int outChannels, float* scratch)
{
    const int sourceChannels = m_audio ? m_audio->channels() : 0;
    std::vector<float> converted;
    const qint64 length = m_order.length();
    qint64 done = 0;
    while (done < frames && (length < 0 || m_played < length)) {
        const qint64 at = m_order.frameAt(m_played);
        // Up to the next jump: the loop's end on a pass that goes round again, else the end.
        const qint64 limit = m_order.jumpsBack(m_played) ? m_order.loopEnd() : m_order.end();
        // n stops at the jump so that one read never spans frames that are not adjacent in the
        // audio. The loop then resumes at the frame that frameAt() maps to.
        const qint64 n = std::min(frames - done, limit - at);
        if (out && n > 0) {
            float* dest = out + done * outChannels;
            if (sourceChannels == outChannels) {
                m_audio->read(at, n, dest);
            } else {
                float* in = scratch;
                if (!in) {
                    converted.resize(size_t(n * sourceChannels));
                    in = converted.data();
                }
                m_audio->read(at, n, in);
                mapChannels(in, sourceChannels, dest, outChannels, n);
            }
        }
        m_played += n;
        done += n;
    }
    return done;
}

void mapChannels(const float* in, int inChannels, float* out, int outChannels, qint64 frames)
{
    for (qint64 f = 0; f < frames; ++f) {
        const float* s = in + f * inChannels;
        float* o = out + f * outChannels;
        for (int c = 0; c < outChannels; ++c)
            o[c] = s[std::min(c, inChannels - 1)];
        // With more inputs than outputs, the last output becomes the mean of the inputs left over.
        // For 6 channels onto 2, output 0 is input 0 and output 1 is the mean of inputs 1 to 5.
        if (inChannels > outChannels) {
            float sum = 0;
            for (int c = outChannels - 1; c < inChannels; ++c)
                sum += s[c];
            o[outChannels - 1] = sum / float(inChannels - outChannels + 1);
        }
    }
}
