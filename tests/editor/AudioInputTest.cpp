/*
 * Checks that the null audio input delivers its test signal continuously into a RecordedTake, and
 * that a failed start on a real device leaves the document untouched. RecordedTake is attached
 * before each start, so it collects every delivery until stop; the take is then checked frame by
 * frame against NullAudioInput::signalAt. The second test runs AudioEditCommands with minimal
 * dialog and view implementations and checks the prompt it shows when recording cannot start.
 */
#include "editor/AudioEditCommands.h"
#include "components/audio/AudioInput.h"
#include "editor/RecordedTake.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMimeData>

#include <cmath>
#include <functional>

namespace {

// Processes events in 5 ms slices until done or timed out, then tests done() once more, so a
// condition met just at expiry still counts.
bool pumpUntil(const std::function<bool()>& done, int timeoutMs)
{
    QDeadlineTimer until(timeoutMs);
    while (!done() && !until.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

// Whether every frame of a take is the null input's signal at its own frame number: no
// frame lost, none repeated, the phase unbroken from one delivery to the next.
::testing::AssertionResult isUnbrokenSignal(const AudioVersion& take, qint64 from = 0, qint64 frames = -1)
{
    // A negative count means up to the end of the take.
    if (frames < 0)
        frames = take.frames() - from;
    const std::vector<float> samples = take.read(from, from + frames);
    for (qint64 f = 0; f < frames; ++f)
        for (int c = 0; c < take.channels(); ++c) {
            // Compares frame f of the read span with signalAt(f), the same value in every channel;
            // a lost or repeated frame shifts the phase and fails the 1e-6 check.
            const float expected = NullAudioInput::signalAt(f, take.sampleRate());
            if (std::abs(samples[size_t(f * take.channels() + c)] - expected) > 1e-6f)
                return ::testing::AssertionFailure() << "frame " << f << " channel " << c << " is "
                                                     << samples[size_t(f * take.channels() + c)] << ", not " << expected;
        }
    return ::testing::AssertionSuccess();
}

class AudioInputTest : public HavrelTest {};

TEST_F(AudioInputTest, TheNullInputDeliversTheSignalInRealTimeWithoutAGap)
{
    NullAudioInput input;
    RecordedTake recorded;
    recorded.attach(input);
    // A rate of 0 is refused and leaves error text.
    EXPECT_FALSE(input.start(0, 2));
    EXPECT_FALSE(input.errorText().isEmpty());
    ASSERT_TRUE(input.start(44100, 2));
    EXPECT_TRUE(input.isRecording());
    ASSERT_TRUE(pumpUntil([&] { return input.framesRecorded() >= 2 * 44100; }, 20000));
    input.stop();
    EXPECT_FALSE(input.isRecording());
    const AudioVersion take = recorded.take();
    EXPECT_EQ(take.frames(), input.framesRecorded());
    EXPECT_GE(take.frames(), 2 * 44100);
    EXPECT_EQ(take.channels(), 2);
    EXPECT_TRUE(isUnbrokenSignal(take));
    // 1 kHz at -6 dBFS.
    EXPECT_NEAR(take.peak(0, 0, take.frames()).max, std::pow(10.0, -6.0 / 20), 1e-3);
    const std::vector<float> second = take.read(0, 44100);
    int rises = 0;
    // Counts upward zero crossings in the left channel of the first second: 1000 for 1 kHz, give
    // or take one.
    for (size_t f = 1; f < second.size() / 2; ++f)
        rises += second[2 * (f - 1)] < 0 && second[2 * f] >= 0;
    EXPECT_NEAR(rises, 1000, 1);

    // A new take starts afresh.
    recorded.attach(input);
    ASSERT_TRUE(input.start(8000, 1));
    input.stop();
    EXPECT_LT(recorded.take().frames(), 8000);
    EXPECT_TRUE(isUnbrokenSignal(recorded.take()));
}

TEST_F(AudioInputTest, WithoutASoundCardRecordingGivesTheSoundcardMessageAndChangesNothing)
{
    // With this variable unset, the created input is not the one named "null", and starting it
    // fails here.
    qunsetenv("HAVREL_AUDIO_INPUT");
    const std::unique_ptr<AudioInput> input = createAudioInput();
    ASSERT_NE(input, nullptr);
    EXPECT_NE(input->deviceName(), "null");
    EXPECT_FALSE(input->start(44100, 2)) << "no sound card on this machine";

    AudioDocument document;
    ASSERT_TRUE(document.openVersion(AudioVersion::silence(44100, 2, 44100)));
    class NoTransform : public AudioTransformDialog {
        bool Normalise(NormaliseChoice&) override { return false; }
        bool Amplify(int&) override { return false; }
        bool MixPaste(int&, int&) override { return false; }
        bool DeleteSilence(int&, int&, int&) override { return false; }
        bool Stretch(double&, bool&, double) override { return false; }
    } dialog;
    class View : public AudioEditView {
    public:
        int edited = 0;
        qint64 selectionStart() const override { return 0; }
        qint64 selectionEnd() const override { return 0; }
        qint64 cursor() const override { return 0; }
        void showProgress(const QString&) override {}
        void hideProgress() override {}
        void setAudioEdited() override { ++edited; }
        void setAudioUnedited() override {}
        void audioLengthChanged(double, double, const ChangedSpans&) override {}
        void updateButtons() override {}
        std::optional<int> pickCart(const QString&) override { return std::nullopt; }
        const QMimeData* clipboard() const override { return nullptr; }
        void setClipboard(std::unique_ptr<QMimeData>) override {}
    } view;
    AudioEditCommands commands(document, view, dialog);
    prompts.answer(PromptAnswer::Ok);
    // The failed start shows an exclamation prompt and adds no edit or history entry.
    EXPECT_FALSE(commands.startRecording(*input, 44100, 2));
    EXPECT_EQ(prompts.texts(), QStringList({"VelvetEdit could not start recording because of a problem with your soundcard\n"
                                            "or with the configuration of the VelvetEdit software"}));
    EXPECT_EQ(prompts.records().back().icon, PromptIcon::Exclamation);
    EXPECT_EQ(view.edited, 0);
    EXPECT_FALSE(commands.isRecording());
    EXPECT_EQ(document.historySize(), 1u);
}

}  // namespace
