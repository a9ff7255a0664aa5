/*
 * Moves a cart's timing markers after the audio changes length. followEdit first carries each
 * marker through the changed spans, converting seconds to frames and back, and skips that when the
 * rate is not positive or there are no spans. Both entry points then call fit, which sets Length
 * and End, puts Extro at the new end if it sat at the old one, and clamps every moving marker to
 * the new length.
 */
#include "editor/MarkersAfterEdit.h"

#include <algorithm>
#include <vector>

namespace MarkersAfterEdit {

namespace {

std::vector<float*> movingMarkers(CartRecord& record)
{
    std::vector<float*> markers{&record.IntroStart, &record.IntroEnd, &record.Extro, &record.HookStart, &record.HookEnd};
    if (record.loops()) {
        markers.push_back(&record.LoopStart);
        markers.push_back(&record.LoopEnd);
    }
    return markers;
}

void fit(CartRecord& record, double newLength, bool extroFollowsEnd)
{
    const float length = float(newLength);
    if (extroFollowsEnd)
        record.Extro = length;
    record.Length = length;
    record.End = length;
    for (float* marker : movingMarkers(record))
        *marker = std::min(*marker, length);
}

// Example: with an old length of 30 s the threshold is 29.9, so an Extro of 29.95 counts as at the
// end and 29.8 does not.
bool extroAtEnd(const CartRecord& record, double oldLength) { return record.Extro >= float(oldLength - 0.1); }

}  // namespace

void fitToLength(CartRecord& record, double oldLength, double newLength)
{
    fit(record, newLength, newLength != oldLength && extroAtEnd(record, oldLength));
}

void followEdit(CartRecord& record, const ChangedSpans& spans, int sampleRate, double oldLength, double newLength)
{
    // Judged before the markers move, while Extro still relates to the old length; after
    // movedThrough it could no longer be compared with oldLength.
    const bool extroFollows = newLength != oldLength && extroAtEnd(record, oldLength);
    if (sampleRate > 0 && !spans.empty())
        for (float* marker : movingMarkers(record))
            *marker = float(movedThrough(spans, double(*marker) * sampleRate) / sampleRate);
    fit(record, newLength, extroFollows);
}

}  // namespace MarkersAfterEdit
