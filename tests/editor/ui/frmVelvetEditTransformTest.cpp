/*
 * Drives frmVelvetEditTransform through its modal entry points and checks what each one returns
 * and writes back through its reference arguments. Each test registers a callback with
 * whenModalShown that acts on the shown window. An entry point such as Normalise or Stretch blocks
 * until that callback hides the dialog with OK, Cancel or the close box. When a click is expected
 * to be refused, an answer to the refusal prompt is readied before the click, and the recorded
 * prompt texts are compared in order afterwards. One dialog object is reused across calls within a
 * test, so each call can see what the previous one left behind.
 */
#include "editor/ui/frmVelvetEditTransform.h"

#include "editor/EditorSettings.h"
#include "support/TestEnvironment.h"
#include "support/ui/ModalDriver.h"

#include <QApplication>
#include <QCheckBox>
#include <QFocusEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QtTest/QTest>

namespace {

// Fixture with two helpers that read and poke the dialog while it is shown.
class frmVelvetEditTransformTest : public HavrelTest {
protected:
    // What is visible of the dialog while it is shown: which frames.
    static QStringList visibleFrames(frmVelvetEditTransform& dialog)
    {
        // Collects the objectName of every visible QGroupBox child. Each entry point shows a
        // single frame, so the tests expect a one-element list.
        QStringList names;
        for (QGroupBox* frame : dialog.findChildren<QGroupBox*>())
            if (frame->isVisible())
                names << frame->objectName();
        return names;
    }

