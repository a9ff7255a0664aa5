/*
 * Moves frame positions through the spans an edit reports and builds the reversed list that undo
 * uses.
 */
#include "editor/ChangedSpans.h"

#include <algorithm>

ChangedSpans inverted(const ChangedSpans& spans)
{
    ChangedSpans back;
    back.reserve(spans.size());
    for (auto it = spans.rbegin(); it != spans.rend(); ++it)
        back.push_back({it->from, it->newTo, it->to, it->stretched});
    return back;
}

double movedThrough(const ChangedSpans& spans, double frame)
{
    for (const ChangedSpan& s : spans) {
        if (frame <= double(s.from))
            continue;
        if (frame < double(s.to))
            frame = s.stretched ? double(s.from) + (frame - double(s.from)) * double(s.newTo - s.from) / double(s.to - s.from)
                                : double(s.from);
        else
            frame += double(s.newTo - s.to);
    }
    return frame;
}
