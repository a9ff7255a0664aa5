/*
 * Drives the waveform control on its own, with no window around it. Each test loads a generated
 * stereo sine as the whole document. It then checks the selection, zoom and scrolling arithmetic,
 * the playback states, named regions and file opening, using the control's public calls, synthetic
 * mouse events and signal spies. The fixture fixes the control at 1000 by 200 pixels so that
 * frames per pixel come out as round numbers, and it points audio output at the null device before
 * the control exists. Playback tests wait on the real event loop, so their checks leave room for
 * timing.
 */
#include "editor/AudioDocument.h"
#include "components/audio/AudioOutput.h"
#include "editor/ui/ctlEditor.h"
#include "support/TestEnvironment.h"

#include <QImage>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

namespace {

// A control of a known size over generated audio, playing through the null device.
class ctlEditorTest : public HavrelTest {
protected:
    // Runs after both members are built, so the device has already been chosen here; the check
    // fails early if a real sound card was picked up.
    void SetUp() override
    {
        HavrelTest::SetUp();
        // A width of 1000 makes frames per pixel the audio length divided by 1000: for example,
        // 80,000 frames give 80.
        editor.resize(1000, 200);
        EXPECT_EQ(editor.audioOutput()->deviceName(), "null");
    }

    // 'seconds' of a stereo sine at 'rate', as the whole document.
    void load(double seconds, int rate = 8000)
    {
        // The conversion truncates toward zero; 10 s at 8000 Hz gives exactly 80,000 frames.
        const qint64 frames = qint64(seconds * rate);
        // Interleaved stereo: two floats a frame, left then right.
        std::vector<float> s(size_t(frames * 2));
        // Both channels carry the same sine of amplitude 0.8, advancing 0.05 radians a frame, so
        // the waveform is never flat and shows up when drawn.
        for (qint64 f = 0; f < frames; ++f)
            s[size_t(2 * f)] = s[size_t(2 * f + 1)] = float(0.8 * std::sin(f * 0.05));
        // Opening a version held in memory replaces whatever the document held, so each call sets
        // a fresh length.
        ASSERT_TRUE(editor.document()->openVersion(AudioVersion::fromInterleaved(rate, 2, s.data(), frames)));
    }