    static void leave(QLineEdit* box)
    {
        // A synthetic Tab focus-out sent straight to the box makes its focus-out correction run
        // without moving real focus, so the window need not be active.
        QFocusEvent focusOut(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(box, &focusOut);
    }
};

TEST_F(frmVelvetEditTransformTest, NormaliseRefusesLevelsOutsideOneToHundred)
{
    struct Case {
        const char* typed;
        bool accepted;
    };
    // Only 0 and 101 are refused here. 0.5 is accepted even though the prompt speaks of 1 to 100.
    const Case cases[] = {{"0", false}, {"101", false}, {"0.5", true}, {"100", true}};
    frmVelvetEditTransform dialog;
    double level = 80;
    bool bias = false;
    whenModalShown([&](QWidget* window) {
        EXPECT_EQ(window, &dialog);
        EXPECT_EQ(dialog.windowTitle(), "VelvetEdit - Audio Transformation");
        EXPECT_EQ(visibleFrames(dialog), QStringList{"fraNormalise"});
        EXPECT_EQ(dialog.fraNormalise->title(), "Normalise Audio:");
        EXPECT_EQ(dialog.txtNormaliseLevel->text(), "80");
        EXPECT_EQ(dialog.chkNormaliseBias->text(), "Remove any DC-Bias");
        // The loop stops at the first accepted case, 0.5, because the dialog is then hidden. The
        // "100" case never runs in this pass, which is why 100 and the bias are checked again in a
        // second call below.
        for (const Case& c : cases) {
            SCOPED_TRACE(c.typed);
            // An answer is readied only for the cases that should be refused, so each refusal
            // prompt gets exactly one answer.
            if (!c.accepted)
                prompts.answer(PromptAnswer::Ok);
            setText(window, "txtNormaliseLevel", c.typed);
            if (QString(c.typed) == "100")
                dialog.chkNormaliseBias->setChecked(true);
            click(window, "cmdOK");
            // A refusal keeps the dialog open. An acceptance hides it, which lets Normalise
            // return.
            EXPECT_EQ(dialog.isVisible(), !c.accepted);
            if (!dialog.isVisible())
                break;
        }
    });
    // The level went in as 80, which is the "80" the box showed. It comes back as 0.5. The bias
    // stays false because the tick was only meant for the "100" case, which did not run.
    ASSERT_TRUE(dialog.Normalise(level, bias));
    EXPECT_EQ(level, 0.5);
    EXPECT_FALSE(bias);
    // The two refused cases each raise the same prompt text.
    ASSERT_EQ(prompts.texts(), QStringList({"You must enter a number from 1 to 100", "You must enter a number from 1 to 100"}));
    EXPECT_EQ(prompts.records().first().icon, PromptIcon::Exclamation);

    whenModalShown([&](QWidget* window) {
        setText(window, "txtNormaliseLevel", "100");
        dialog.chkNormaliseBias->setChecked(true);
        click(window, "cmdOK");
    });
    ASSERT_TRUE(dialog.Normalise(level, bias));
    EXPECT_EQ(level, 100);
    EXPECT_TRUE(bias);
}

// The NormaliseChoice overload offers a peak-level way and a loudness way. Only the fields of the
// chosen way are checked on OK.
TEST_F(frmVelvetEditTransformTest, TheNormalisePageChoosesBetweenPeakLevelAndLoudnessTarget)
{
    frmVelvetEditTransform dialog;
    NormaliseChoice choice;
    struct Case {
        const char* target;
        const char* ceiling;
        QString refusal;  // empty: accepted
    };
    // The first two targets lie just outside -70 to -5 LUFS. The next two ceilings lie just
    // outside -9 to 0 dBTP. The last case is accepted and hides the dialog.
    const Case cases[] = {
        {"-71", "-1", "You must enter a loudness target from -70 to -5 LUFS"},
        {"-4", "-1", "You must enter a loudness target from -70 to -5 LUFS"},
        {"-16", "0.5", "You must enter a true-peak ceiling from -9 to 0 dBTP"},
        {"-16", "-9.5", "You must enter a true-peak ceiling from -9 to 0 dBTP"},
        {"-16", "-2", {}},
    };
    whenModalShown([&](QWidget* window) {
        EXPECT_EQ(visibleFrames(dialog), QStringList{"fraNormalise"});
        EXPECT_TRUE(dialog.optNormalisePeak->isChecked());
        EXPECT_TRUE(dialog.optNormaliseLoudness->isVisible());
        EXPECT_EQ(dialog.txtLoudnessTarget->text(), "-23");
        EXPECT_EQ(dialog.txtLoudnessCeiling->text(), "-1");
        // Choosing a radio button enables only its own boxes and disables the other way's.
        EXPECT_FALSE(dialog.txtLoudnessTarget->isEnabled()) << "the boxes of the way not chosen rest";
        dialog.optNormaliseLoudness->setChecked(true);
        EXPECT_TRUE(dialog.txtLoudnessTarget->isEnabled());
        EXPECT_FALSE(dialog.txtNormaliseLevel->isEnabled());
        // "0" was refused in the peak way. Here it does not stop the final OK, which shows that
        // the peak box is not validated while loudness is chosen.
        setText(window, "txtNormaliseLevel", "0");  // not checked: the peak level is not chosen
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.target) + " " + c.ceiling);
            if (!c.refusal.isEmpty())
                prompts.answer(PromptAnswer::Ok);
            setText(window, "txtLoudnessTarget", c.target);
            setText(window, "txtLoudnessCeiling", c.ceiling);
            click(window, "cmdOK");
            // Only a refused case leaves the dialog visible, and then its prompt is the latest one
            // recorded.
            EXPECT_EQ(dialog.isVisible(), !c.refusal.isEmpty());
            if (!c.refusal.isEmpty())
                EXPECT_EQ(prompts.texts().constLast(), c.refusal);
        }
    });
    ASSERT_TRUE(dialog.Normalise(choice));
    EXPECT_TRUE(choice.byLoudness);
    EXPECT_EQ(choice.targetLufs, -16);
    EXPECT_EQ(choice.ceilingDbtp, -2);

    // Offered again as chosen; the page of a caller that only knows the peak level hides it.
    whenModalShown([&](QWidget* window) {
        // The dialog object keeps the way and the values accepted in the previous call and offers
        // them again.
        EXPECT_TRUE(dialog.optNormaliseLoudness->isChecked());
        EXPECT_EQ(dialog.txtLoudnessTarget->text(), "-16");
        click(window, "cmdCancel");
    });
    // Cancel makes Normalise return false.
    EXPECT_FALSE(dialog.Normalise(choice));
    double level = 90;
    bool bias = false;
    whenModalShown([&](QWidget* window) {
        // The level-and-bias overload hides the loudness option and re-enables the peak box, even
        // though loudness was the last way chosen.
        EXPECT_FALSE(dialog.optNormaliseLoudness->isVisible());
        EXPECT_FALSE(dialog.txtLoudnessTarget->isVisible());
        EXPECT_TRUE(dialog.txtNormaliseLevel->isEnabled());
        click(window, "cmdOK");
    });
    ASSERT_TRUE(dialog.Normalise(level, bias));
    // OK without edits hands the passed 90 back unchanged.
    EXPECT_EQ(level, 90);
}

