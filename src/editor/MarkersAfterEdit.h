#pragma once

#include "components/CartRecord.h"
#include "editor/ChangedSpans.h"

// The timing markers kept consistent with audio that an edit, undo or redo changed.
namespace MarkersAfterEdit {

// Length and End become the new length; an Extro that sat within 0.1 second of the old end
// follows the end; every marker beyond the new end (the loop only when the cart loops) is
// brought back to it. Lengths in seconds.
void fitToLength(CartRecord& record, double oldLength, double newLength);

// The markers move with the audio they mark: after a change they shift by the change in
// length, inside a removed stretch they go to its start, inside a stretched one they scale
// with it (the loop only when the cart loops); then they are fitted to the new length as
// above. 'spans' in frames at 'sampleRate'.
void followEdit(CartRecord& record, const ChangedSpans& spans, int sampleRate, double oldLength, double newLength);

}  // namespace MarkersAfterEdit
