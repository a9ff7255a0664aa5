#include "components/CartRecord.h"
#include "components/CartStore.h"
#include "components/CartStoreTestFiles.h"
#include "components/Playout.h"
#include "components/RereduridInterface.h"
#include "components/StationDatabase.h"
#include "editor/AudioDocument.h"
#include "editor/ui/VelvetEditWindows.h"
#include "editor/ui/ctlEditor.h"
#include "editor/ui/frmVelvetEdit.h"
#include "support/ui/MainWindowFixture.h"
#include "support/ui/ModalDriver.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

namespace {

class frmVelvetEditTest : public MainWindowTest {
protected:
    // A station with carts 101 to 106, each with 60 seconds of audio and a title.
    frmMain& stationWithCarts()
    {
        frmMain& w = loggedOnWindowWithCarts({});
        const QString wav = writeFile(path("tone.wav"), cartfiles::sineWav(60000, 8000, 1));
        CartStore store(*w.components().reredurid, *w.components().playoutAudio);
        for (int cart = 101; cart <= 106; ++cart) {
            EXPECT_EQ(store.importAudio(cart, wav, false), 0) << cart;
            CartRecord r;
            EXPECT_EQ(store.readCart(cart, r), 0);
            r.Description = "Cart title " + QString::number(cart);
            r.IntroEnd = 8.0f;
            r.Extro = 50.0f;
            r.CopyrightCode = "d";
            EXPECT_EQ(store.writeCart(cart, r), 0);
        }
        w.components().playoutGeneral->setCartNumberRange(1, 99999);
        return w;
    }
    frmVelvetEdit* open(frmMain& w, int cart) { return VelvetEditWindows::OpenCart(w, cart); }
    // Stores new markers and a length for a cart, as a record left by another program or
    // by audio changed outside the station would hold them.
    void storeTiming(frmMain& w, int cart, float length, float introEnd, float extro)
    {
        CartStore store(*w.components().reredurid, *w.components().playoutAudio);
        CartRecord r;
        ASSERT_EQ(store.readCart(cart, r), 0);
        r.Length = length;
        r.End = length;
        r.IntroEnd = introEnd;
        r.Extro = extro;
        ASSERT_EQ(store.writeCart(cart, r), 0);
    }
    static void waitForAudio(frmVelvetEdit& editor)
    {
        ctlEditor& wave = *editor.editor;
        ASSERT_TRUE(QTest::qWaitFor([&wave] { return wave.state() == ctlEditor::StateIdle && wave.length() > 0; }, 20000));
    }
    CartRecord stored(frmMain& w, int cart)
    {
        return w.components().playoutAudio->cart(cart).value_or(CartRecord{});
    }
};

TEST_F(frmVelvetEditTest, ACartOpensOnceAndASixthEditorIsRefused)
{
    frmMain& w = stationWithCarts();
    frmVelvetEdit* first = open(w, 101);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->windowTitle(), "Cart 101 - Cart title 101");
    EXPECT_EQ(first->listCopyrightCode->currentText(), "D - Disc");
    EXPECT_EQ(first->lblPictureReferenceDesc->text(), "No Pictures");
    EXPECT_FALSE(first->isDirty());
    for (int cart = 102; cart <= 105; ++cart)
        ASSERT_NE(open(w, cart), nullptr) << cart;
    EXPECT_EQ(open(w, 101), first);  // brought forward, no new window
    EXPECT_EQ(w.editorSlots().usedCount(), 5);

    prompts.answer(PromptAnswer::Ok);
    EXPECT_EQ(open(w, 106), nullptr);
    EXPECT_EQ(prompts.texts(), QStringList({"You must close some Editors before you can edit another item"}));
}

TEST_F(frmVelvetEditTest, TheBrowsersOpenRequestOpensTheCartEditor)
{
    frmMain& w = stationWithCarts();
    FeatureRequest request{Feature::CartEditor, QStringLiteral("open")};
    request.cart = 102;
    EXPECT_TRUE(w.requests().request(request));
    ASSERT_EQ(w.editorSlots().usedCount(), 1);
    auto* editor = qobject_cast<frmVelvetEdit*>(w.editorSlots().editor(w.editorSlots().find(102)));
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->txtDescription[0]->text(), "Cart title 102");
    EXPECT_EQ(w.windows().captionOf(editor), "Cart 102 - Cart title 102");
}

