#include "editor/MarkersAfterEdit.h"

#include <algorithm>

namespace MarkersAfterEdit {

void fitToLength(CartRecord& record, double oldLength, double newLength)
{
    const float length = float(newLength);
    if (newLength != oldLength && record.Extro >= float(oldLength - 0.1))
        record.Extro = length;
    record.Length = length;
    record.End = length;
    const bool looping = record.loops();
    for (float* marker : {&record.IntroStart, &record.IntroEnd, &record.Extro, &record.HookStart, &record.HookEnd})
        *marker = std::min(*marker, length);
    if (looping) {
        record.LoopStart = std::min(record.LoopStart, length);
        record.LoopEnd = std::min(record.LoopEnd, length);
    }
}

}  // namespace MarkersAfterEdit
