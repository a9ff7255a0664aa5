/*
 * Runs AudioEditCommands against a real AudioDocument and checks the audio, the undo history and
 * what the window side was told after each command. A test first sets the selection and cursor on
 * RecordingView, then queues answers for ScriptedTransformDialog and the prompts. It runs a
 * command by its key and waits for the document's process to finish before checking. Answers must
 * be queued before the command runs, because a page or picker with nothing queued behaves as
 * Cancel. Every test starts from the two-second tone that SetUp opens, so a history size of 1
 * means no edit was recorded.
 */
#include "editor/AudioEditCommands.h"
#include "components/audio/AudioInput.h"
#include "editor/ClipboardAudio.h"
#include "editor/EditorSettings.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

#include <cmath>
#include <deque>

namespace {

// Rate of every tone the fixture builds; frame counts in the cases are fractions of it, e.g. kRate
// / 4 is a quarter second, or 12000 frames.
constexpr int kRate = 48000;

// Builds a stereo 440 Hz sine at kRate with the same sample in both channels, so each channel
// peaks near level; the checks against 0.4 rely on the 0.5 default.
AudioVersion tone(double seconds, double level = 0.5)
{
    // Truncates to whole frames: 2 seconds gives 96000 frames and a buffer of 192000 interleaved
    // samples.
    const qint64 frames = qint64(seconds * kRate);
    std::vector<float> s(size_t(frames * 2));
    for (qint64 f = 0; f < frames; ++f)
        s[size_t(2 * f)] = s[size_t(2 * f + 1)] = float(level * std::sin(2 * M_PI * 440 * double(f) / kRate));
    return AudioVersion::fromInterleaved(kRate, 2, s.data(), frames);
}

// The transform dialog as a user answers it: each page records what it was offered and
// answers with the values queued (or Cancel when none are).
class ScriptedTransformDialog : public AudioTransformDialog {
public:
    // Consumed front first, one answer per page shown; each page's lambda reads the vector by
    // position.
    std::deque<std::vector<double>> answers;
    // Overwritten by every page with what it was given before it answers, so defaults and clamped
    // stored settings can be checked even on a cancelled page.
    std::vector<double> offered;

    // Answers {peak percent, bias} or {peak percent, bias, by loudness, target, ceiling}.
    bool Normalise(NormaliseChoice& choice) override
    {
        // Records all five fields whatever the answer; bools become 0 or 1 so the vector compares
        // directly with EXPECT_EQ.
        offered = {choice.peakPercent, double(choice.removeDcBias), double(choice.byLoudness), choice.targetLufs,
                   choice.ceilingDbtp};
        return take([&](const std::vector<double>& a) {
            choice.peakPercent = a[0];
            choice.removeDcBias = a[1] != 0;
            // A two-value answer leaves the loudness fields as offered, so only a five-value
            // answer can switch to loudness normalising.
            if (a.size() == 5) {
                choice.byLoudness = a[2] != 0;
                choice.targetLufs = a[3];
                choice.ceilingDbtp = a[4];
            }
        });
    }
    bool Amplify(int& level) override
    {
        offered = {double(level)};
        return take([&](const std::vector<double>& a) { level = int(a[0]); });
    }
    bool MixPaste(int& original, int& added) override
    {
        offered = {double(original), double(added)};
        // The comma operator runs both assignments in one expression statement.
        return take([&](const std::vector<double>& a) { original = int(a[0]), added = int(a[1]); });
    }
    bool DeleteSilence(int& threshold, int& attack, int& release) override
    {
        offered = {double(threshold), double(attack), double(release)};
        return take([&](const std::vector<double>& a) { threshold = int(a[0]), attack = int(a[1]), release = int(a[2]); });
    }
    bool Stretch(double& length, bool& pitch, double current) override
    {
        // The current length is recorded third, so a test can see e.g. 0.5 for a half-second
        // selection.
        offered = {length, double(pitch), current};
        return take([&](const std::vector<double>& a) { length = a[0], pitch = a[1] != 0; });
    }

private:
    // With nothing queued it returns false and leaves the arguments as offered; otherwise it
    // applies the front answer and pops it so the next page gets the next one.
    bool take(const std::function<void(const std::vector<double>&)>& apply)
    {
        if (answers.empty())
            return false;
        apply(answers.front());
        answers.pop_front();
        return true;
    }
};

// The window's side, recording what the commands asked of it.
class RecordingView : public AudioEditView {
public:
    // Selection and cursor in frames, handed back to the commands; tests set them before each run.
    qint64 start = 0, end = 0, at = 0;
    // Every progress text in the order shown; last() is the most recent.
    QStringList progress;
    // True from showProgress until hideProgress, which shows whether an edit is still running.
    bool shown = false;
    // Counts of notifications; tests compare counts before and after a run.
    int edited = 0;
    int unedited = 0;
    // Old and new lengths in seconds for each audioLengthChanged call, at the same index as its
    // spans in moves.
    std::vector<std::pair<double, double>> lengths;
    std::vector<ChangedSpans> moves;
    int buttonUpdates = 0;

