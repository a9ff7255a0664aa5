/*
 * Tests the marker editor that links text boxes to a CartRecord, plus the free helpers for the
 * Set/Mark buttons and for saving. A TimingMarkers is built on one record. applyMeasuredLength and
 * load fill its boxes. setText, setRange and setSeconds parse, clip and store values, and return
 * the other boxes whose text must be rewritten. The fixture opens a five-minute cart, and the
 * table tests reopen it for every case so the cases stay apart. decideMark, markButtonCaption,
 * normaliseMarkers and the refusal checks run on plain records with no editor.
 */
#include "editor/TimingMarkers.h"

#include "editor/MarkerText.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>

namespace {

// Expected box texts are built with the same MarkerText formatting the editor uses, so 200 seconds
// compares as "00:03:20.00".
QString t(double seconds)
{
    return MarkerText::fromSeconds(seconds);
}

const char* nameOf(Marker m)
{
    // Indexed by the Marker's integer value, so this table relies on the seven enumerators running
    // from 0 in this order.
    static const char* names[] = {"IntroStart", "IntroEnd", "Extro", "HookStart", "HookEnd", "LoopStart", "LoopEnd"};
    return names[static_cast<int>(m)];
}

// A cart of five minutes opened in the editor: intro 10..20, extro 200, hook 60..75,
// loop 30..40 (Loop ticked).
class TimingMarkersTest : public HavrelTest {
protected:
    // The base setup runs first, then the cart is opened.
    void SetUp() override
    {
        HavrelTest::SetUp();
        openCart();
    }

    // Resets the record to defaults before filling it, so values left by an earlier table case
    // never carry over. The measured length is applied before load, which gives End its 300 and
    // fills the boxes from the finished record.
    void openCart()
    {
        record = CartRecord{};
        record.Length = 300.0f;
        record.IntroStart = 10.0f;
        record.IntroEnd = 20.0f;
        record.Extro = 200.0f;
        record.HookStart = 60.0f;
        record.HookEnd = 75.0f;
        record.LoopStart = 30.0f;
        record.LoopEnd = 40.0f;
        record.MaxLoop = 4;
        markers.applyMeasuredLength(300.0);
        markers.load();
    }

    // Takes a snapshot of every stored marker value; the table test starts its expectations from
    // this and overrides only the markers a case moves.
    std::map<Marker, float> values() const
    {
        std::map<Marker, float> v;
        for (Marker m : AllMarkers)
            v[m] = markerValue(record, m);
        return v;
    }

    // record must be declared before markers: members are built in declaration order, and markers
    // is built on record.
    CartRecord record;
    TimingMarkers markers{record};
};

}  // namespace

// A non-zero MaxLoop of 4 shows as Play Loop ticked, with the count in its box.
TEST_F(TimingMarkersTest, OpeningFillsTheBoxesFromTheRecord)
{
    EXPECT_EQ(record.End, 300.0f);
    EXPECT_EQ(markers.text(Marker::IntroStart), "00:00:10.00");
    EXPECT_EQ(markers.text(Marker::Extro), "00:03:20.00");
    EXPECT_EQ(markers.text(Marker::LoopEnd), "00:00:40.00");
    EXPECT_EQ(markers.lengthText(), "00:05:00.00");
    EXPECT_TRUE(markers.looping());
    EXPECT_TRUE(markers.playLoop());
    EXPECT_EQ(markers.maxLoopText(), "4");
}