// Cancel and the close box both make the entry point return false and leave the arguments
// untouched, whatever was typed.
TEST_F(frmVelvetEditTransformTest, CancelAndCloseBoxHandNothingBack)
{
    frmVelvetEditTransform dialog;
    int original = 50;
    int pasted = 60;
    whenModalShown([&](QWidget* window) {
        // 120 is outside the mix-paste range, yet Cancel hands nothing back and validates nothing.
        setText(window, "txtMixPasteOriginal", "120");
        click(window, "cmdCancel");
    });
    EXPECT_FALSE(dialog.MixPaste(original, pasted));
    double length = 12;
    bool pitch = true;
    whenModalShown([&](QWidget* window) {
        setText(window, "txtStretchNewLength", "20");
        window->close();
    });
    // The third argument of Stretch is the current length in seconds. Later tests show it sets the
    // four-times limit.
    EXPECT_FALSE(dialog.Stretch(length, pitch, 10));
    EXPECT_EQ(original, 50);
    EXPECT_EQ(pasted, 60);
    EXPECT_EQ(length, 12);
    EXPECT_TRUE(pitch);
}

TEST_F(frmVelvetEditTransformTest, AmplifyBoxAndSliderFollowEachOther)
{
    frmVelvetEditTransform dialog;
    int level = 100;
    whenModalShown([&](QWidget*) {
        EXPECT_EQ(visibleFrames(dialog), QStringList{"fraAmplify"});
        EXPECT_EQ(dialog.fraAmplify->title(), "Change the Volume:");
        EXPECT_EQ(dialog.lblAmplifyDescriptionDesc->text(),
                  ">100% = Increase the Volume\n<100% = Reduce the Volume\n100% = Leave the Volume unchanged");
        EXPECT_EQ(dialog.sldAmplify->minimum(), 1);
        EXPECT_EQ(dialog.sldAmplify->maximum(), 2000);
        EXPECT_EQ(dialog.sldAmplify->value(), 100);

        // Digits only; the slider follows what is typed while the box keeps it.
        dialog.txtAmplifyLevel->clear();
        // The box rejects letters, the minus sign and the dot, so "1a5-0." leaves "150". The
        // slider follows each keystroke.
        QTest::keyClicks(dialog.txtAmplifyLevel, "1a5-0.");
        EXPECT_EQ(dialog.txtAmplifyLevel->text(), "150");
        EXPECT_EQ(dialog.sldAmplify->value(), 150);
        // 0 is below the slider minimum of 1, so the slider stays at 150 while the box keeps "0".
        dialog.txtAmplifyLevel->setText("0");
        EXPECT_EQ(dialog.sldAmplify->value(), 150);
        // The slider clamps 5000 to its maximum of 2000, but the box keeps the typed text until
        // focus leaves it.
        dialog.txtAmplifyLevel->setText("5000");
        EXPECT_EQ(dialog.txtAmplifyLevel->text(), "5000");
        EXPECT_EQ(dialog.sldAmplify->value(), 2000);
        leave(dialog.txtAmplifyLevel);
        EXPECT_EQ(dialog.txtAmplifyLevel->text(), "2000");

        // Moving the slider rewrites the box.
        dialog.sldAmplify->setValue(275);
        EXPECT_EQ(dialog.txtAmplifyLevel->text(), "275");
        // Enter while still in the box: what OK hands back is corrected all the same.
        dialog.txtAmplifyLevel->setText("0");
        click(&dialog, "cmdOK");
    });
    ASSERT_TRUE(dialog.Amplify(level));
    EXPECT_EQ(level, 1);
}

TEST_F(frmVelvetEditTransformTest, MixPasteLevelsMustLieWithinTheSliders)
{
    frmVelvetEditTransform dialog;
    int original = 50;
    int pasted = 50;
    // Two answers are readied for the two refusals expected below.
    prompts.answer(PromptAnswer::Ok).answer(PromptAnswer::Ok);
    whenModalShown([&](QWidget* window) {
        EXPECT_EQ(visibleFrames(dialog), QStringList{"fraMixPaste"});
        EXPECT_EQ(dialog.fraMixPaste->title(), "Mix Paste");
        EXPECT_EQ(dialog.sldMixPasteOriginal->maximum(), 300);
        EXPECT_EQ(dialog.sldMixPasteNewAudio->minimum(), 1);
        // 0 is below 1 and is refused with the original-audio message.
        setText(window, "txtMixPasteOriginal", "0");
        click(window, "cmdOK");
        // 300 is the original slider's maximum and passes. 301 for the new audio is refused with
        // its own message, so only the second text appears for this click.
        setText(window, "txtMixPasteOriginal", "300");
        setText(window, "txtMixPasteNewAudio", "301");
        click(window, "cmdOK");
        EXPECT_TRUE(dialog.isVisible());
        // Setting the slider writes 75 into the box, and OK then accepts.
        dialog.sldMixPasteNewAudio->setValue(75);
        click(window, "cmdOK");
    });
    ASSERT_TRUE(dialog.MixPaste(original, pasted));
    EXPECT_EQ(original, 300);
    EXPECT_EQ(pasted, 75);
    EXPECT_EQ(prompts.texts(), QStringList({"You must enter a number for the original audio from 1 to 300",
                                            "You must enter a number for the new audio from 1 to 300"}));
}

