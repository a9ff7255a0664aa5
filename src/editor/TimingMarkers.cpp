/*
 * Keeps the cart editor's marker boxes and a CartRecord in step. Box texts live in m_texts.
 * setText, setRange and setLooping store each parsed value into the record, limited to the audio,
 * and rewrite the text in canonical form. They then apply the ordering rules once and report which
 * boxes now differ from what the window shows. Free functions decide what a Set/Mark button does,
 * caption the buttons, limit the markers before saving and word the refusals.
 */
#include "editor/TimingMarkers.h"

#include "core/DiagnosticLog.h"
#include "editor/MarkerText.h"

#include <algorithm>
#include <cmath>

namespace {

// Relies on Marker's enumerators running 0 to 6 in declaration order, one for each slot of
// m_texts.
int indexOf(Marker marker)
{
    return static_cast<int>(marker);
}

// Not above 'upper', then not below 'lower': an empty range (no audio) gives its lower
// bound, never a negative marker.
double limited(double value, double lower, double upper)
{
    // Example: value 5, lower 0, upper -1 (no audio): min gives -1, then max gives 0.
    return std::max(lower, std::min(value, upper));
}

}  // namespace

float markerValue(const CartRecord& record, Marker marker)
{
    switch (marker) {
    case Marker::IntroStart: return record.IntroStart;
    case Marker::IntroEnd: return record.IntroEnd;
    case Marker::Extro: return record.Extro;
    case Marker::HookStart: return record.HookStart;
    case Marker::HookEnd: return record.HookEnd;
    case Marker::LoopStart: return record.LoopStart;
    case Marker::LoopEnd: return record.LoopEnd;
    }
    // Reached only for a value outside the enumeration.
    return 0.0f;
}

void setMarkerValue(CartRecord& record, Marker marker, float seconds)
{
    switch (marker) {
    case Marker::IntroStart: record.IntroStart = seconds; break;
    case Marker::IntroEnd: record.IntroEnd = seconds; break;
    case Marker::Extro: record.Extro = seconds; break;
    case Marker::HookStart: record.HookStart = seconds; break;
    case Marker::HookEnd: record.HookEnd = seconds; break;
    case Marker::LoopStart: record.LoopStart = seconds; break;
    case Marker::LoopEnd: record.LoopEnd = seconds; break;
    }
}

bool isLoopMarker(Marker marker)
{
    return marker == Marker::LoopStart || marker == Marker::LoopEnd;
}

TimingMarkers::TimingMarkers(CartRecord& record) : m_record(record)
{
    clear();
}

void TimingMarkers::clear()
{
    for (QString& text : m_texts)
        text.clear();
    m_looping = false;
    m_playLoop = false;
    m_maxLoopText = QString::number(DefaultMaxLoop);
}

void TimingMarkers::applyMeasuredLength(double measuredSeconds)
{
    // The length before replacement, together with the new one, decides whether the markers are
    // reset.
    const float remembered = m_record.Length;
    // A duration that is no number at all is no audio, like a negative one.
    m_record.Length = std::isfinite(measuredSeconds) ? static_cast<float>(measuredSeconds) : -1.0f;
    m_record.End = m_record.Length;
    // Example: stored 30 s, measured -1: Length and End become -1, intro, loop and hook go to 0,
    // and Extro becomes -1.
    if (remembered < 0.0f || m_record.Length < 0.0f) {
        brGeneral::WriteDebugLine(QStringLiteral("Resetting the markers: stored length %1, measured length %2")
                                      .arg(double(remembered))
                                      .arg(double(m_record.Length)));
        m_record.IntroStart = 0.0f;
        m_record.IntroEnd = 0.0f;
        m_record.Extro = m_record.Length;
        m_record.LoopStart = 0.0f;
        m_record.LoopEnd = 0.0f;
        m_record.HookStart = 0.0f;
        m_record.HookEnd = 0.0f;
    }
}