    // Tests never touch a sound card: the control makes its output from this at construction.
    struct NullOutput {
        // Declared before editor: members are built in declaration order, so the variable is set
        // before the control's constructor reads it. Moved below editor, it would be set too late.
        NullOutput() { qputenv("HAVREL_AUDIO_OUTPUT", "null"); }
    } nullOutput;
    ctlEditor editor;
};

TEST_F(ctlEditorTest, SelectionBySettingAndByDragging)
{
    load(10);  // 80,000 frames over 1000 pixels: 80 frames a pixel
    ASSERT_DOUBLE_EQ(editor.framesPerPixel(), 80.0);
    QSignalSpy changed(&editor, &ctlEditor::selectionChanged);

    // Ends given in reverse are put in order, 1000 to 5000.
    editor.setSelection(5000, 1000);
    EXPECT_EQ(editor.selectionStart(), 1000);
    EXPECT_EQ(editor.selectionEnd(), 5000);
    // Out-of-range ends are clamped to the audio: -5 becomes 0, and 1,000,000 becomes the
    // 80,000-frame length.
    editor.setSelection(-5, 1000000);
    EXPECT_EQ(editor.selectionStart(), 0);
    EXPECT_EQ(editor.selectionEnd(), 80000);
    // One selectionChanged for each setSelection call; the spy is read before the mouse steps
    // below.
    EXPECT_EQ(changed.count(), 2);

    // Press at x 100, drag to 300: frames 8,000 .. 24,000; a drag leftwards orders them.
    QTest::mousePress(&editor, Qt::LeftButton, {}, QPoint(100, 50));
    // x 100 times 80 frames a pixel gives frame 8,000, where the press puts both ends and the play
    // position.
    EXPECT_EQ(editor.selectionStart(), 8000);
    EXPECT_EQ(editor.selectionEnd(), 8000) << "a click is a cursor";
    EXPECT_EQ(editor.position(), 8000);
    // Built by hand so that the move reports the left button as held, as a real drag would.
    QMouseEvent move(QEvent::MouseMove, QPointF(300, 60), QPointF(300, 60), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&editor, &move);
    // x 300 times 80 gives 24,000, while the anchor at 8,000 stays the start.
    EXPECT_EQ(editor.selectionEnd(), 24000);
    // Released at x 50, frame 4,000, left of the anchor: the ends swap, so 4,000 becomes the start
    // and the anchor 8,000 becomes the end.
    QTest::mouseRelease(&editor, Qt::LeftButton, {}, QPoint(50, 60));
    EXPECT_EQ(editor.selectionStart(), 4000);
    EXPECT_EQ(editor.selectionEnd(), 8000);
    // 8,000 frames at 8000 Hz is 1000 ms.
    EXPECT_EQ(editor.samplesToMs(editor.selectionEnd()), 1000);
}

TEST_F(ctlEditorTest, ZoomChangesFramesPerPixel)
{
    load(10);
    editor.setSelection(16000, 32000);
    editor.setPosition(16000);
    // The cursor at frame 16,000 sat at pixel 200 at 80 frames a pixel. At 40 it stays at pixel
    // 200, so the view starts 200 × 40 = 8,000 frames before it, at 8,000.
    editor.zoomIn();
    EXPECT_DOUBLE_EQ(editor.framesPerPixel(), 40.0);
    EXPECT_EQ(editor.viewStart(), 8000) << "the cursor keeps its place on the screen";
    editor.zoomIn();
    EXPECT_DOUBLE_EQ(editor.framesPerPixel(), 20.0);
    editor.zoomOut();
    EXPECT_DOUBLE_EQ(editor.framesPerPixel(), 40.0);
    // At 40 frames a pixel, the 1000 pixels show 40,000 of the 80,000 frames, so the scroll bar
    // has room to move.
    EXPECT_GT(editor.horizontalScrollBar()->maximum(), 0);

    // The 16,000 selected frames over 1000 pixels give 16 frames a pixel, and the view starts at
    // the selection's start.
    editor.zoomSelection();
    EXPECT_DOUBLE_EQ(editor.framesPerPixel(), 16.0);
    EXPECT_EQ(editor.viewStart(), 16000);
    // The view then spans 16 × 1000 = 16,000 frames, so it starts at 64,000; the play position
    // goes to the end, 80,000.
    editor.scrollToEnd();
    EXPECT_EQ(editor.viewStart(), 80000 - 16000);
    EXPECT_EQ(editor.position(), 80000);

    // Never further out than the whole audio.
    editor.zoomOut();
    editor.zoomOut();
    editor.zoomOut();
    // Three steps out from 16 stop at 80, where the 80,000 frames exactly fill the 1000 pixels.
    EXPECT_DOUBLE_EQ(editor.framesPerPixel(), 80.0);
    editor.zoomSelectionStart();
    EXPECT_DOUBLE_EQ(editor.framesPerPixel(), 16.0);  // two seconds over the width
    editor.zoomFull();
    EXPECT_DOUBLE_EQ(editor.framesPerPixel(), 80.0);
    EXPECT_EQ(editor.viewStart(), 0);
    // With the whole audio in view there is nothing to scroll, so the bar's range is 0.
    EXPECT_EQ(editor.horizontalScrollBar()->maximum(), 0);

    // Drawing at each zoom leaves waveform in the lanes.
    for (double fpp : {80.0, 1.0, 0.25}) {
        // At 0.25 frames a pixel each frame spreads over four pixels, so drawing is checked below
        // one frame a pixel as well as above it.
        editor.setFramesPerPixel(fpp);
        QImage image(editor.size(), QImage::Format_RGB32);
        editor.render(&image);
        // Counts pixels in the middle column that read as waveform green: strong green with little
        // red.
        int lit = 0;
        for (int y = 0; y < image.height(); ++y)
            lit += image.pixelColor(500, y).green() > 200 && image.pixelColor(500, y).red() < 120;
        EXPECT_GT(lit, 0) << "at " << fpp << " frames a pixel";
    }
}

TEST_F(ctlEditorTest, PlayingASelectionEndsByItself)
{
    load(2);
    QSignalSpy states(&editor, &ctlEditor::stateChanged);
    // The selection ends at frame 5,600, the upper bound checked below.
    editor.setSelection(4000, 4000 + 1600);  // 0.2 s
    editor.playSelection();
    EXPECT_EQ(editor.state(), ctlEditor::StatePlaying);
    // The position moves on from the selection's start within its range (a machine busy with
    // other work may start the first period late, or reach here after the selection ended).
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return editor.state() != ctlEditor::StatePlaying || editor.position() > 4000; }, 1000));
    // The position is bounded by the selection's end only while playback is still running; once
    // idle, it has been reset.
    if (editor.state() == ctlEditor::StatePlaying)
        EXPECT_LE(editor.position(), 5600);
    // Waits up to 3 s for the 0.2 s selection to end on its own, without stop().
    EXPECT_TRUE(QTest::qWaitFor([&] { return editor.state() == ctlEditor::StateIdle; }, 3000));
    // Exactly two state changes, into playing and back to idle, read as the integers 1 and 0.
    ASSERT_EQ(states.count(), 2);
    EXPECT_EQ(states.at(0).at(0).toInt(), 1);
    EXPECT_EQ(states.at(1).at(0).toInt(), 0);
    EXPECT_EQ(editor.position(), 0) << "back at the cursor";

    // Play from the cursor runs to the end; stop ends it at once.
    editor.setPosition(15000);
    editor.play();
    EXPECT_EQ(editor.state(), ctlEditor::StatePlaying);
    // stop() takes effect at once, with no turn of the event loop before the check.
    editor.stop();
    EXPECT_EQ(editor.state(), ctlEditor::StateIdle);
}