// Length and End always take the measured length, and a NaN is stored as -1. When either length is
// negative or NaN, the markers are reset: Extro goes to the length and the rest go to 0. With
// valid lengths that differ, such as 250 stored and 300 measured, the markers are kept.
TEST_F(TimingMarkersTest, OpeningResetsTheMarkersWhenEitherLengthIsNegative)
{
    const struct {
        float stored;
        double measured;
        bool reset;
    } cases[] = {{250.0f, 300.0, false},
                 {-1.0f, 300.0, true},
                 {300.0f, -1.0, true},
                 {-1.0f, -1.0, true},
                 {300.0f, std::numeric_limits<double>::quiet_NaN(), true}};
    for (const auto& c : cases) {
        CartRecord r;
        r.Length = c.stored;
        r.End = 12.0f;
        r.IntroStart = 1.0f;
        r.IntroEnd = 2.0f;
        r.Extro = 3.0f;
        r.HookStart = 4.0f;
        r.HookEnd = 5.0f;
        r.LoopStart = 6.0f;
        r.LoopEnd = 7.0f;
        TimingMarkers m(r);
        m.applyMeasuredLength(c.measured);
        // NaN never compares equal, so the NaN case is expected as -1.
        const float length = std::isnan(c.measured) ? -1.0f : float(c.measured);
        EXPECT_EQ(r.Length, length);
        EXPECT_EQ(r.End, length);
        const CartRecord& x = r;
        if (c.reset) {
            // In a reset the extro follows the length, so a measured -1 leaves the extro at -1.
            EXPECT_EQ(x.Extro, length) << c.stored;
            for (float v : {x.IntroStart, x.IntroEnd, x.HookStart, x.HookEnd, x.LoopStart, x.LoopEnd})
                EXPECT_EQ(v, 0.0f) << c.stored << " " << c.measured;
        } else {
            EXPECT_EQ(std::vector<float>({x.IntroStart, x.IntroEnd, x.Extro, x.HookStart, x.HookEnd, x.LoopStart,
                                          x.LoopEnd}),
                      std::vector<float>({1, 2, 3, 4, 5, 6, 7}));
        }
    }
}

// Typing a marker: limits, storing, the canonical text and the order rules.
TEST_F(TimingMarkersTest, TypedMarkersAreClippedAndPushOthersIntoOrder)
{
    // The rewritten list holds the boxes whose text no longer matches what was typed or shown, and
    // the typed box is included when its own text changes. For example, the extro typed as 9
    // minutes is clipped to the length of 300, so its box is rewritten to "00:05:00.00". The hook
    // end typed as "00:01:75.00" is 60 + 75 = 135 seconds and is rewritten as "00:02:15.00".
    const struct {
        Marker typed;
        const char* text;
        std::map<Marker, float> moved;  // markers whose value changes
        QList<Marker> rewritten;
    } cases[] = {
        // An intro start beyond the intro end moves the intro end, and the extro, up to it.
        {Marker::IntroStart, "00:00:15.00", {{Marker::IntroStart, 15}}, {}},
        {Marker::IntroStart, "00:00:25.00", {{Marker::IntroStart, 25}, {Marker::IntroEnd, 25}}, {Marker::IntroEnd}},
        {Marker::IntroStart,
         "00:04:00.00",
         {{Marker::IntroStart, 240}, {Marker::IntroEnd, 240}, {Marker::Extro, 240}},
         {Marker::IntroEnd, Marker::Extro}},
        // An intro end before the intro start pulls it back; beyond the extro pushes it.
        {Marker::IntroEnd, "00:00:05.00", {{Marker::IntroStart, 5}, {Marker::IntroEnd, 5}}, {Marker::IntroStart}},
        {Marker::IntroEnd, "00:03:30.00", {{Marker::IntroEnd, 210}, {Marker::Extro, 210}}, {Marker::Extro}},
        // An extro before the intro end pulls the intro end, then the intro start, back.
        {Marker::Extro, "00:00:15.00", {{Marker::Extro, 15}, {Marker::IntroEnd, 15}}, {Marker::IntroEnd}},
        {Marker::Extro,
         "00:00:05.00",
         {{Marker::Extro, 5}, {Marker::IntroEnd, 5}, {Marker::IntroStart, 5}},
         {Marker::IntroStart, Marker::IntroEnd}},
        // Beyond the length: stored as the length, and the box says so.
        {Marker::Extro, "00:09:00.00", {{Marker::Extro, 300}}, {Marker::Extro}},
        {Marker::IntroEnd,
         "01:00:00.00",
         {{Marker::IntroEnd, 300}, {Marker::Extro, 300}},
         {Marker::IntroEnd, Marker::Extro}},
        {Marker::HookStart, "00:01:20.00", {{Marker::HookStart, 80}, {Marker::HookEnd, 80}}, {Marker::HookEnd}},
        {Marker::HookEnd, "00:00:50.00", {{Marker::HookStart, 50}, {Marker::HookEnd, 50}}, {Marker::HookStart}},
        {Marker::LoopStart, "00:00:45.50", {{Marker::LoopStart, 45.5f}, {Marker::LoopEnd, 45.5f}}, {Marker::LoopEnd}},
        {Marker::LoopEnd, "00:00:20.00", {{Marker::LoopStart, 20}, {Marker::LoopEnd, 20}}, {Marker::LoopStart}},
        {Marker::LoopEnd, "00:00:35.00", {{Marker::LoopEnd, 35}}, {}},
        // Minutes beyond 59 are taken as typed; the canonical text carries them over.
        {Marker::HookEnd, "00:01:75.00", {{Marker::HookEnd, 135}}, {Marker::HookEnd}},
    };
    // Each case reopens the cart, so the expected values are the fresh snapshot with only the
    // case's moved markers replaced.
    for (const auto& c : cases) {
        openCart();
        std::map<Marker, float> expected = values();
        for (const auto& [m, v] : c.moved)
            expected[m] = v;

        const QList<Marker> rewritten = markers.setText(c.typed, QString::fromLatin1(c.text));

        EXPECT_EQ(rewritten, c.rewritten) << nameOf(c.typed) << " " << c.text;
        // Every marker is checked, both its stored value and its box text, so any side effect on
        // an unlisted marker fails the case.
        for (Marker m : AllMarkers) {
            EXPECT_EQ(markerValue(record, m), expected[m]) << nameOf(c.typed) << " " << c.text << ": " << nameOf(m);
            EXPECT_EQ(markers.text(m), t(expected[m])) << nameOf(c.typed) << " " << c.text << ": " << nameOf(m);
        }
    }
}