TEST_F(frmVelvetEditTest, DescriptionsDecideWhetherASaveGoesThrough)
{
    frmMain& w = stationWithCarts();
    frmVelvetEdit* editor = open(w, 101);
    ASSERT_NE(editor, nullptr);
    editor->txtDescription[0]->clear();
    editor->txtDescription[2]->setText("Only the third line");
    EXPECT_TRUE(editor->isDirty());
    ASSERT_TRUE(editor->Save());
    EXPECT_EQ(stored(w, 101).descriptionLine(3), "Only the third line");
    EXPECT_EQ(stored(w, 101).Description, "");

    editor->setDisplayDescriptions(false);
    editor->txtDescription[1]->setText("line two");
    ASSERT_TRUE(editor->Save());
    EXPECT_EQ(stored(w, 101).Description, "New Audio");

    editor->setDisplayDescriptions(true);
    for (QLineEdit* line : editor->txtDescription)
        line->setText("   ");
    prompts.answer(PromptAnswer::Ok);
    EXPECT_FALSE(editor->Save());
    EXPECT_EQ(prompts.texts().constLast(), "You must fill at least one description line");
    EXPECT_EQ(editor->tbsCartDetails->currentIndex(), 0);
    EXPECT_TRUE(editor->isDirty());
    prompts.answer(PromptAnswer::No);  // the save question when the program closes
}

TEST_F(frmVelvetEditTest, LoopStartMustBeAtLeastFourAndAHalfSeconds)
{
    frmMain& w = stationWithCarts();
    frmVelvetEdit* editor = open(w, 102);
    ASSERT_NE(editor, nullptr);
    editor->chkLoop->setChecked(true);
    editor->mtxtLoopEnd->setText("00:00:30.00");
    editor->mtxtLoopStart->setText("00:00:04.49");
    prompts.answer(PromptAnswer::Ok);
    EXPECT_FALSE(editor->Save());
    EXPECT_EQ(prompts.texts(), QStringList({"You cannot set a LoopStart earlier than 4.5 seconds"}));
    editor->mtxtLoopStart->setText("00:00:04.50");
    ASSERT_TRUE(editor->Save());
    EXPECT_FLOAT_EQ(stored(w, 102).LoopStart, 4.5f);
    EXPECT_FLOAT_EQ(stored(w, 102).LoopEnd, 30.0f);

    // Unticking stores 0 for both and keeps the texts; ticking again restores them.
    editor->chkLoop->setChecked(false);
    EXPECT_EQ(editor->mtxtLoopStart->text(), "00:00:04.50");
    ASSERT_TRUE(editor->Save());
    EXPECT_FLOAT_EQ(stored(w, 102).LoopStart, 0.0f);
    editor->chkLoop->setChecked(true);
    EXPECT_FLOAT_EQ(editor->session().record().LoopStart, 4.5f);
    prompts.answer(PromptAnswer::No);  // the save question when the program closes
}

TEST_F(frmVelvetEditTest, TypedMarkersAreClippedAndPushedIntoOrder)
{
    frmMain& w = stationWithCarts();
    frmVelvetEdit* editor = open(w, 103);
    ASSERT_NE(editor, nullptr);
    editor->mtxtIntroStart->setText("00:00:55.00");  // past the intro end and the extro
    EXPECT_EQ(editor->mtxtIntroEnd->text(), "00:00:55.00");
    EXPECT_EQ(editor->mtxtExtro->text(), "00:00:55.00");
    editor->mtxtExtro->setText("00:00:20.00");  // pulls the intro back
    EXPECT_EQ(editor->mtxtIntroEnd->text(), "00:00:20.00");
    EXPECT_EQ(editor->mtxtIntroStart->text(), "00:00:20.00");
    editor->mtxtHookEnd->setText("00:05:00.00");  // beyond the length
    EXPECT_EQ(editor->mtxtHookEnd->text(), "00:01:00.00");
    ASSERT_TRUE(editor->Save());
    const CartRecord r = stored(w, 103);
    EXPECT_FLOAT_EQ(r.IntroStart, 20.0f);
    EXPECT_FLOAT_EQ(r.Extro, 20.0f);
    EXPECT_FLOAT_EQ(r.HookEnd, 60.0f);
}