// Out-of-range values in the delete-silence boxes are corrected when focus leaves them, and those
// corrections are what OK hands back.
TEST_F(frmVelvetEditTransformTest, DeleteSilenceCorrectsItsBoxes)
{
    frmVelvetEditTransform dialog;
    int threshold = 40;
    int attack = 200;
    int release = -10;
    whenModalShown([&](QWidget* window) {
        EXPECT_EQ(visibleFrames(dialog), QStringList{"fraDeleteSilence"});
        EXPECT_EQ(dialog.fraDeleteSilence->title(), "Delete Silence:");
        // The box shows the -10 that was passed in, uncorrected until it is left.
        EXPECT_EQ(dialog.txtSilenceRelease->text(), "-10");
        leave(dialog.txtSilenceRelease);
        // Leaving the box raises -10 to 0.
        EXPECT_EQ(dialog.txtSilenceRelease->text(), "0");
        setText(window, "txtSilenceThreshold", "95");
        leave(dialog.txtSilenceThreshold);
        // Leaving the box lowers 95 to 92, the upper limit this box keeps.
        EXPECT_EQ(dialog.txtSilenceThreshold->text(), "92");
        // 350 is taken as typed, without a focus-out, so it lies within range.
        setText(window, "txtSilenceAttack", "350");
        click(window, "cmdOK");
    });
    ASSERT_TRUE(dialog.DeleteSilence(threshold, attack, release));
    EXPECT_EQ(threshold, 92);
    EXPECT_EQ(attack, 350);
    // The release passed in as -10 comes back as 0 because of the focus-out correction.
    EXPECT_EQ(release, 0);
}

TEST_F(frmVelvetEditTransformTest, StretchLimitsCautionAndPresetChoice)
{
    frmVelvetEditTransform dialog;
    double length = 10;
    bool pitch = true;
    // Two answers are readied for the two refused clicks below.
    prompts.answer(PromptAnswer::Ok).answer(PromptAnswer::Ok);
    whenModalShown([&](QWidget* window) {
        EXPECT_EQ(visibleFrames(dialog), QStringList{"fraTimeStretch"});
        EXPECT_EQ(dialog.fraTimeStretch->title(), "Time Stretch Options");
        EXPECT_EQ(dialog.lblStretchCurrentLength->text(), "00:00:10.00");
        EXPECT_EQ(dialog.txtStretchNewLength->text(), "10");
        EXPECT_TRUE(dialog.chkTimeStretchPreservePitch->isChecked());

        // The caution stands out only beyond 5% with the pitch preserved.
        struct Case {
            const char* length;
            bool preserve;
            bool highlighted;
        };
        // The caution is highlighted for a change of more than 5%: 10.4 is a 4% change and 10.6 a
        // 6% change. Shortening counts too, so 9.4 highlights. With pitch preservation off,
        // nothing highlights.
        const Case cases[] = {{"10.4", true, false}, {"10.6", true, true}, {"10.6", false, false}, {"9.4", true, true}};
        for (const Case& c : cases) {
            SCOPED_TRACE(c.length);
            dialog.chkTimeStretchPreservePitch->setChecked(c.preserve);
            setText(window, "txtStretchNewLength", c.length);
            EXPECT_EQ(dialog.cautionHighlighted(), c.highlighted);
            // The highlight shows as a red WindowText in the caution label's palette.
            EXPECT_EQ(dialog.lblTimeStretchCaution->palette().color(QPalette::WindowText) == QColor(Qt::red),
                      c.highlighted);
        }

        // The five defaults, none chosen; choosing one fills the length and the flag.
        ASSERT_EQ(dialog.listStretchPresets->count(), 5);
        EXPECT_EQ(dialog.listStretchPresets->item(4)->text(), "60 Seconds");
        EXPECT_EQ(dialog.listStretchPresets->item(4)->data(Qt::UserRole).toInt(), 4);
        EXPECT_TRUE(dialog.listStretchPresets->selectedItems().isEmpty());
        dialog.chkTimeStretchPreservePitch->setChecked(true);
        // Choosing row 2 sets the length to 30 and clears pitch preservation.
        dialog.listStretchPresets->setCurrentRow(2);
        EXPECT_EQ(dialog.txtStretchNewLength->text(), "30");
        EXPECT_FALSE(dialog.chkTimeStretchPreservePitch->isChecked());

        // Up to four times the length; one step beyond is refused.
        setText(window, "txtStretchNewLength", "40.01");
        click(window, "cmdOK");
        setText(window, "txtStretchNewLength", "");
        click(window, "cmdOK");
        EXPECT_TRUE(dialog.isVisible());
        dialog.txtStretchNewLength->clear();
        // The letter and the second dot are rejected, so exactly 40.0 is typed. That equals the
        // limit and is accepted.
        QTest::keyClicks(dialog.txtStretchNewLength, "4x0.0.");
        EXPECT_EQ(dialog.txtStretchNewLength->text(), "40.0");
        click(window, "cmdOK");
    });
    // The fourth argument is the current length as shown in the label. The pitch flag comes back
    // false because choosing the preset cleared it.
    ASSERT_TRUE(dialog.Stretch(length, pitch, 10, "00:00:10.00"));
    EXPECT_EQ(length, 40);
    EXPECT_FALSE(pitch);
    EXPECT_EQ(prompts.texts(), QStringList({"You cannot stretch the audio to more than 4 times its original length",
                                            "You must enter a new length for the audio"}));
}