TEST_F(TimingMarkersTest, LoopStartIsLimitedByTheLengthAndTheOthersByTheEnd)
{
    // End is where playback stops; only the loop start may lie beyond it.
    record.End = 250.0f;
    // End was changed directly on the record after load, which changes only the limits. The hook
    // end's 270 is clipped to End (250), while the loop start's 270 stays because only the length
    // (300) limits it.
    markers.setText(Marker::HookEnd, "00:04:30.00");
    markers.setText(Marker::LoopStart, "00:04:30.00");
    EXPECT_EQ(record.HookEnd, 250.0f);
    EXPECT_EQ(record.LoopStart, 270.0f);
}

TEST_F(TimingMarkersTest, IncompleteTextIsKeptButNotStored)
{
    // Underscores mark unfilled places. Such text stays in the box, nothing is stored and no box
    // is rewritten.
    EXPECT_TRUE(markers.setText(Marker::IntroEnd, "00:00:1_.__").isEmpty());
    EXPECT_EQ(markers.text(Marker::IntroEnd), "00:00:1_.__");
    EXPECT_EQ(record.IntroEnd, 20.0f);

    EXPECT_TRUE(markers.setText(Marker::IntroEnd, "00:00:15.__").isEmpty());
    // Once the text is complete, 15.5 is stored. The text is already in canonical form, so no box
    // needs rewriting.
    EXPECT_TRUE(markers.setText(Marker::IntroEnd, "00:00:15.50").isEmpty());
    EXPECT_EQ(record.IntroEnd, 15.5f);
    // The window's own rewrite of a box comes back as the same text: nothing happens.
    EXPECT_TRUE(markers.setText(Marker::IntroEnd, "00:00:15.50").isEmpty());

    // A box being typed in passes its stored value on, never its half-typed text.
    record.Extro = 12.0f;  // stored out of order
    // The intro end box is left half-typed while 15.5 stays stored. Typing the intro start then
    // runs the order rules against that stored 15.5, which pushes the extro (set to 12, out of
    // order) up to 15.5. Only the extro box is rewritten; the half-typed box is left alone.
    markers.setText(Marker::IntroEnd, "00:0_:__.__");
    EXPECT_EQ(markers.setText(Marker::IntroStart, "00:00:11.00"), QList<Marker>{Marker::Extro});
    EXPECT_EQ(markers.text(Marker::Extro), "00:00:15.50");
    EXPECT_EQ(record.Extro, 15.5f);
    EXPECT_EQ(markers.text(Marker::IntroEnd), "00:0_:__.__");
}

TEST_F(TimingMarkersTest, UntickingLoopStoresZeroButKeepsTheTextsAndTickingRestoresThem)
{
    // Unticking stores 0 in both loop markers but keeps both box texts, and nothing needs
    // rewriting.
    EXPECT_TRUE(markers.setLooping(false).isEmpty());
    EXPECT_EQ(record.LoopStart, 0.0f);
    EXPECT_EQ(record.LoopEnd, 0.0f);
    EXPECT_EQ(markers.text(Marker::LoopStart), "00:00:30.00");
    EXPECT_EQ(markers.text(Marker::LoopEnd), "00:00:40.00");

    // Typing while unticked keeps the text only.
    markers.setText(Marker::LoopEnd, "00:00:50.00");
    EXPECT_EQ(record.LoopEnd, 0.0f);
    EXPECT_EQ(markers.text(Marker::LoopEnd), "00:00:50.00");

    // Ticking stores whatever the boxes hold: 30 kept from load, and 50 typed while unticked.
    EXPECT_TRUE(markers.setLooping(true).isEmpty());
    EXPECT_EQ(record.LoopStart, 30.0f);
    EXPECT_EQ(record.LoopEnd, 50.0f);
}