TEST_F(frmVelvetEditTest, SetButtonsTakeTheSelectionOrAuditionFromThePreRoll)
{
    frmMain& w = stationWithCarts();
    frmVelvetEdit* editor = open(w, 103);
    ASSERT_NE(editor, nullptr);
    ctlEditor& wave = *editor->editor;
    ASSERT_TRUE(QTest::qWaitFor([&wave] { return wave.state() == ctlEditor::StateIdle && wave.length() > 0; }, 20000));
    const int rate = wave.sampleRate();

    // A range: Set Intro Start takes both ends.
    wave.setSelection(5 * rate, 12 * rate);
    editor->cmdSetIntroStart->click();
    EXPECT_EQ(editor->mtxtIntroStart->text(), "00:00:05.00");
    EXPECT_EQ(editor->mtxtIntroEnd->text(), "00:00:12.00");

    // Nothing selected, nothing playing: the marker is auditioned from its pre-roll.
    const struct {
        QPushButton* button;
        double expectedFrom;
    } auditions[] = {{editor->cmdSetHookStart, 8.0}, {editor->cmdSetHookEnd, 10.0}, {editor->cmdSetIntroStart, 0.0}};
    editor->mtxtHookEnd->setText("00:00:30.00");
    editor->mtxtHookStart->setText("00:00:10.00");
    for (const auto& a : auditions) {
        SCOPED_TRACE(a.expectedFrom);
        wave.setSelection(0, 0);
        a.button->click();
        EXPECT_EQ(wave.state(), ctlEditor::StatePlaying);
        EXPECT_NEAR(double(wave.position()) / rate, a.expectedFrom, 0.5);
        EXPECT_EQ(editor->cmdSetIntroStart->text(), "Mark (&/)");
        wave.stop();
    }
    EXPECT_EQ(editor->cmdSetIntroStart->text(), "Set (&/)");
    prompts.answer(PromptAnswer::No);  // the save question when the program closes
}

TEST_F(frmVelvetEditTest, HardwareLinesOfferOnlyNotApplicableAndStoreNoCue)
{
    frmMain& w = stationWithCarts();
    frmVelvetEdit* editor = open(w, 104);
    ASSERT_NE(editor, nullptr);
    ASSERT_EQ(editor->comboHWLine[0]->count(), 1);
    EXPECT_EQ(editor->comboHWLine[0]->itemText(0), "<N/A>");
    editor->comboHWType[0]->setCurrentIndex(3);  // "Pulse" on no line
    ASSERT_TRUE(editor->Save());
    EXPECT_EQ(stored(w, 104).IntroStartCue, 0);
}

TEST_F(frmVelvetEditTest, ClosingADirtyEditorAsksAndNoDiscardsCancelKeeps)
{
    frmMain& w = stationWithCarts();
    frmVelvetEdit* editor = open(w, 105);
    ASSERT_NE(editor, nullptr);
    QPointer<QWidget> frame = editor->parentWidget();
    editor->txtDescription[0]->setText("Changed title");

    prompts.answer(PromptAnswer::Cancel);
    EXPECT_FALSE(frame->close());
    EXPECT_EQ(prompts.texts(), QStringList({"Do you want to save the changes you made to Cart 105?"}));
    EXPECT_EQ(prompts.records()[0].buttons, PromptButtons::YesNoCancel);

    prompts.answer(PromptAnswer::No);
    EXPECT_TRUE(frame->close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(stored(w, 105).Description, "Cart title 105");
    EXPECT_EQ(w.editorSlots().usedCount(), 0);
}

TEST_F(frmVelvetEditTest, ErasingLastPlaysIsStoredAtOnce)
{
    frmMain& w = stationWithCarts();
    ASSERT_EQ(w.components().playoutGeneral->addComputer(2, "Studio A"), 0);
    PlayRecord play;
    play.CartNumber = 106;
    play.ComputerNumber = 2;
    play.DayNumber = 46000;
    play.TimeOfDay = 3600;
    ASSERT_EQ(w.components().playoutLogging->addPlay(play), 0);
    frmVelvetEdit* editor = open(w, 106);
    ASSERT_NE(editor, nullptr);
    ASSERT_EQ(editor->listLastPlays->count(), 1);
    EXPECT_TRUE(editor->listLastPlays->item(0)->text().endsWith(" by Studio A"));

    prompts.answer(PromptAnswer::Ok);
    editor->cmdEraseLastPlays->click();
    EXPECT_EQ(prompts.texts(), QStringList({"The 'Last Play' history has been erased."}));
    EXPECT_FALSE(stored(w, 106).LastPlayDate[0].isValid());
    EXPECT_EQ(editor->listLastPlays->count(), 0);
    EXPECT_FALSE(editor->cmdEraseLastPlays->isEnabled());
}

TEST_F(frmVelvetEditTest, CopyButtonsFillTheCopyrightDetails)
{
    frmMain& w = stationWithCarts();
    frmVelvetEdit* editor = open(w, 101);
    ASSERT_NE(editor, nullptr);
    editor->txtDescription[1]->setText(" The Band ");
    editor->txtDescription[2]->setText("The Singer");
    editor->cmdCopyMusicTitle->click();
    editor->cmdCopyPerformer->click();
    editor->cmdCopyTotalDuration->click();
    EXPECT_EQ(editor->txtMusicTitle->text(), "Cart title 101");
    EXPECT_EQ(editor->txtPerformer->text(), "The Band / The Singer");
    EXPECT_EQ(editor->txtTotalDuration->text(), "60");
    editor->listCopyrightCode->setCurrentIndex(0);
    ASSERT_TRUE(editor->Save());
    const CartRecord r = stored(w, 101);
    EXPECT_EQ(r.Performer, "The Band / The Singer");
    EXPECT_EQ(r.CopyrightCode, "<");
}

TEST_F(frmVelvetEditTest, TheFirstPictureShowsWithTheCount)
{
    frmMain& w = stationWithCarts();
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(path("cover.png")));
    CartStore store(*w.components().reredurid, *w.components().playoutAudio);
    ASSERT_EQ(store.addPicture(102, path("cover.png")), 0);
    ASSERT_EQ(store.addPicture(102, path("cover.png")), 0);
    frmVelvetEdit* editor = open(w, 102);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->lblPictureReferenceDesc->text(), "1 of 2");
    EXPECT_FALSE(editor->imgPicture->pixmap().isNull());
}