TEST_F(ctlEditorTest, LoopPlayRepeatsUntilStopped)
{
    load(2);
    // Ends given in reverse are stored ordered as the selection, 800 to 1600, and the loop plays
    // that range.
    editor.playLoop(1600, 800);  // 0.1 s
    EXPECT_EQ(editor.state(), ctlEditor::StateLoopPlay);
    EXPECT_EQ(editor.selectionStart(), 800);
    EXPECT_EQ(editor.selectionEnd(), 1600);
    // 350 ms is more than three passes of the 0.1 s loop, so a loop that stopped after one pass
    // would be idle by now.
    QTest::qWait(350);
    EXPECT_EQ(editor.state(), ctlEditor::StateLoopPlay);
    EXPECT_GE(editor.position(), 800);
    EXPECT_LT(editor.position(), 1600);
    editor.stop();
    EXPECT_EQ(editor.state(), ctlEditor::StateIdle);
}

TEST_F(ctlEditorTest, RegionsAreKeptByName)
{
    load(10);
    editor.setRegion("Intro", 0, 2.5);
    // Ends given in reverse are stored ordered, so the Hook starts at 4.
    editor.setRegion("Hook", 6, 4);
    // Setting an existing name replaces that region in place: the count stays 2, and Intro keeps
    // its first slot with its new times.
    editor.setRegion("Intro", 0.5, 3);
    ASSERT_EQ(editor.regions().size(), 2);
    EXPECT_EQ(editor.regions().at(0).name, "Intro");
    EXPECT_DOUBLE_EQ(editor.regions().at(0).startSeconds, 0.5);
    EXPECT_DOUBLE_EQ(editor.regions().at(0).endSeconds, 3);
    EXPECT_DOUBLE_EQ(editor.regions().at(1).startSeconds, 4);
    editor.removeRegion("Intro");
    ASSERT_EQ(editor.regions().size(), 1);
    EXPECT_EQ(editor.regions().at(0).name, "Hook");
    editor.clearRegions();
    EXPECT_TRUE(editor.regions().isEmpty());
}

TEST_F(ctlEditorTest, OpensAFileAndReportsOneThatIsNotAudio)
{
    load(1);
    // Plain text under a .wav name; the extension alone does not make a file audio.
    const QString bad = writeFile(path("bad.wav"), "not audio at all");
    // The queued answer closes the error report that openFile raises.
    prompts.answer(PromptAnswer::Ok);
    EXPECT_FALSE(editor.openFile(bad));
    ASSERT_EQ(prompts.records().size(), 1);
    EXPECT_TRUE(prompts.records().at(0).text.startsWith("There was a problem opening the audio file " + bad))
        << prompts.records().at(0).text.toStdString();
    EXPECT_EQ(editor.length(), 8000) << "the audio shown before stays";

    // Writes the current 8000-frame document, so the file opened next holds the same audio.
    ASSERT_TRUE(editor.document()->save(path("good.wav")));
    // A selection set before opening; the last check shows that opening clears it.
    editor.setSelection(10, 20);
    EXPECT_TRUE(editor.openFile(path("good.wav")));
    // openFile returns true as soon as loading has started; the audio arrives later, so the
    // control stays in the loading state until the event loop runs.
    EXPECT_EQ(editor.state(), ctlEditor::StateLoading);
    EXPECT_TRUE(QTest::qWaitFor([&] { return editor.state() == ctlEditor::StateIdle; }, 5000));
    EXPECT_TRUE(editor.isOpen());
    EXPECT_EQ(editor.length(), 8000);
    EXPECT_EQ(editor.selectionEnd(), 0);
}

}  // namespace