// A new cart with cleared boxes has no loop text to store, so ticking leaves LoopStart at 0. While
// looping, the save check then refuses that 0 as earlier than 4.5 seconds.
TEST_F(TimingMarkersTest, TickingLoopOnANewCartStoresNothingUntilTyped)
{
    CartRecord fresh;
    TimingMarkers m(fresh);
    m.applyMeasuredLength(120.0);
    m.clear();
    EXPECT_TRUE(m.setLooping(true).isEmpty());
    EXPECT_EQ(fresh.LoopStart, 0.0f);
    EXPECT_EQ(loopStartRefusal(fresh, m.looping()), "You cannot set a LoopStart earlier than 4.5 seconds");
}

TEST_F(TimingMarkersTest, PlayLoopStoresTheTypedCountOrForever)
{
    // Unticking Play Loop stores 0, which the record reads as looping forever.
    markers.setPlayLoop(false);
    EXPECT_EQ(record.MaxLoop, 0);
    markers.setMaxLoopText("7");  // the box is disabled; nothing is stored
    EXPECT_EQ(record.MaxLoop, 0);
    // Ticking stores the count typed while the box was disabled.
    markers.setPlayLoop(true);
    EXPECT_EQ(record.MaxLoop, 7);
    // Empty, non-numeric, negative, fractional and too-large counts each leave the stored 7
    // unchanged.
    for (const char* bad : {"", "x", "-2", "40000", "2.5"}) {
        markers.setMaxLoopText(QString::fromLatin1(bad));
        EXPECT_EQ(record.MaxLoop, 7) << bad;
    }
    markers.setMaxLoopText("12");
    EXPECT_EQ(record.MaxLoop, 12);

    // Forever on the record: "Play Loop" unticked, the box at its default.
    record.MaxLoop = 0;
    // A stored 0 loads as Play Loop unticked, with the box showing the default 10.
    markers.load();
    EXPECT_FALSE(markers.playLoop());
    EXPECT_EQ(markers.maxLoopText(), "10");

    // LoopJump is stored as 1 or 0.
    markers.setLoopJump(true);
    EXPECT_EQ(record.LoopJump, 1);
    EXPECT_TRUE(markers.loopJump());
    markers.setLoopJump(false);
    EXPECT_EQ(record.LoopJump, 0);
}

TEST_F(TimingMarkersTest, ClearEmptiesTheBoxesOnly)
{
    // Clearing resets the boxes, the ticks and the count box to its default, but the record keeps
    // its values, as IntroEnd shows.
    markers.clear();
    for (Marker m : AllMarkers)
        EXPECT_TRUE(markers.text(m).isEmpty()) << nameOf(m);
    EXPECT_FALSE(markers.looping());
    EXPECT_FALSE(markers.playLoop());
    EXPECT_EQ(markers.maxLoopText(), "10");
    EXPECT_EQ(record.IntroEnd, 20.0f);
}

// ---- Set/Mark buttons ----