TEST_F(frmVelvetEditTest, AngleBracketsCannotBeTypedIntoTheNotes)
{
    frmMain& w = stationWithCarts();
    frmVelvetEdit* editor = open(w, 101);
    ASSERT_NE(editor, nullptr);
    editor->tbsCartDetails->setCurrentIndex(1);
    editor->txtNotes->setFocus();
    QTest::keyClicks(editor->txtNotes, "a<b>c");
    EXPECT_EQ(editor->txtNotes->toPlainText(), "abc");
    ASSERT_TRUE(editor->Save());
    EXPECT_EQ(stored(w, 101).Notes, "abc");
    EXPECT_TRUE(stored(w, 101).NotesRtf.startsWith("{\\rtf1"));
}

TEST_F(frmVelvetEditTest, TheLengthIsMeasuredOnOpeningLimitsTheMarkersAndIsStoredAtSave)
{
    frmMain& w = stationWithCarts();  // 60 seconds of audio in each cart
    const struct {
        int cart;
        float storedLength;
        const char* typedExtro;
        const char* shownIntroEnd;  // after opening
        float savedExtro;
    } cases[] = {
        // A stored length longer than the audio: the markers stop at the measured 60 s.
        {101, 90.0f, "00:01:20.00", "00:00:08.00", 60.0f},
        // A shorter one: 45 s is within the audio, though beyond the stale length.
        {102, 30.0f, "00:00:45.00", "00:00:08.00", 45.0f},
        // A record that says "no audio" over audio that is there: the markers are reset.
        {103, -1.0f, "00:00:40.00", "00:00:00.00", 40.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cart);
        ASSERT_NO_FATAL_FAILURE(storeTiming(w, c.cart, c.storedLength, 8.0f, 20.0f));
        frmVelvetEdit* editor = open(w, c.cart);
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->lblLength->text(), "00:01:00.00");
        EXPECT_EQ(editor->mtxtIntroEnd->text(), c.shownIntroEnd);
        editor->mtxtExtro->setText(c.typedExtro);
        EXPECT_FLOAT_EQ(editor->session().record().Extro, c.savedExtro);
        ASSERT_TRUE(editor->Save());
        const CartRecord r = stored(w, c.cart);
        EXPECT_NEAR(r.Length, 60.0f, 0.01f);
        EXPECT_NEAR(r.End, 60.0f, 0.01f);
        EXPECT_FLOAT_EQ(r.Extro, c.savedExtro);
    }
}