void TimingMarkers::load()
{
    for (Marker marker : AllMarkers)
        m_texts[indexOf(marker)] = MarkerText::fromSeconds(markerValue(m_record, marker));
    // Loop loads as ticked only when LoopStart is above 0; a loop starting exactly at 0 loads
    // unticked.
    m_looping = m_record.LoopStart > 0.0f;
    m_playLoop = m_record.MaxLoop > 0;
    // Without a play limit the box still shows the default of 10, ready for ticking Play Loop.
    m_maxLoopText = QString::number(m_playLoop ? m_record.MaxLoop : DefaultMaxLoop);
}

QList<Marker> TimingMarkers::followRecord()
{
    // A snapshot of the texts, so that only boxes whose text changed are reported.
    const std::array<QString, 7> shown = m_texts;
    for (Marker marker : AllMarkers)
        if (m_looping || !isLoopMarker(marker))
            m_texts[indexOf(marker)] = MarkerText::fromSeconds(markerValue(m_record, marker));
    return changedSince(shown);
}

QString TimingMarkers::text(Marker marker) const
{
    return m_texts[indexOf(marker)];
}

QString TimingMarkers::lengthText() const
{
    return MarkerText::fromSeconds(m_record.Length);
}

void TimingMarkers::store(Marker marker, const QString& text)
{
    m_texts[indexOf(marker)] = text;
    // The raw text is kept first, so a box that does not parse still shows what the user typed.
    const std::optional<double> typed = MarkerText::toSeconds(text);
    if (!typed)
        return;
    // Only the loop start is bounded by Length; every other marker is bounded by End.
    const double upper = marker == Marker::LoopStart ? m_record.Length : m_record.End;
    // Example: 95 typed with End at 90 stores and shows 90; -3 stores 0.
    const float value = static_cast<float>(limited(*typed, 0.0, upper));
    // A loop marker of an unticked Loop is kept in its box only: ticking stores it again.
    setMarkerValue(m_record, marker, isLoopMarker(marker) && !m_looping ? 0.0f : value);
    m_texts[indexOf(marker)] = MarkerText::fromSeconds(value);
}

// Example: IntroStart typed as 12 with IntroEnd at 10: IntroEnd receives IntroStart's text and
// becomes 12, limited by store() like any typed value.
void TimingMarkers::pushWhenAbove(Marker lower, Marker upper, Marker from, Marker to)
{
    // The text of the stored value, which is the box's own text once it is complete; a
    // box still being typed in never passes its half-typed text on.
    if (markerValue(m_record, lower) > markerValue(m_record, upper))
        store(to, MarkerText::fromSeconds(markerValue(m_record, from)));
}

void TimingMarkers::applyOrderRules(Marker after)
{
    // The boxes rewritten here are stored without rules of their own: one user edit runs
    // the rules once, so two boxes never push each other back and forth.
    switch (after) {
    case Marker::IntroStart:
        pushWhenAbove(Marker::IntroStart, Marker::IntroEnd, Marker::IntroStart, Marker::IntroEnd);
        // A pushed IntroEnd can overtake the Extro, so this rule runs second and reads the value
        // the first rule stored.
        pushWhenAbove(Marker::IntroEnd, Marker::Extro, Marker::IntroEnd, Marker::Extro);
        break;
    case Marker::IntroEnd:
        // Moving an end marker pulls its start back, rather than pushing itself forward.
        pushWhenAbove(Marker::IntroStart, Marker::IntroEnd, Marker::IntroEnd, Marker::IntroStart);
        pushWhenAbove(Marker::IntroEnd, Marker::Extro, Marker::IntroEnd, Marker::Extro);
        break;
    case Marker::Extro:
        // A lowered Extro drags IntroEnd down, which may in turn drag IntroStart down.
        pushWhenAbove(Marker::IntroEnd, Marker::Extro, Marker::Extro, Marker::IntroEnd);
        pushWhenAbove(Marker::IntroStart, Marker::IntroEnd, Marker::IntroEnd, Marker::IntroStart);
        break;
    case Marker::HookStart:
        pushWhenAbove(Marker::HookStart, Marker::HookEnd, Marker::HookStart, Marker::HookEnd);
        break;
    case Marker::HookEnd:
        pushWhenAbove(Marker::HookStart, Marker::HookEnd, Marker::HookEnd, Marker::HookStart);
        break;
    // While Loop is unticked both loop values in the record are 0, so these rules never push.
    case Marker::LoopStart:
        pushWhenAbove(Marker::LoopStart, Marker::LoopEnd, Marker::LoopStart, Marker::LoopEnd);
        break;
    case Marker::LoopEnd:
        pushWhenAbove(Marker::LoopStart, Marker::LoopEnd, Marker::LoopEnd, Marker::LoopStart);
        break;
    }
}

