#pragma once

#include <QtGlobal>

#include <vector>

// Where an edit moved the audio: frames [from, to) of the audio before became [from, newTo)
// after, and everything after 'to' moved by the difference. A stretch scales what lay in
// between; any other change replaced it (what was inside is gone, so a position there
// lands at 'from'). Edits that keep every frame where it was (amplify, reverse) have none.
struct ChangedSpan {
    qint64 from = 0;
    qint64 to = 0;
    qint64 newTo = 0;
    bool stretched = false;
};

// The spans of one edit, applied in order (each in the numbering the one before left).
using ChangedSpans = std::vector<ChangedSpan>;

// The spans that take the audio after an edit back to the audio before it (undo).
ChangedSpans inverted(const ChangedSpans& spans);

// Where a position in frames lands after the spans. A position at a change's start stays
// (it marks what came before the change); one past its end moves with the audio after it.
double movedThrough(const ChangedSpans& spans, double frame);