TEST(MarkDecisionTest, ButtonsAuditionSetOrTakeRanges)
{
    CartRecord m;
    m.Length = 300.0f;
    m.IntroStart = 50.0f;
    m.IntroEnd = 10.0f;
    m.Extro = 250.0f;
    m.HookStart = 50.0f;
    m.HookEnd = 50.0f;
    m.LoopStart = 1.5f;
    m.LoopEnd = 35.0f;
    // The record is out of order on purpose (intro start 50, intro end 10), since decideMark reads
    // each marker alone. Auditions start a pre-roll before the marker. The intro start, hook end
    // and extro start 20 s early (50 → 30, 250 → 230), and the hook start 2 s early (50 → 48).
    // Intro end 10 and loop start 1.5 would fall below 0, so they start from 0. For the extro, a
    // selection running past the length of 300 gives its start, 260, and a cursor at 300 gives no
    // action.
    const struct {
        Marker marker;
        double selStart, selEnd, position;
        bool playing;
        MarkDecision expected;
    } cases[] = {
        // Nothing selected, nothing playing: play from the pre-roll before the marker.
        {Marker::IntroStart, 0, 0, 0, false, Audition{30.0}},
        {Marker::HookStart, 0, 0, 0, false, Audition{48.0}},
        {Marker::HookEnd, 0, 0, 0, false, Audition{30.0}},
        {Marker::Extro, 0, 0, 0, false, Audition{230.0}},
        {Marker::IntroEnd, 0, 0, 0, false, Audition{0.0}},   // under the pre-roll: from 0
        {Marker::LoopStart, 0, 0, 0, false, Audition{0.0}},  // even the 2 s of the hook would go below 0
        // A cursor.
        {Marker::IntroStart, 12, 12, 12, false, SetBox{Marker::IntroStart, 12}},
        {Marker::LoopEnd, 12, 12, 12, false, SetBox{Marker::LoopEnd, 12}},
        // A range: a start button takes both ends, an end button its end.
        {Marker::IntroStart, 12, 40, 12, false, SetRange{Marker::IntroStart, 12, Marker::IntroEnd, 40}},
        {Marker::HookStart, 0, 40, 0, false, SetRange{Marker::HookStart, 0, Marker::HookEnd, 40}},
        {Marker::LoopStart, 12, 40, 12, false, SetRange{Marker::LoopStart, 12, Marker::LoopEnd, 40}},
        {Marker::IntroEnd, 12, 40, 12, false, SetBox{Marker::IntroEnd, 40}},
        {Marker::HookEnd, 0, 40, 0, false, SetBox{Marker::HookEnd, 40}},
        // The extro: the selection's end, unless the selection runs to the end of the audio.
        {Marker::Extro, 100, 200, 100, false, SetBox{Marker::Extro, 200}},
        {Marker::Extro, 260, 300.001, 260, false, SetBox{Marker::Extro, 260}},
        {Marker::Extro, 300, 300, 300, false, NoMarkAction{}},
        // Playing: the play position, whatever is selected.
        {Marker::IntroStart, 12, 40, 77.5, true, SetBox{Marker::IntroStart, 77.5}},
        {Marker::Extro, 0, 0, 77.5, true, SetBox{Marker::Extro, 77.5}},
        {Marker::HookEnd, 0, 0, 0, true, SetBox{Marker::HookEnd, 0}},
    };
    // decideMark returns a variant, compared whole against the expected alternative.
    for (const auto& c : cases)
        EXPECT_EQ(decideMark(c.marker, c.selStart, c.selEnd, c.position, c.playing, 300.0, m), c.expected)
            << nameOf(c.marker) << " " << c.selStart << ".." << c.selEnd << " playing " << c.playing;
}

TEST_F(TimingMarkersTest, SetIntroStartWithARangeSetsBothEnds)
{
    // The selection 150..220 is a range, so the intro start button yields a SetRange for both
    // intro markers.
    const MarkDecision d = decideMark(Marker::IntroStart, 150.0, 220.0, 150.0, false, 300.0, record);
    ASSERT_TRUE(std::holds_alternative<SetRange>(d));
    const SetRange r = std::get<SetRange>(d);
    // Setting the intro end to 220 passes the existing extro at 200, so the order rules push the
    // extro to 220. That makes three boxes to rewrite.
    const QList<Marker> rewritten = markers.setRange(r.startMarker, r.start, r.endMarker, r.end);
    EXPECT_EQ(record.IntroStart, 150.0f);
    EXPECT_EQ(record.IntroEnd, 220.0f);
    EXPECT_EQ(record.Extro, 220.0f);  // the extro keeps behind the intro end
    EXPECT_EQ(rewritten, (QList<Marker>{Marker::IntroStart, Marker::IntroEnd, Marker::Extro}));
    EXPECT_EQ(markers.text(Marker::IntroEnd), "00:03:40.00");

    // A mark taken while playing runs the same limits.
    markers.setSeconds(Marker::HookEnd, 999.0);
    // 999 is clipped to 300, the End set by the fixture's measured length.
    EXPECT_EQ(record.HookEnd, 300.0f);
}