QList<Marker> TimingMarkers::changedSince(const std::array<QString, 7>& before) const
{
    QList<Marker> changed;
    for (Marker marker : AllMarkers)
        if (m_texts[indexOf(marker)] != before[indexOf(marker)])
            changed << marker;
    return changed;
}

QList<Marker> TimingMarkers::setText(Marker marker, const QString& text)
{
    // An unchanged text returns at once, so writing a reported box back through here does nothing.
    if (text == m_texts[indexOf(marker)])
        return {};
    std::array<QString, 7> shown = m_texts;
    // The base holds the typed text, not the old one: the typed box is reported only when store()
    // rewrote it into another form.
    shown[indexOf(marker)] = text;
    store(marker, text);
    // store() has already run; only the ordering rules wait for a complete text.
    if (MarkerText::isIncomplete(text))
        return {};
    applyOrderRules(marker);
    return changedSince(shown);
}

QList<Marker> TimingMarkers::setSeconds(Marker marker, double seconds)
{
    return setText(marker, MarkerText::fromSeconds(seconds));
}

QList<Marker> TimingMarkers::setRange(Marker startMarker, double start, Marker endMarker, double end)
{
    const std::array<QString, 7> shown = m_texts;
    store(startMarker, MarkerText::fromSeconds(start));
    store(endMarker, MarkerText::fromSeconds(end));
    // The start marker already holds its new value when the end marker's rules run. Example: a 3
    // to 8 s hook range sets HookStart 3 and HookEnd 8, and nothing is pushed.
    applyOrderRules(endMarker);
    return changedSince(shown);
}

QList<Marker> TimingMarkers::setLooping(bool ticked)
{
    if (ticked == m_looping)
        return {};
    m_looping = ticked;
    if (!ticked) {
        m_record.LoopStart = 0.0f;
        m_record.LoopEnd = 0.0f;
        return {};
    }
    const std::array<QString, 7> shown = m_texts;
    // Storing the kept texts again puts their values back in the record, limited by the current
    // Length and End.
    store(Marker::LoopStart, m_texts[indexOf(Marker::LoopStart)]);
    store(Marker::LoopEnd, m_texts[indexOf(Marker::LoopEnd)]);
    // Both boxes come back together, so the rule runs once and only if the length has
    // changed under them since they were typed.
    applyOrderRules(Marker::LoopStart);
    return changedSince(shown);
}

void TimingMarkers::setPlayLoop(bool ticked)
{
    m_playLoop = ticked;
    if (!ticked) {
        m_record.MaxLoop = 0;
        return;
    }
    // Ticking stores the number already kept in the box, if it is valid.
    setMaxLoopText(m_maxLoopText);
}

void TimingMarkers::setMaxLoopText(const QString& text)
{
    m_maxLoopText = text;
    if (!m_playLoop)
        return;
    bool ok = false;
    const int times = text.trimmed().toInt(&ok);
    // An invalid entry leaves the last stored MaxLoop in place.
    if (ok && times >= 0 && times <= MaxMaxLoop)
        m_record.MaxLoop = times;
}

void TimingMarkers::setLoopJump(bool ticked)
{
    m_record.LoopJump = ticked ? 1 : 0;
}

// ---- Set/Mark buttons ----

double preRollSeconds(Marker marker)
{
    return marker == Marker::HookStart ? 2.0 : 20.0;
}