    qint64 selectionStart() const override { return start; }
    qint64 selectionEnd() const override { return end; }
    qint64 cursor() const override { return at; }
    void showProgress(const QString& text) override
    {
        progress << text;
        shown = true;
    }
    void hideProgress() override { shown = false; }
    void setAudioEdited() override { ++edited; }
    void setAudioUnedited() override { ++unedited; }
    void audioLengthChanged(double oldSeconds, double newSeconds, const ChangedSpans& moved) override
    {
        lengths.emplace_back(oldSeconds, newSeconds);
        moves.push_back(moved);
    }
    void updateButtons() override { ++buttonUpdates; }
    // The carts the user picks, in order (none left: the picker is cancelled).
    std::deque<int> picks;
    QStringList questions;
    // Records every question, then returns the next queued cart or nullopt once the queue is
    // empty.
    std::optional<int> pickCart(const QString& question) override
    {
        questions << question;
        if (picks.empty())
            return std::nullopt;
        const int cart = picks.front();
        picks.pop_front();
        return cart;
    }
    std::unique_ptr<QMimeData> clipboardContents;
    // Null until setClipboard is called, so the commands see an empty system clipboard by default.
    const QMimeData* clipboard() const override { return clipboardContents.get(); }
    void setClipboard(std::unique_ptr<QMimeData> contents) override { clipboardContents = std::move(contents); }
};

class AudioEditCommandsTest : public HavrelTest {
protected:
    void SetUp() override
    {
        HavrelTest::SetUp();
        // A failed open stops the fixture before any test body runs.
        ASSERT_TRUE(document.openVersion(tone(2)));
    }
    // ASSERT here returns only from this helper; waiting afterwards means the checks that follow
    // see the finished audio.
    void runAndWait(const QString& key)
    {
        ASSERT_TRUE(commands.run(key));
        document.waitForProcess();
    }