TEST(MarkDecisionTest, ButtonCaptionsFollowPlaying)
{
    // Only the intro and extro buttons carry a key shortcut. The "&" marks the mnemonic letter in
    // a Qt caption.
    const struct {
        Marker marker;
        const char* playing;
        const char* idle;
    } cases[] = {
        {Marker::IntroStart, "Mark (&/)", "Set (&/)"}, {Marker::IntroEnd, "Mark (&*)", "Set (&*)"},
        {Marker::Extro, "Mark (&-)", "Set (&-)"},      {Marker::HookStart, "Mark", "Set"},
        {Marker::HookEnd, "Mark", "Set"},              {Marker::LoopStart, "Mark", "Set"},
        {Marker::LoopEnd, "Mark", "Set"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(markButtonCaption(c.marker, true), QString::fromLatin1(c.playing));
        EXPECT_EQ(markButtonCaption(c.marker, false), QString::fromLatin1(c.idle));
    }
}

// ---- Saving ----

TEST(MarkerSaveTest, NormalisingClipsEachMarkerIntoItsRange)
{
    // Each row lists Length, Start, End, IntroStart, IntroEnd and Extro. Every value is clipped to
    // 0..Length, End is raised to Start (40 → 60), IntroEnd to IntroStart (5 → 10) and Extro to
    // IntroEnd (2 → 10), and Extro is capped at End (95 → 80). IntroStart is not tied to Start. A
    // negative length keeps -1 but zeroes everything else.
    const struct {
        std::array<float, 6> in;  // Length, Start, End, IntroStart, IntroEnd, Extro
        std::array<float, 6> out;
    } cases[] = {
        {{100, 0, 100, 10, 20, 90}, {100, 0, 100, 10, 20, 90}},    // in order: unchanged
        {{100, -5, 150, -1, 120, 130}, {100, 0, 100, 0, 100, 100}},  // beyond both ends
        {{100, 60, 40, 10, 5, 2}, {100, 60, 60, 10, 10, 10}},        // each at least the one before
        {{100, 0, 80, 10, 20, 95}, {100, 0, 80, 10, 20, 80}},        // the extro within the end
        {{-1, 3, 3, 3, 3, 3}, {-1, 0, 0, 0, 0, 0}},                  // no audio: nothing negative
    };
    for (const auto& c : cases) {
        CartRecord r;
        r.Length = c.in[0];
        r.Start = c.in[1];
        r.End = c.in[2];
        r.IntroStart = c.in[3];
        r.IntroEnd = c.in[4];
        r.Extro = c.in[5];
        normaliseMarkers(r);
        EXPECT_EQ((std::array<float, 6>{r.Length, r.Start, r.End, r.IntroStart, r.IntroEnd, r.Extro}), c.out)
            << c.in[0] << " " << c.in[1] << " " << c.in[2] << " " << c.in[3] << " " << c.in[4] << " " << c.in[5];
    }
}

TEST_F(TimingMarkersTest, LoopStartOfFourAndAHalfSecondsIsTheEarliestSaved)
{
    // 4.5 seconds is the earliest loop start accepted while looping, and 4.49 is refused.
    // Unticking stores 0 and lifts the refusal.
    markers.setText(Marker::LoopStart, "00:00:04.50");
    EXPECT_EQ(loopStartRefusal(record, markers.looping()), "");
    markers.setText(Marker::LoopStart, "00:00:04.49");
    EXPECT_EQ(loopStartRefusal(record, markers.looping()), "You cannot set a LoopStart earlier than 4.5 seconds");
    markers.setLooping(false);
    EXPECT_EQ(loopStartRefusal(record, markers.looping()), "");
}

TEST(MarkerSaveTest, IntroStartAfterIntroEndIsRefused)
{
    CartRecord r;
    r.IntroStart = 20.0f;
    r.IntroEnd = 20.0f;
    // Equal intro markers pass; an intro start even 0.01 past the intro end is refused.
    EXPECT_EQ(introOrderRefusal(r), "");
    r.IntroStart = 20.01f;
    EXPECT_EQ(introOrderRefusal(r), "Your Intro Start cannot be greater than the Intro End");
}

TEST(MarkerSaveTest, LoopPlaysOnlyWithBothEnds)
{
    // Both loop markers must be non-zero before the loop may play.
    CartRecord r;
    r.LoopStart = 5.0f;
    EXPECT_EQ(playLoopRefusal(r), "You must select a section to loop first");
    r.LoopEnd = 9.0f;
    EXPECT_EQ(playLoopRefusal(r), "");
    r.LoopStart = 0.0f;
    EXPECT_EQ(playLoopRefusal(r), "You must select a section to loop first");
}
