#include "editor/AudioEditCommands.h"
#include "editor/EditorSettings.h"
#include "support/TestEnvironment.h"

#include <cmath>
#include <deque>

namespace {

constexpr int kRate = 48000;

AudioVersion tone(double seconds, double level = 0.5)
{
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
    std::deque<std::vector<double>> answers;
    std::vector<double> offered;

    bool Normalise(double& level, bool& bias) override
    {
        offered = {level, double(bias)};
        return take([&](const std::vector<double>& a) { level = a[0], bias = a[1] != 0; });
    }
    bool Amplify(int& level) override
    {
        offered = {double(level)};
        return take([&](const std::vector<double>& a) { level = int(a[0]); });
    }
    bool MixPaste(int& original, int& added) override
    {
        offered = {double(original), double(added)};
        return take([&](const std::vector<double>& a) { original = int(a[0]), added = int(a[1]); });
    }
    bool DeleteSilence(int& threshold, int& attack, int& release) override
    {
        offered = {double(threshold), double(attack), double(release)};
        return take([&](const std::vector<double>& a) { threshold = int(a[0]), attack = int(a[1]), release = int(a[2]); });
    }
    bool Stretch(double& length, bool& pitch, double current) override
    {
        offered = {length, double(pitch), current};
        return take([&](const std::vector<double>& a) { length = a[0], pitch = a[1] != 0; });
    }

private:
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
    qint64 start = 0, end = 0, at = 0;
    QStringList progress;
    bool shown = false;
    int edited = 0;
    std::vector<std::pair<double, double>> lengths;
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
    void audioLengthChanged(double oldSeconds, double newSeconds) override { lengths.emplace_back(oldSeconds, newSeconds); }
    void updateButtons() override { ++buttonUpdates; }
};

class AudioEditCommandsTest : public HavrelTest {
protected:
    void SetUp() override
    {
        HavrelTest::SetUp();
        ASSERT_TRUE(document.openVersion(tone(2)));
    }
    void runAndWait(const QString& key)
    {
        ASSERT_TRUE(commands.run(key));
        document.waitForProcess();
    }

    AudioDocument document;
    RecordingView view;
    ScriptedTransformDialog dialog;
    AudioEditCommands commands{document, view, dialog};
};

TEST_F(AudioEditCommandsTest, PasteWithAnEmptyClipAreaSaysSoAndChangesNothing)
{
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
    const Case cases[] = {
        {"0.0005", false, 0}, {"2001", false, 0}, {"none", false, 0}, {"0.001", true, 48}, {"2000", true, 2000 * kRate},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        const qint64 before = document.frames();
        const int editedBefore = view.edited;
        prompts.answerInput(c.typed);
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
    EXPECT_DOUBLE_EQ(EditorSettings::readDecimal("EditorInsertSilence", 1.5, 0.001, 2000), 2000);
    EXPECT_EQ(view.progress.last(), "Inserting Silence...");
}

TEST_F(AudioEditCommandsTest, StoredParametersAreOfferedWithinTheirRanges)
{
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
    EXPECT_TRUE(view.shown);
    EXPECT_EQ(view.progress.last(), "Amplifying by 150%...");
    EXPECT_EQ(view.edited, 0) << "not before the change is made";
    document.waitForProcess();
    EXPECT_FALSE(view.shown);
    EXPECT_EQ(view.edited, 1);
    EXPECT_EQ(EditorSettings::readNumber("EditorAmplifyPercentage", 100, 1, 2000), 150);
    EXPECT_NEAR(document.current().peak(0, 0, document.frames()).max, 0.75, 1e-4);

    // A stretch cancelled while it runs leaves the audio exactly as it was, not edited.
    const AudioVersion before = document.current();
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

}  // namespace
