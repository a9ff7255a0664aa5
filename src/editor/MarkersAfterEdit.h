#pragma once

#include "components/CartRecord.h"

// The timing markers kept consistent with audio whose length an edit, undo or redo changed.
namespace MarkersAfterEdit {

// Length and End become the new length; an Extro that sat within 0.1 second of the old end
// follows the end; every marker beyond the new end (the loop only when the cart loops) is
// brought back to it. Lengths in seconds.
void fitToLength(CartRecord& record, double oldLength, double newLength);

}  // namespace MarkersAfterEdit