    AudioDocument document;
    RecordingView view;
    ScriptedTransformDialog dialog;
    // Declared after document, view and dialog, so those members are built before it takes
    // references to them.
    AudioEditCommands commands{document, view, dialog};
};

TEST_F(AudioEditCommandsTest, PasteWithAnEmptyClipAreaSaysSoAndChangesNothing)
{
    // Each key gets its own Ok answer, and prompts are cleared after it, so the size check counts
    // only that run's prompt.
    for (const QString key : {"paste", "pastemix"}) {
        prompts.answer(PromptAnswer::Ok);
        runAndWait(key);
        ASSERT_EQ(prompts.records().size(), 1);
        EXPECT_EQ(prompts.records().back().text, "There is nothing on the Clipboard to Paste!");
        EXPECT_EQ(prompts.records().back().icon, PromptIcon::Exclamation);
        prompts.clear();
    }
    EXPECT_EQ(view.edited, 0);
    EXPECT_EQ(document.historySize(), 1u);
}

TEST_F(AudioEditCommandsTest, InsertSilenceTakesDurationsWithinItsRange)
{
    struct Case {
        QString typed;
        bool accepted;
        qint64 addedFrames;
    };
    // The range is 0.001 to 2000 seconds; 0.001 s at 48000 Hz adds 48 frames and 2000 s adds
    // 96,000,000, while unparsable, nan and inf input is refused like out-of-range input.
    const Case cases[] = {
        {"0.0005", false, 0}, {"2001", false, 0}, {"none", false, 0}, {"nan", false, 0},
        {"inf", false, 0},    {"0.001", true, 48}, {"2000", true, 2000 * kRate},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        const qint64 before = document.frames();
        const int editedBefore = view.edited;
        prompts.answerInput(c.typed);
        // A refused duration brings up an error prompt that needs its own Ok, queued after the
        // typed input.
        if (!c.accepted)
            prompts.answer(PromptAnswer::Ok);
        runAndWait("silence");
        EXPECT_EQ(prompts.records().front().title, "Insert Silence");
        EXPECT_EQ(prompts.records().front().text, "What duration of silence (in seconds) do you want to insert?");
        if (!c.accepted)
            EXPECT_EQ(prompts.records().back().text, "You must enter a duration from 0.001 to 2000");
        EXPECT_EQ(document.frames() - before, c.addedFrames);
        EXPECT_EQ(view.edited - editedBefore, c.accepted ? 1 : 0);
        prompts.clear();
    }
    // The last accepted duration, 2000, is what gets stored.
    EXPECT_DOUBLE_EQ(EditorSettings::readDecimal("EditorInsertSilence", 1.5, 0.001, 2000), 2000);
    EXPECT_EQ(view.progress.last(), "Inserting Silence...");
}

TEST_F(AudioEditCommandsTest, InsertSilenceGoesInAtTheCursorAndReplacesARangeSelected)
{
    struct Case {
        const char* what;
        qint64 start, end, cursor;
        qint64 silenceFrom;    // where the silence lies after the edit
        qint64 removedFrames;  // of the audio that was there
    };
    // First case: empty selection at 0 with the cursor at 48000, so the silence goes at the
    // cursor. Second: 24000 to 36000 is replaced, giving 96000 + 24000 − 12000 = 108000 frames.
    const Case cases[] = {
        {"no range: at the cursor, not where an empty selection sits", 0, 0, kRate, kRate, 0},
        {"a range: the silence takes its place", kRate / 2, kRate / 2 + kRate / 4, kRate + 100, kRate / 2, kRate / 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Reopened for each case so both start from the same two-second tone.
        ASSERT_TRUE(document.openVersion(tone(2)));
        view.start = c.start;
        view.end = c.end;
        view.at = c.cursor;
        prompts.answerInput("0.5");
        runAndWait("silence");
        prompts.clear();
        const AudioVersion after = document.current();
        ASSERT_EQ(after.frames(), 2 * kRate + kRate / 2 - c.removedFrames);
        const PeakPair silent = after.peak(0, c.silenceFrom, c.silenceFrom + kRate / 2);
        EXPECT_EQ(silent.max, 0.0f);
        // A tenth of a second on each side of the silence must still carry the tone, whose peak is
        // 0.5.
        EXPECT_GT(after.peak(0, c.silenceFrom - kRate / 10, c.silenceFrom).max, 0.4f) << "the audio before is kept";
        EXPECT_GT(after.peak(0, c.silenceFrom + kRate / 2, c.silenceFrom + kRate / 2 + kRate / 10).max, 0.4f);
        ASSERT_FALSE(view.moves.empty());
        ASSERT_EQ(view.moves.back().size(), 1u);
        EXPECT_EQ(view.moves.back()[0].from, c.silenceFrom);
        // One moved span starts where the silence starts; its end moves by the net change, 24000
        // frames with no range and 12000 with one.
        EXPECT_EQ(view.moves.back()[0].newTo - view.moves.back()[0].to, kRate / 2 - c.removedFrames);
    }
}

TEST_F(AudioEditCommandsTest, UndoingBackToTheAudioAsOpenedLeavesItUnedited)
{
    // Deleting 24000 to 48000 reports one span whose end moves from 48000 to 24000.
    view.start = kRate / 2;
    view.end = kRate;
    runAndWait("delete");
    EXPECT_EQ(view.edited, 1);
    ASSERT_FALSE(view.moves.empty());
    EXPECT_EQ(view.moves.back().size(), 1u);
    EXPECT_EQ(view.moves.back()[0].to, kRate);
    EXPECT_EQ(view.moves.back()[0].newTo, kRate / 2);

    // Undo reports the reverse move, and reaching the audio as opened counts as unedited, not
    // edited.
    commands.undo();
    EXPECT_EQ(view.unedited, 1) << "back at the audio as opened";
    EXPECT_EQ(view.edited, 1);
    ASSERT_EQ(view.moves.back().size(), 1u);
    EXPECT_EQ(view.moves.back()[0].to, kRate / 2) << "undo moves the markers back";
    EXPECT_EQ(view.moves.back()[0].newTo, kRate);

    commands.redo();
    EXPECT_EQ(view.edited, 2);
    // Saved there: undoing past the saved audio is an edit again.
    document.markSaved(document.current());
    commands.undo();
    EXPECT_EQ(view.edited, 3);
    EXPECT_EQ(view.unedited, 1);
}

TEST_F(AudioEditCommandsTest, StoredParametersAreOfferedWithinTheirRanges)
{
    // 5000 is above the range, so 2000, the upper bound, is offered; nothing is queued, so the
    // page cancels.
    ASSERT_TRUE(EditorSettings::writeNumber("EditorAmplifyPercentage", 5000));
    runAndWait("amplify");  // cancelled
    EXPECT_EQ(dialog.offered, std::vector<double>({2000}));
    EXPECT_EQ(view.edited, 0);
    EXPECT_TRUE(view.progress.isEmpty()) << "nothing runs after Cancel";

    // The stretch length never stored is offered as the current length, not 0.1 s.
    view.start = 0;
    view.end = kRate / 2;
    runAndWait("timestretch");
    EXPECT_DOUBLE_EQ(dialog.offered[0], 0.5);
    EXPECT_DOUBLE_EQ(dialog.offered[2], 0.5);
}

TEST_F(AudioEditCommandsTest, AnEditMarksTheAudioEditedOnlyOnceItTookEffect)
{
    dialog.answers.push_back({150});
    ASSERT_TRUE(commands.run("amplify"));
    // run returns while the process still runs: progress is shown but nothing is marked edited
    // until waitForProcess.
    EXPECT_TRUE(view.shown);
    EXPECT_EQ(view.progress.last(), "Amplifying by 150%...");
    EXPECT_EQ(view.edited, 0) << "not before the change is made";
    document.waitForProcess();
    EXPECT_FALSE(view.shown);
    EXPECT_EQ(view.edited, 1);
    EXPECT_EQ(EditorSettings::readNumber("EditorAmplifyPercentage", 100, 1, 2000), 150);
    // The 0.5 peak times 150% gives 0.75.
    EXPECT_NEAR(document.current().peak(0, 0, document.frames()).max, 0.75, 1e-4);

    // A stretch cancelled while it runs leaves the audio exactly as it was, not edited.
    const AudioVersion before = document.current();
    // Length 6.0 with the pitch flag set; cancelling before the wait must restore the audio.
    dialog.answers.push_back({6.0, 1});
    ASSERT_TRUE(commands.run("timestretch"));
    EXPECT_EQ(view.progress.last(), "Time Stretching...");
    commands.cancel();
    document.waitForProcess();
    EXPECT_TRUE(document.current().isSameAs(before));
    EXPECT_EQ(view.edited, 1);
    EXPECT_FALSE(view.shown);

    // Normalising silence has nothing to change.
    ASSERT_TRUE(document.openVersion(AudioVersion::silence(kRate, 2, kRate)));
    dialog.answers.push_back({100, 0});
    runAndWait("normalise");
    EXPECT_EQ(view.edited, 1);
    EXPECT_EQ(document.historySize(), 1u);
}

TEST_F(AudioEditCommandsTest, CutPasteUndoAndRedoReportTheLengthForTheMarkers)
{
    // Cutting the second from 48000 to 96000 reports the length going from 2.0 to 1.0 seconds.
    view.start = kRate;
    view.end = 2 * kRate;  // the last second
    runAndWait("cut");
    EXPECT_EQ(view.progress.last(), "Cutting...");
    ASSERT_TRUE(commands.hasClip());
    EXPECT_EQ(document.frames(), kRate);
    ASSERT_FALSE(view.lengths.empty());
    EXPECT_EQ(view.lengths.back(), std::make_pair(2.0, 1.0));

    view.start = view.end = 0;
    runAndWait("paste");
    EXPECT_EQ(document.frames(), 2 * kRate);
    // Undo and redo run through their command keys here; undoing the paste reports 2.0 to 1.0
    // again, and redo reports 1.0 to 2.0.
    ASSERT_TRUE(commands.run("undo"));
    EXPECT_EQ(view.lengths.back(), std::make_pair(2.0, 1.0));
    ASSERT_TRUE(commands.run("redo"));
    EXPECT_EQ(view.lengths.back(), std::make_pair(1.0, 2.0));

    // Left only: the cut leaves silence in the left channel and moves nothing.
    ASSERT_TRUE(commands.run("leftchannel"));
    view.start = 0;
    view.end = kRate / 2;
    runAndWait("delete");
    EXPECT_EQ(document.frames(), 2 * kRate);
    EXPECT_EQ(document.current().peak(0, 0, kRate / 2).max, 0.0f);
    EXPECT_GT(document.current().peak(1, 0, kRate / 2).max, 0.4f);
}

TEST_F(AudioEditCommandsTest, ACancelledCutLeavesTheClipAreaAsItWas)
{
    view.start = 0;
    view.end = kRate / 4;
    // A quarter second, 12000 frames, goes into the clip area.
    runAndWait("copy");
    const AudioVersion copied = commands.clip();
    ASSERT_EQ(copied.frames(), kRate / 4);

    const AudioVersion before = document.current();
    view.start = kRate;
    view.end = 2 * kRate;
    // Cancelled before the process finishes: the audio and the clip area must both be as they
    // were.
    ASSERT_TRUE(commands.run("cut"));
    commands.cancel();
    document.waitForProcess();
    EXPECT_TRUE(document.current().isSameAs(before));
    EXPECT_TRUE(commands.clip().isSameAs(copied)) << "the clip area keeps what was copied";

    // A cut that goes through fills it.
    runAndWait("cut");
    EXPECT_EQ(commands.clip().frames(), kRate);
}

TEST_F(AudioEditCommandsTest, InsertFileTakesAnAudioFileAtTheCursorAndRefusesOthers)
{
    // A mono file at another rate: converted on the way in.
    const QString wav = path("half-second.wav");
    const AudioVersion mono = AudioVersion::fromInterleaved(
        22050, 1, std::vector<float>(11025, 0.25f).data(), 11025);
    ASSERT_TRUE(AudioDocument::writeWav(mono, wav, nullptr));
    // Text repeated 40 times under a .wav name, so the extension alone does not make it audio.
    const QString text = writeFile(path("notes.wav"), QByteArray("these are words, not audio").repeated(40));
    const QString missing = path("gone.wav");

    struct Case {
        QString file;
        QString message;  // empty: inserted
    };
    const Case cases[] = {
        {missing, "The file you chose (" + missing + ") cannot be found"},
        {text, "The file you chose (" + text + ") is not an audio file that VelvetEdit can read"},
        {wav, {}},
    };
    // The cursor stays at one second for every case.
    view.at = kRate;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        const qint64 before = document.frames();
        prompts.answerFiles({c.file});
        if (!c.message.isEmpty())
            prompts.answer(PromptAnswer::Ok);
        runAndWait("insertfile");
        EXPECT_EQ(prompts.records().front().text, "Select the file that you want to insert into this audio:");
        if (!c.message.isEmpty()) {
            EXPECT_EQ(prompts.records().back().text, c.message);
            EXPECT_EQ(document.frames(), before);
        } else {
            EXPECT_EQ(view.progress.last(), "Insert File..");
            EXPECT_EQ(document.frames(), before + kRate / 2);
            // In at the cursor, in both channels, the level kept.
            EXPECT_NEAR(document.current().peak(0, kRate + 100, kRate + kRate / 2 - 100).max, 0.25, 1e-3);
            EXPECT_NEAR(document.current().peak(1, kRate + 100, kRate + kRate / 2 - 100).min, 0.25, 1e-3);
        }
        prompts.clear();
    }
    // Only the WAV case edits: one edited notification and one history entry.
    EXPECT_EQ(view.edited, 1);
    EXPECT_EQ(document.historySize(), 2u) << "one entry of the history";

    // Mixed in: the mix levels are asked, the length stays.
    const qint64 before = document.frames();
    // Answers 100% for the original and 200% for the added audio; the page offers 50 and 50, and
    // the added level is stored.
    dialog.answers.push_back({100, 200});
    prompts.answerFiles({wav});
    view.at = 0;
    runAndWait("mixinsertfile");
    EXPECT_EQ(dialog.offered, std::vector<double>({50, 50}));
    EXPECT_EQ(document.frames(), before);
    EXPECT_EQ(EditorSettings::readNumber("EditorMixPasteNewAudioPercentage", 50, 1, 300), 200);
}

TEST_F(AudioEditCommandsTest, NormaliseOffersTheLoudnessTargetBesideThePeakLevel)
{
    // Never chosen: the peak level, with -23 LUFS and a -1 dBTP ceiling ready.
    runAndWait("normalise");  // cancelled
    // Nothing stored: peak 100, no bias removal, loudness off, a -23 target and a -1 ceiling.
    EXPECT_EQ(dialog.offered, std::vector<double>({100, 0, 0, -23, -1}));

    // Chosen: the loudness of the audio brought to the target, the choice kept for next time.
    dialog.answers.push_back({100, 0, 1, -30, -1});
    runAndWait("normalise");
    EXPECT_EQ(view.progress.last(), "Normalising to -30 LUFS...");
    EXPECT_EQ(view.edited, 1);
    // A steady 440 Hz sine at 0.5 in both channels measures about -6.7 LUFS (-6.02 dB of power
    // and the meter's -0.691; K-weighting leaves 440 Hz as it is).
    const double peak = document.current().peak(0, 0, document.frames()).max;
    // Worked: the gain needed is -30 − (-6.71) = -23.29 dB, so the new peak over 0.5 in dB must be
    // within 0.15 of that.
    EXPECT_NEAR(20 * std::log10(peak / 0.5), -30 - (-6.71), 0.15);
    runAndWait("normalise");  // cancelled
    EXPECT_EQ(dialog.offered, std::vector<double>({100, 0, 1, -30, -1}));

    // Stored values out of range are offered within it.
    ASSERT_TRUE(EditorSettings::writeDecimal("EditorNormaliseLoudness", -200));
    ASSERT_TRUE(EditorSettings::writeDecimal("EditorNormaliseTruePeak", 6));
    runAndWait("normalise");
    EXPECT_EQ(dialog.offered, std::vector<double>({100, 0, 1, -70, 0}));
}

TEST_F(AudioEditCommandsTest, TheSystemClipboardCarriesWavAudioAndFilesCopiedElsewhere)
{
    // With no clipboard data at all, the no-audio message is shown.
    prompts.answer(PromptAnswer::Ok);
    runAndWait("pastefromclipboard");
    EXPECT_EQ(prompts.texts(), QStringList({"There is no audio on the Clipboard to Paste!"}));

    // A short selection goes as the bytes of a WAV file.
    view.start = 0;
    view.end = kRate / 2;
    runAndWait("copytoclipboard");
    EXPECT_EQ(view.progress.last(), "Copy to Clip..");
    ASSERT_NE(view.clipboardContents, nullptr);
    ASSERT_TRUE(view.clipboardContents->hasFormat("audio/wav"));
    EXPECT_TRUE(view.clipboardContents->data("audio/wav").startsWith("RIFF"));
    // At least 4 bytes for each of the 24000 frames, 96000 bytes.
    EXPECT_GE(view.clipboardContents->data("audio/wav").size(), qsizetype(kRate / 2 * 4));
    EXPECT_EQ(view.edited, 0) << "copying is no edit";

    // Pasted in place of the selection: the last second becomes the half second copied.
    view.start = kRate;
    view.end = 2 * kRate;
    runAndWait("pastefromclipboard");
    EXPECT_EQ(view.progress.last(), "Pasting..");
    ASSERT_EQ(document.frames(), kRate + kRate / 2);
    const std::vector<float> head = document.current().read(0, 100), pasted = document.current().read(kRate, kRate + 100);
    for (size_t i = 0; i < head.size(); ++i)
        ASSERT_NEAR(pasted[i], head[i], 1.0 / 32768) << i;

    // A long clip goes as the address of a WAV file.
    QString error;
    // With 1000 as the third argument, this one-second clip comes back as a single file URL and no
    // audio/wav data.
    const std::unique_ptr<QMimeData> large = ClipboardAudio::contentsFor(tone(1), error, 1000);
    ASSERT_NE(large, nullptr) << error.toStdString();
    EXPECT_FALSE(large->hasFormat("audio/wav"));
    ASSERT_EQ(large->urls().size(), 1);
    const QString largeFile = large->urls().first().toLocalFile();
    // At least 4 bytes for each of the 48000 frames.
    EXPECT_GE(QFileInfo(largeFile).size(), qint64(kRate) * 4);

    // A file copied in a file manager is pasted; a file that is not audio is refused.
    const QString notAudio = writeFile(path("letter.wav"), QByteArray("dear listener, ").repeated(100));
    struct Case {
        QString file;
        QString message;
        qint64 added;
    };
    const Case cases[] = {
        {notAudio, "The file you chose (" + notAudio + ") is not an audio file that VelvetEdit can read", 0},
        {largeFile, {}, kRate},
    };
    // Pasted at frame 0; the not-audio file gives its message and adds nothing, while the long
    // clip's file adds 48000 frames.
    view.start = view.end = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        prompts.clear();
        auto files = std::make_unique<QMimeData>();
        files->setUrls({QUrl::fromLocalFile(c.file)});
        view.setClipboard(std::move(files));
        if (!c.message.isEmpty())
            prompts.answer(PromptAnswer::Ok);
        const qint64 before = document.frames();
        runAndWait("pastefromclipboard");
        EXPECT_EQ(prompts.texts(), c.message.isEmpty() ? QStringList() : QStringList({c.message}));
        EXPECT_EQ(document.frames() - before, c.added);
    }
    // Pasting from a file leaves the file in place.
    EXPECT_TRUE(QFile::exists(largeFile)) << "a file on the clipboard is the other program's";
}