TEST_F(frmVelvetEditTest, ASaveKeepsPlaysPicturesAndALinkMadeWhileTheCartWasOpen)
{
    frmMain& w = stationWithCarts();
    ASSERT_EQ(w.components().playoutGeneral->addComputer(2, "Studio A"), 0);
    frmVelvetEdit* editor = open(w, 101);
    ASSERT_NE(editor, nullptr);
    editor->txtDescription[0]->setText("Edited title");

    // Meanwhile, on other workstations: the cart is linked to other audio, given a picture
    // and played.
    CartStore store(*w.components().reredurid, *w.components().playoutAudio);
    const QString linked = writeFile(path("music/linked.wav"), cartfiles::sineWav(30000, 8000, 1));
    ASSERT_EQ(store.linkCart(101, linked), 0);
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::blue);
    ASSERT_TRUE(image.save(path("cover.png")));
    ASSERT_EQ(store.addPicture(101, path("cover.png")), 0);
    PlayRecord play;
    play.CartNumber = 101;
    play.ComputerNumber = 2;
    play.DayNumber = 46000;
    play.TimeOfDay = 7200;
    ASSERT_EQ(w.components().playoutLogging->addPlay(play), 0);
    const CartRecord before = stored(w, 101);

    ASSERT_TRUE(editor->Save());
    const CartRecord after = stored(w, 101);
    EXPECT_EQ(after.Description, "Edited title");
    EXPECT_EQ(after.LinkedFile, linked);
    EXPECT_EQ(after.FileName, linked);
    EXPECT_NEAR(after.Length, 30.0f, 0.01f) << "the linked audio's length, not the one measured on opening";
    EXPECT_LE(after.Extro, after.Length);
    EXPECT_EQ(after.Pictures, before.Pictures);
    EXPECT_EQ(after.Pictures.size(), 1);
    EXPECT_EQ(after.PlayCount, 1);
    EXPECT_EQ(after.LastPlayDate, before.LastPlayDate);
    EXPECT_EQ(after.LastPlayBy[0], 2);
    EXPECT_EQ(editor->session().record().Pictures, before.Pictures) << "the editor holds what was stored";
}

TEST_F(frmVelvetEditTest, EditedAudioAndTheRecordAreSavedTogetherOrNotAtAll)
{
    frmMain& w = stationWithCarts();
    const CartRecord before = stored(w, 102);
    const QByteArray oldAudio = readFile(before.FileName);
    frmVelvetEdit* editor = open(w, 102);
    ASSERT_NE(editor, nullptr);
    ASSERT_NO_FATAL_FAILURE(waitForAudio(*editor));
    // Ten seconds cut from the start, and a new intro end.
    ASSERT_TRUE(editor->editor->document()->deleteRange(0, 10 * qint64(editor->editor->sampleRate())));
    editor->SetAudioEdited();
    editor->mtxtIntroEnd->setText("00:00:12.00");

    // The Station Database refuses the record (a rule on the server, a full disk): the
    // audio must not be saved without it.
    QSqlQuery sql(w.components().playoutAudio->playout().database().db());
    ASSERT_TRUE(sql.exec("CREATE TRIGGER refuse_markers BEFORE UPDATE ON \"Carts\" "
                         "WHEN NEW.\"IntroEnd\" <> OLD.\"IntroEnd\" "
                         "BEGIN SELECT RAISE(ABORT, 'refused for the test'); END"))
        << sql.lastError().text().toStdString();
    const QString audioFolder = QFileInfo(before.FileName).absolutePath();
    const QStringList files = cartfiles::listing(audioFolder);
    prompts.answer(PromptAnswer::Ok);
    EXPECT_FALSE(editor->Save());
    ASSERT_EQ(prompts.texts().size(), 1);
    EXPECT_TRUE(prompts.texts()[0].contains("saving cart 102")) << prompts.texts()[0].toStdString();
    EXPECT_EQ(readFile(before.FileName), oldAudio);
    EXPECT_EQ(stored(w, 102), before);
    EXPECT_TRUE(editor->isDirty());
    EXPECT_EQ(cartfiles::listing(audioFolder), files) << "nothing left over";

    // Once the database takes it, audio and markers are stored together.
    ASSERT_TRUE(sql.exec("DROP TRIGGER refuse_markers")) << sql.lastError().text().toStdString();
    ASSERT_TRUE(editor->Save());
    const CartRecord after = stored(w, 102);
    EXPECT_FLOAT_EQ(after.IntroEnd, 12.0f);
    EXPECT_NEAR(after.Length, 50.0f, 0.01f);
    EXPECT_NE(readFile(after.FileName), oldAudio);
    EXPECT_FALSE(editor->isDirty());
}

}  // namespace