TEST_F(frmVelvetEditTransformTest, PresetsAddedAndDeletedAreStored)
{
    // Presets are stored as title,length,flag entries joined by "|".
    ASSERT_TRUE(EditorSettings::writeText("EditorTimeStretchPresets", "Bed,30,0|Sting,5,1"));
    frmVelvetEditTransform dialog;
    double length = 12.5;
    bool pitch = true;
    // The answers are readied in order: a title containing a comma, an Ok for its refusal, and
    // then a plain title.
    prompts.answerInput(QString("Promo, long")).answer(PromptAnswer::Ok).answerInput(QString("Promo"));
    whenModalShown([&](QWidget* window) {
        ASSERT_EQ(dialog.listStretchPresets->count(), 2);
        // A title with a comma is refused and nothing is stored or listed.
        click(window, "cmdStretchAddPreset");  // refused: a comma in the title
        EXPECT_EQ(EditorSettings::readText("EditorTimeStretchPresets"), "Bed,30,0|Sting,5,1");
        EXPECT_EQ(dialog.listStretchPresets->count(), 2);
        click(window, "cmdStretchAddPreset");
        // The added preset takes the length and pitch flag the dialog holds, 12.5 and true, and is
        // appended to the store at once.
        EXPECT_EQ(EditorSettings::readText("EditorTimeStretchPresets"), "Bed,30,0|Sting,5,1|Promo,12.5,1");
        ASSERT_EQ(dialog.listStretchPresets->count(), 3);
        EXPECT_EQ(dialog.listStretchPresets->item(2)->text(), "Promo");

        // With no row current, the delete button does nothing.
        click(window, "cmdStretchDeletePreset");  // nothing highlit: nothing goes
        EXPECT_EQ(dialog.listStretchPresets->count(), 3);
        dialog.listStretchPresets->setCurrentRow(0);
        click(window, "cmdStretchDeletePreset");
        // Deleting row 0 removes Bed from the store right away and leaves nothing selected.
        EXPECT_EQ(EditorSettings::readText("EditorTimeStretchPresets"), "Sting,5,1|Promo,12.5,1");
        EXPECT_EQ(dialog.listStretchPresets->count(), 2);
        EXPECT_TRUE(dialog.listStretchPresets->selectedItems().isEmpty());
        click(window, "cmdCancel");
    });
    // Cancel returns false. The preset edits were already written to the store and are not undone.
    EXPECT_FALSE(dialog.Stretch(length, pitch, 10));
    EXPECT_EQ(prompts.texts(), QStringList({"What do you want to call this Preset?",
                                            "You cannot use commas or pipe ('|') characters in Preset's Titles",
                                            "What do you want to call this Preset?"}));
}

}  // namespace