TEST_F(AudioEditCommandsTest, ATakeGoesInAtTheCursorAsOneEditAndEditsWaitForIt)
{
    NullAudioInput input;
    // The take is inserted at frame 24000.
    view.at = kRate / 2;
    // Recorded in its own format (mono, 44.1 kHz), converted on the way in.
    ASSERT_TRUE(commands.startRecording(input, 44100, 1));
    EXPECT_TRUE(commands.isRecording());
    EXPECT_EQ(view.edited, 1) << "recording started";
    view.start = 0;
    view.end = kRate;
    // run still returns true, but the delete changes nothing while the take is being recorded.
    ASSERT_TRUE(commands.run("delete"));
    EXPECT_EQ(document.frames(), 2 * kRate) << "no edit while the take is recorded";

    QDeadlineTimer until(20000);
    // Events are pumped until at least a second, 44100 frames, is recorded or 20 s pass.
    while (input.framesRecorded() < 44100 && !until.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    commands.stopRecording();
    EXPECT_FALSE(commands.isRecording());
    document.waitForProcess();
    const qint64 added = document.frames() - 2 * kRate;
    // The added length is the recorded count scaled by 48000/44100, within 2 frames; e.g. 44100
    // recorded gives 48000.
    EXPECT_NEAR(double(added), double(input.framesRecorded()) * kRate / 44100, 2.0);
    EXPECT_GE(added, kRate - 2);
    EXPECT_EQ(document.historySize(), 2u);
    // Before the cursor and after the take the audio is as it was; the take is in both channels.
    const AudioVersion before = tone(2);
    EXPECT_EQ(document.current().read(0, kRate / 2), before.read(0, kRate / 2));
    // After the take, the tone continues from frame 24000 of the original.
    EXPECT_EQ(document.current().read(kRate / 2 + added, document.frames()), before.read(kRate / 2, 2 * kRate));
    // 0.501 is -6 dBFS (10^(-6/20)), the null input's level, here read from the right channel.
    EXPECT_NEAR(document.current().peak(1, kRate / 2 + 100, kRate / 2 + added - 100).max, 0.501, 0.01);
    // A single undo removes the whole take, matching the one history entry added.
    ASSERT_TRUE(commands.run("undo"));
    EXPECT_EQ(document.frames(), 2 * kRate);
}

}  // namespace