namespace {

bool isStartMarker(Marker marker)
{
    return marker == Marker::IntroStart || marker == Marker::HookStart || marker == Marker::LoopStart;
}

Marker endMarkerOf(Marker startMarker)
{
    switch (startMarker) {
    case Marker::HookStart: return Marker::HookEnd;
    case Marker::LoopStart: return Marker::LoopEnd;
    default: return Marker::IntroEnd;
    }
}

// A selection end that is the end of the audio, allowing for the rounding of a sample
// position into milliseconds.
bool atAudioEnd(double seconds, double audioLength)
{
    // Example: a selection end of 179.996 against a length of 180 counts as the end.
    return std::fabs(seconds - audioLength) < 0.005;
}

}  // namespace

MarkDecision decideMark(Marker marker, double selectionStart, double selectionEnd, double position, bool playing,
                        double audioLength, const CartRecord& markers)
{
    // While playing the selection is ignored and the play position goes into the box.
    if (playing)
        return SetBox{marker, position};
    // Neither a range nor a cursor away from the start: let the user hear the marker.
    if (selectionStart == 0.0 && selectionEnd == 0.0)
        return Audition{std::max(0.0, double(markerValue(markers, marker)) - preRollSeconds(marker))};
    if (isStartMarker(marker)) {
        if (selectionStart == selectionEnd)
            return SetBox{marker, selectionStart};
        // Example: IntroStart with a 5 to 12 s selection gives IntroStart 5 and IntroEnd 12.
        return SetRange{marker, selectionStart, endMarkerOf(marker), selectionEnd};
    }
    if (marker == Marker::Extro && atAudioEnd(selectionEnd, audioLength)) {
        // A section selected up to the end is the extro itself. A cursor at the very end
        // marks nothing.
        if (selectionStart == selectionEnd)
            return NoMarkAction{};
        return SetBox{marker, selectionStart};
    }
    // End markers, and an Extro away from the audio end, take the selection's end, also for a
    // plain cursor where start equals end.
    return SetBox{marker, selectionEnd};
}

QString markButtonCaption(Marker marker, bool playing)
{
    const QString verb = playing ? QStringLiteral("Mark") : QStringLiteral("Set");
    switch (marker) {
    case Marker::IntroStart: return verb + QStringLiteral(" (&/)");
    case Marker::IntroEnd: return verb + QStringLiteral(" (&*)");
    case Marker::Extro: return verb + QStringLiteral(" (&-)");
    default: return verb;
    }
}

// ---- Saving and playing ----

void normaliseMarkers(CartRecord& record)
{
    const double length = record.Length;
    // The order matters: End is bounded by the already limited Start, and Extro by the limited
    // IntroEnd and End.
    record.Start = static_cast<float>(limited(record.Start, 0.0, length));
    record.End = static_cast<float>(limited(record.End, record.Start, length));
    record.IntroStart = static_cast<float>(limited(record.IntroStart, 0.0, length));
    record.IntroEnd = static_cast<float>(limited(record.IntroEnd, record.IntroStart, length));
    record.Extro = static_cast<float>(limited(record.Extro, record.IntroEnd, record.End));
}

QString loopStartRefusal(const CartRecord& record, bool looping)
{
    // Checked only while Loop is ticked; for example a LoopStart of 3 is refused and 4.5 passes.
    if (looping && record.LoopStart < TimingMarkers::MinLoopStart)
        return QStringLiteral("You cannot set a LoopStart earlier than ") + QString::number(TimingMarkers::MinLoopStart) +
               QStringLiteral(" seconds");
    return {};
}

QString introOrderRefusal(const CartRecord& record)
{
    if (record.IntroStart > record.IntroEnd)
        return QStringLiteral("Your Intro Start cannot be greater than the Intro End");
    return {};
}

QString playLoopRefusal(const CartRecord& record)
{
    // A loop marker at exactly 0 counts as unset.
    if (record.LoopStart == 0.0f || record.LoopEnd == 0.0f)
        return QStringLiteral("You must select a section to loop first");
    return {};
}
