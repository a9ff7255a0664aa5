#pragma once

#include "components/CartRecord.h"

#include <QList>
#include <QString>

#include <array>
#include <variant>

// The timing markers of a cart as the cart editor edits them: the seven marker boxes of
// the "Times" and "Looping" tabs, the loop controls, and the rules that keep the markers
// in order. The window binds its boxes to this object, hands it what the user typed and
// rewrites the boxes it names; everything that decides lives here.

// The markers that have a box and a Set/Mark button.
enum class Marker { IntroStart, IntroEnd, Extro, HookStart, HookEnd, LoopStart, LoopEnd };
inline constexpr std::array<Marker, 7> AllMarkers{Marker::IntroStart, Marker::IntroEnd, Marker::Extro,
                                                  Marker::HookStart,  Marker::HookEnd,  Marker::LoopStart,
                                                  Marker::LoopEnd};

// A marker's value in the record.
float markerValue(const CartRecord& record, Marker marker);
void setMarkerValue(CartRecord& record, Marker marker, float seconds);
bool isLoopMarker(Marker marker);

class TimingMarkers {
public:
    // The loop start the playout side needs before the loop, in seconds.
    static constexpr double MinLoopStart = 4.5;
    // Times the loop plays unless the cart says otherwise.
    static constexpr int DefaultMaxLoop = 10;
    // The largest number of plays the max-loop box takes.
    static constexpr int MaxMaxLoop = 32767;

    // Works on the editor's own record, which must outlive this object.
    explicit TimingMarkers(CartRecord& record);

    // Defaults of an empty editor: every marker box empty, Loop and "Play Loop" unticked,
    // max loop "10". The record is not touched.
    void clear();

    // Opening a cart: the stored length is replaced by the measured one (negative when
    // the audio could not be measured) and End follows it. When the stored or the
    // measured length is negative (or not a number, taken as -1) the markers cannot be
    // trusted and are reset: intro and hook to 0, no loop, the extro at the length.
    void applyMeasuredLength(double measuredSeconds);

    // Fills the boxes and loop controls from the record (after applyMeasuredLength).
    void load();

    // The record's markers changed under the boxes (an audio edit moved them): each box
    // shows its marker again, except the loop boxes of an unticked Loop, whose texts are
    // kept for ticking again. Answers the boxes to rewrite.
    QList<Marker> followRecord();

    // The text each marker box should show.
    QString text(Marker marker) const;
    // The length label's text.
    QString lengthText() const;

    // The user changed a marker box to 'text'. An incomplete text is only remembered.
    // A complete one is limited to 0 .. End (0 .. Length for the loop start), stored
    // (0 for the loop markers while Loop is unticked) and written back in its canonical
    // form; then the order rules move the boxes this marker overtook. Answers the boxes
    // whose text now differs from what the window shows (the typed box included when
    // its canonical form differs); the window writes those texts without calling here
    // again. A text equal to the box's current text changes nothing.
    QList<Marker> setText(Marker marker, const QString& text);
    // A Set/Mark button's value written into a box, as if typed.
    QList<Marker> setSeconds(Marker marker, double seconds);
    // A selected range written into a start box and its end box in one step: both are
    // stored, then the order rules run once, as after the end marker.
    QList<Marker> setRange(Marker startMarker, double start, Marker endMarker, double end);

    // The Loop box ("Loop a section of this audio"). Unticking stores 0 for both loop
    // markers and keeps their texts; ticking stores both texts again. Answers the boxes
    // to rewrite.
    bool looping() const { return m_looping; }
    QList<Marker> setLooping(bool ticked);

    // "Play Loop" and the max-loop box: unticked stores MaxLoop = 0 (the loop plays for
    // ever); ticked, the number in the box is stored. A box text that is not a whole
    // number from 0 to 32767 is kept but not stored.
    bool playLoop() const { return m_playLoop; }
    void setPlayLoop(bool ticked);
    QString maxLoopText() const { return m_maxLoopText; }
    void setMaxLoopText(const QString& text);

    // "Jump to Loop End when user terminates the loop early."
    bool loopJump() const { return m_record.LoopJump != 0; }
    void setLoopJump(bool ticked);

private:
    // Steps 3 and 4 of typing: store the box's value, rewrite its text.
    void store(Marker marker, const QString& text);
    // Step 5, once per user edit.
    void applyOrderRules(Marker after);
    // 'to' takes the text of 'from' when the value of 'lower' is above that of 'upper'.
    void pushWhenAbove(Marker lower, Marker upper, Marker from, Marker to);
    QList<Marker> changedSince(const std::array<QString, 7>& before) const;

    CartRecord& m_record;
    std::array<QString, 7> m_texts;
    bool m_looping = false;
    bool m_playLoop = false;
    QString m_maxLoopText;
};

// ---- Set/Mark buttons ----

// Nothing to do.
struct NoMarkAction {
    bool operator==(const NoMarkAction&) const = default;
};
// Play from a point before the marker so that the user hears it come up.
struct Audition {
    double fromSeconds = 0.0;
    bool operator==(const Audition&) const = default;
};
// Write a value into one marker box.
struct SetBox {
    Marker marker = Marker::IntroStart;
    double seconds = 0.0;
    bool operator==(const SetBox&) const = default;
};
// Write a selected range into a start box and its end box (TimingMarkers::setRange).
struct SetRange {
    Marker startMarker = Marker::IntroStart;
    double start = 0.0;
    Marker endMarker = Marker::IntroEnd;
    double end = 0.0;
    bool operator==(const SetRange&) const = default;
};
using MarkDecision = std::variant<NoMarkAction, Audition, SetBox, SetRange>;

// Seconds of audio heard before a marker when it is auditioned: 2 for the hook start,
// 20 for every other marker.
double preRollSeconds(Marker marker);

// What a Set/Mark button does. The selection and position come from the waveform
// editor, or all three are the player's position when the audio is not open there;
// 'markers' holds the markers' current values. While playing the box takes the play
// position. Otherwise every button auditions when there is neither a range nor a cursor
// away from 0 (selection start and end both 0). A start button takes a cursor's point, or
// a range into both its boxes; an end button takes the selection's end; the extro button
// likewise, except that a range running to the end of the audio gives its start (the
// extro is where that section begins) and a cursor at the very end marks nothing.
MarkDecision decideMark(Marker marker, double selectionStart, double selectionEnd, double position, bool playing,
                        double audioLength, const CartRecord& markers);

// The Set/Mark button caption: "Mark (&/)", "Mark (&*)", "Mark (&-)" for the intro start,
// intro end and extro and "Mark" for the others while audio plays; "Set ..." otherwise.
QString markButtonCaption(Marker marker, bool playing);

// ---- Saving and playing ----

// Brings the markers into their ranges before the record is stored: Start within
// 0 .. Length, End within Start .. Length, IntroStart within 0 .. Length, IntroEnd within
// IntroStart .. Length, Extro within IntroEnd .. End. Where a range is empty (no audio)
// its lower bound wins, so no marker is left negative.
void normaliseMarkers(CartRecord& record);

// The refusal of a save because of the markers, as the user is told it, or empty. The
// loop check comes before the description lines are checked, the intro check after.
QString loopStartRefusal(const CartRecord& record, bool looping);  // "You cannot set a LoopStart earlier than 4.5 seconds"
QString introOrderRefusal(const CartRecord& record);              // "Your Intro Start cannot be greater than the Intro End"

// Why "Play the Looping Section" cannot play, or empty when both loop markers are set.
QString playLoopRefusal(const CartRecord& record);
