/*
 * Exercises the cart editor window of the main program against a real station database. The
 * fixture logs a user on, imports the same 60-second tone into carts 101 to 106 and opens editors
 * through the program's window registry. Tests drive the window through its widgets, actions and
 * Save(). They answer each message box from the queued answers of the prompts recorder, and read
 * results back from the stored cart record, or through a separate connection once the window has
 * closed. Modal windows are handled by callbacks registered before the action that opens them.
 * Audio edits finish later, so tests wait on the document's processing or loading state before
 * checking lengths and markers.
 */
#include "app/ShutdownFlow.h"
#include "app/TerminationSignals.h"
#include "components/CartRecord.h"
#include "components/DirectoryInterface.h"
#include "components/CartStore.h"
#include "components/CartStoreTestFiles.h"
#include "components/PlayRecord.h"
#include "components/PlayoutGeneral.h"
#include "components/PlayoutInterface.h"
#include "components/PlayoutAudio.h"
#include "components/PlayoutLogging.h"
#include "components/RereduridInterface.h"
#include "components/StationDatabase.h"
#include "editor/AudioDocument.h"
#include "editor/AudioEditCommands.h"
#include "components/audio/AudioInput.h"
#include "editor/ui/VelvetEditWindows.h"
#include "components/ui/dlgPickCart.h"
#include "components/ui/ctlBrowser.h"
#include "components/CartResultsModel.h"
#include "components/StationAudioFormat.h"
#include "editor/ui/ctlEditor.h"
#include "editor/ui/frmVelvetEdit.h"
#include "support/ui/MainWindowFixture.h"
#include "support/ui/ModalDriver.h"
#include "editor/WavFixture.h"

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
#include <QProgressBar>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <csignal>
#include <unistd.h>

namespace {

// The helpers reach the station through the window's components, so they are used while the window
// still holds them; storedOnStation opens its own connection instead.
class frmVelvetEditTest : public MainWindowTest {
protected:
    // A station with carts 101 to 106, each with 60 seconds of audio and a title.
    frmMain& stationWithCarts()
    {
        // Starts with no carts, so 101 to 106 are the only carts besides those a test adds itself.
        frmMain& w = loggedOnWindowWithCarts({});
        // The same tone file is imported into every cart; at 8000 Hz its 60 s are 480,000 frames,
        // as a later test counts them.
        const QString wav = writeFile(path("tone.wav"), cartfiles::sineWav(60000, 8000, 1));
        CartStore store(*w.components().reredurid, *w.components().playoutAudio);
        for (int cart = 101; cart <= 106; ++cart) {
            // EXPECT rather than ASSERT, so a failed import is reported for its cart while the
            // loop goes on to the next one.
            EXPECT_EQ(store.importAudio(cart, wav, false), 0) << cart;
            CartRecord r;
            EXPECT_EQ(store.readCart(cart, r), 0);
            r.Description = "Cart title " + QString::number(cart);
            // An intro end at 8 s and an extro at 50 s give the marker tests known positions
            // inside the 60 s.
            r.IntroEnd = 8.0f;
            r.Extro = 50.0f;
            r.CopyrightCode = "d";
            EXPECT_EQ(store.writeCart(cart, r), 0);
        }
        // Widens the carts this workstation may write so that every test cart is writable; tests
        // that check the refusal narrow it again.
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
        // Length and End are written together, so the record looks as if its audio had that
        // length; a negative length stands for a record without audio.
        r.Length = length;
        r.End = length;
        r.IntroEnd = introEnd;
        r.Extro = extro;
        ASSERT_EQ(store.writeCart(cart, r), 0);
    }
    static void waitForAudio(frmVelvetEdit& editor)
    {
        ctlEditor& wave = *editor.editor;
        // Idle with a positive length means the cart's audio is in, rather than the control being
        // idle with nothing loaded.
        ASSERT_TRUE(QTest::qWaitFor([&wave] { return wave.state() == ctlEditor::StateIdle && wave.length() > 0; }, 20000));
    }
    CartRecord stored(frmMain& w, int cart)
    {
        // A missing cart gives a default-constructed record rather than an empty optional.
        return w.components().playoutAudio->cart(cart).value_or(CartRecord{});
    }
    // The cart as the Station Database holds it, read apart from the window (which may
    // have released its components).
    CartRecord storedOnStation(int cart)
    {
        auto playout = std::make_shared<PlayoutInterface>();
        EXPECT_EQ(playout->openStationFile(PlayoutInterface::stationDatabaseFile(station.dataLocation), true), 0);
        const CartRecord record = PlayoutAudio(playout).cart(cart).value_or(CartRecord{});
        // Closed before returning, so this second connection does not stay open beside the
        // program's own.
        playout->closeStationDatabase();
        return record;
    }
    static void waitForAudio(frmVelvetEdit* editor)
    {
        // The same wait as the overload taking a reference, for tests holding the pointer that
        // open() returns.
        ASSERT_TRUE(QTest::qWaitFor(
            [editor] { return editor->editor->state() == ctlEditor::StateIdle && editor->editor->length() > 0; }, 20000));
    }
    // Picks a cart in the editor's modal cart picker as soon as it shows; 'next' runs just
    // before the pick (to answer the window that follows it).
    static void pickInPicker(int cart, std::function<void()> next = {})
    {
        // Registers the handler now; it runs when the picker appears, so callers make this call
        // before the action that opens the picker.
        whenModalShown([cart, next](QWidget* modal) {
            auto* picker = qobject_cast<dlgPickCart*>(modal);
            ASSERT_NE(picker, nullptr) << modal->objectName().toStdString();
            EXPECT_EQ(picker->windowTitle(), "Velvet Edit - Choose a Cart");
            // The picker's results fill while it shows, so the test waits for the cart. If the
            // cart never appears, the picker is rejected, which ends its modal loop instead of
            // leaving the test blocked.
            if (!QTest::qWaitFor([&] { return picker->browser->results().rowOf(cart) >= 0; }, 20000)) {
                ADD_FAILURE() << "cart " << cart << " is not listed";
                picker->reject();
                return;
            }
            picker->browser->selectCart(cart);
            // Runs before OK so that a handler for the next modal window is in place before the
            // click that opens it.
            if (next)
                next();
            click(picker, "cmdOK");
        });
    }
    // Opens the audio for editing, as the user's click on the cover does.
    static void uncover(frmVelvetEdit* editor) { QTest::mouseClick(editor->pnlAudioEditorCover, Qt::LeftButton); }
    static void waitForProcess(frmVelvetEdit* editor)
    {
        // Edits run in the background; the document reports processing until their result is in.
        ASSERT_TRUE(QTest::qWaitFor([editor] { return !editor->editor->document()->isProcessing(); }, 20000));
    }
    // Closes the main window as the user's quit does, choosing Quit in the quit dialog.
    static bool quit(frmMain& w)
    {
        // Q picks Quit in the quit dialog; the handler is registered before close() opens the
        // dialog.
        whenModalShown([](QWidget* quitDialog) { QTest::keyClick(quitDialog, Qt::Key_Q); });
        return w.close();
    }
};

// The desktop's session manager, as a test plays it.
class ScriptedSessionEnd : public ShutdownFlow::SessionEnd {
public:
    // When false, the flow may not ask the user anything and has to decide alone.
    bool interactionAllowed = true;
    // Calls are counted so tests can tell a released session from a cancelled log-out; one commit
    // can do both.
    int releases = 0;
    int cancels = 0;
    bool allowsInteraction() override { return interactionAllowed; }
    void release() override { ++releases; }
    void cancel() override { ++cancels; }
};

// The save question for cart 101, expected on several close paths below.
const QString kSaveCart101 = QStringLiteral("Do you want to save the changes you made to Cart 101?");
// The last events of the Directory history when the program has closed in order.
const QList<int> kClosingSteps = {DirectoryAction::LogOut, DirectoryAction::ProgramClosed};

TEST_F(frmVelvetEditTest, ACartOpensOnceAndASixthEditorIsRefused)
{
    frmMain& w = stationWithCarts();
    // The title and fields come from the record the fixture wrote.
    frmVelvetEdit* first = open(w, 101);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->windowTitle(), "Cart 101 - Cart title 101");
    EXPECT_EQ(first->listCopyrightCode->currentText(), "D - Disc");
    EXPECT_EQ(first->lblPictureReferenceDesc->text(), "No Pictures");
    EXPECT_FALSE(first->isDirty());
    // Carts 102 to 105 fill the remaining four of the five editor slots.
    for (int cart = 102; cart <= 105; ++cart)
        ASSERT_NE(open(w, cart), nullptr) << cart;
    EXPECT_EQ(open(w, 101), first);  // brought forward, no new window
    EXPECT_EQ(w.editorSlots().usedCount(), 5);

    prompts.answer(PromptAnswer::Ok);
    // A sixth distinct cart is refused with a message and null, and the used count stays at 5.
    EXPECT_EQ(open(w, 106), nullptr);
    EXPECT_EQ(prompts.texts(), QStringList({"You must close some Editors before you can edit another item"}));
}

TEST_F(frmVelvetEditTest, TheBrowsersOpenRequestOpensTheCartEditor)
{
    frmMain& w = stationWithCarts();
    // The request names the feature and the verb; the cart number is set separately.
    FeatureRequest request{Feature::CartEditor, QStringLiteral("open")};
    request.cart = 102;
    EXPECT_TRUE(w.requests().request(request));
    ASSERT_EQ(w.editorSlots().usedCount(), 1);
    // The slot found by cart number holds the new editor; qobject_cast gives null if the slot
    // holds another type of window.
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
    // The first line is emptied and the third filled; the save still goes through because one line
    // has text.
    editor->txtDescription[0]->clear();
    editor->txtDescription[2]->setText("Only the third line");
    EXPECT_TRUE(editor->isDirty());
    ASSERT_TRUE(editor->Save());
    EXPECT_EQ(stored(w, 101).descriptionLine(3), "Only the third line");
    // Description is the first line, so it is stored empty while the third line keeps its text.
    EXPECT_EQ(stored(w, 101).Description, "");

    // With the descriptions hidden, the empty first line is not kept as it is: the save stores
    // "New Audio" in its place.
    editor->setDisplayDescriptions(false);
    editor->txtDescription[1]->setText("line two");
    ASSERT_TRUE(editor->Save());
    EXPECT_EQ(stored(w, 101).Description, "New Audio");

    editor->setDisplayDescriptions(true);
    // Spaces count as empty, so all three lines are blank.
    for (QLineEdit* line : editor->txtDescription)
        line->setText("   ");
    prompts.answer(PromptAnswer::Ok);
    EXPECT_FALSE(editor->Save());
    EXPECT_EQ(prompts.texts().constLast(), "You must fill at least one description line");
    // The refusal turns the details to the first tab, where the description lines are.
    EXPECT_EQ(editor->tbsCartDetails->currentIndex(), 0);
    EXPECT_TRUE(editor->isDirty());
    prompts.answer(PromptAnswer::No);  // the save question when the program closes
}

TEST_F(frmVelvetEditTest, LoopStartMustBeAtLeastFourAndAHalfSeconds)
{
    frmMain& w = stationWithCarts();
    frmVelvetEdit* editor = open(w, 102);
    ASSERT_NE(editor, nullptr);
    // The loop end is typed first; the start, 4.49 s, is 0.01 s under the 4.5 s floor.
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
    // With the loop unticked, both stored values are 0 while the boxes keep their texts.
    EXPECT_FLOAT_EQ(stored(w, 102).LoopStart, 0.0f);
    editor->chkLoop->setChecked(true);
    // Ticking again puts the typed 4.5 s back into the session's record without a save.
    EXPECT_FLOAT_EQ(editor->session().record().LoopStart, 4.5f);
    prompts.answer(PromptAnswer::No);  // the save question when the program closes
}

TEST_F(frmVelvetEditTest, TypedMarkersAreClippedAndPushedIntoOrder)
{
    frmMain& w = stationWithCarts();
    frmVelvetEdit* editor = open(w, 103);
    ASSERT_NE(editor, nullptr);
    // Each typed marker is clipped to the 60 s length and pushes the others into the order intro
    // start, intro end, extro.
    editor->mtxtIntroStart->setText("00:00:55.00");  // past the intro end and the extro
    EXPECT_EQ(editor->mtxtIntroEnd->text(), "00:00:55.00");
    EXPECT_EQ(editor->mtxtExtro->text(), "00:00:55.00");
    editor->mtxtExtro->setText("00:00:20.00");  // pulls the intro back
    EXPECT_EQ(editor->mtxtIntroEnd->text(), "00:00:20.00");
    EXPECT_EQ(editor->mtxtIntroStart->text(), "00:00:20.00");
    // 5:00 is past the 60 s length, so the box shows the length, 00:01:00.00.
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
    // Hook start 10 s and end 30 s, the markers that two of the auditions start near.
    editor->mtxtHookEnd->setText("00:00:30.00");
    editor->mtxtHookStart->setText("00:00:10.00");
    for (const auto& a : auditions) {
        SCOPED_TRACE(a.expectedFrom);
        // An empty selection with nothing playing makes each Set button audition instead of
        // setting.
        wave.setSelection(0, 0);
        a.button->click();
        EXPECT_EQ(wave.state(), ctlEditor::StatePlaying);
        // The position is read right after the click, so it is still near where the audition
        // started.
        EXPECT_NEAR(double(wave.position()) / rate, a.expectedFrom, 0.5);
        // While any audition plays, the intro button's caption reads Mark; stop() turns it back to
        // Set.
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
    // This fixture configures no lines, so the first line list holds only the not-applicable
    // entry.
    ASSERT_EQ(editor->comboHWLine[0]->count(), 1);
    EXPECT_EQ(editor->comboHWLine[0]->itemText(0), "<N/A>");
    // Index 3 is the pulse type; with no line behind it, the stored cue is 0.
    editor->comboHWType[0]->setCurrentIndex(3);  // "Pulse" on no line
    ASSERT_TRUE(editor->Save());
    EXPECT_EQ(stored(w, 104).IntroStartCue, 0);
}

TEST_F(frmVelvetEditTest, ClosingADirtyEditorAsksAndNoDiscardsCancelKeeps)
{
    frmMain& w = stationWithCarts();
    frmVelvetEdit* editor = open(w, 105);
    ASSERT_NE(editor, nullptr);
    waitForAudio(editor);
    // A guarded pointer to the window frame, which reads null once the frame is deleted.
    QPointer<QWidget> frame = editor->parentWidget();
    editor->txtDescription[0]->setText("Changed title");

    prompts.answer(PromptAnswer::Cancel);
    // Cancel at the save question makes close() return false and keeps the edit.
    EXPECT_FALSE(frame->close());
    EXPECT_EQ(prompts.texts(), QStringList({"Do you want to save the changes you made to Cart 105?"}));
    EXPECT_EQ(prompts.records()[0].buttons, PromptButtons::YesNoCancel);

    prompts.answer(PromptAnswer::No);
    // No closes the window without saving.
    EXPECT_TRUE(frame->close());
    // The frame is deleted later; running the deferred deletions frees its editor slot.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(stored(w, 105).Description, "Cart title 105");
    EXPECT_EQ(w.editorSlots().usedCount(), 0);
}

TEST_F(frmVelvetEditTest, ErasingLastPlaysIsStoredAtOnce)
{
    frmMain& w = stationWithCarts();
    // Computer 2 is named so that the last-play line can show who played the cart.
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
    // The erase writes to the store at once, with no Save, and confirms with a message.
    editor->cmdEraseLastPlays->click();
    EXPECT_EQ(prompts.texts(), QStringList({"The 'Last Play' history has been erased."}));
    EXPECT_FALSE(stored(w, 106).LastPlayDate[0].isValid());
    EXPECT_EQ(editor->listLastPlays->count(), 0);
    // With no plays left, the button is disabled.
    EXPECT_FALSE(editor->cmdEraseLastPlays->isEnabled());
}

TEST_F(frmVelvetEditTest, CopyButtonsFillTheCopyrightDetails)
{
    frmMain& w = stationWithCarts();
    frmVelvetEdit* editor = open(w, 101);
    ASSERT_NE(editor, nullptr);
    // The spaces around " The Band " are trimmed in the performer built from lines two and three.
    editor->txtDescription[1]->setText(" The Band ");
    editor->txtDescription[2]->setText("The Singer");
    editor->cmdCopyMusicTitle->click();
    editor->cmdCopyPerformer->click();
    // The total duration is the length in whole seconds: "60" for the 60 s tone.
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
    // The same image added twice gives a count of two, and the first one is shown.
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
    // Switches to the second tab, where the notes box is, before typing into it.
    editor->tbsCartDetails->setCurrentIndex(1);
    editor->txtNotes->setFocus();
    // The brackets are dropped as they are typed, leaving "abc".
    QTest::keyClicks(editor->txtNotes, "a<b>c");
    EXPECT_EQ(editor->txtNotes->toPlainText(), "abc");
    ASSERT_TRUE(editor->Save());
    EXPECT_EQ(stored(w, 101).Notes, "abc");
    // An RTF copy of the notes is stored beside the plain text.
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
        // Each case stores an intro end of 8 s and an extro of 20 s under its own length.
        ASSERT_NO_FATAL_FAILURE(storeTiming(w, c.cart, c.storedLength, 8.0f, 20.0f));
        frmVelvetEdit* editor = open(w, c.cart);
        ASSERT_NE(editor, nullptr);
        // The length label shows the measured 60 s, whatever length the record claims.
        EXPECT_EQ(editor->lblLength->text(), "00:01:00.00");
        EXPECT_EQ(editor->mtxtIntroEnd->text(), c.shownIntroEnd);
        editor->mtxtExtro->setText(c.typedExtro);
        // Case 101: 1:20 is typed and clipped to the measured 60 s. Case 102: 45 s is taken
        // although it is past the stored 30 s. Case 103: 40 s is taken after the markers were
        // reset.
        EXPECT_FLOAT_EQ(editor->session().record().Extro, c.savedExtro);
        ASSERT_TRUE(editor->Save());
        const CartRecord r = stored(w, c.cart);
        // The save stores the measured length and end, not the record's stale values.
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
    // An unsaved edit, so the save below writes the record over what others changed meanwhile.
    editor->txtDescription[0]->setText("Edited title");

    // Meanwhile, on other workstations: the cart is linked to other audio, given a picture
    // and played.
    CartStore store(*w.components().reredurid, *w.components().playoutAudio);
    const QString linked = writeFile(path("music/linked.wav"), cartfiles::sineWav(30000, 8000, 1));
    // Links the cart to a 30 s file while the editor is open.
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
    // The record as the other changes left it, compared with the record after the save.
    const CartRecord before = stored(w, 101);

    ASSERT_TRUE(editor->Save());
    const CartRecord after = stored(w, 101);
    EXPECT_EQ(after.Description, "Edited title");
    EXPECT_EQ(after.LinkedFile, linked);
    EXPECT_EQ(after.FileName, linked);
    EXPECT_NEAR(after.Length, 30.0f, 0.01f) << "the linked audio's length, not the one measured on opening";
    EXPECT_LE(after.Extro, after.Length);
    // Pictures, plays and last-play data come from the stored record, not from the editor's copy
    // taken on opening.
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
    // The stored record and the audio bytes before editing, compared with those after the refused
    // save.
    const CartRecord before = stored(w, 102);
    const QByteArray oldAudio = readFile(before.FileName);
    frmVelvetEdit* editor = open(w, 102);
    ASSERT_NE(editor, nullptr);
    ASSERT_NO_FATAL_FAILURE(waitForAudio(*editor));
    // Ten seconds cut from the start, and a new intro end.
    ASSERT_TRUE(editor->editor->document()->deleteRange(0, 10 * qint64(editor->editor->sampleRate())));
    // Deleting the first 10 s of the 60 s leaves 50; marking the audio edited makes Save write the
    // audio as well as the record.
    editor->SetAudioEdited();
    editor->mtxtIntroEnd->setText("00:00:12.00");

    // The Station Database refuses the record (a rule on the server, a full disk): the
    // audio must not be saved without it.
    QSqlQuery sql(w.components().playoutAudio->playout().database().db());
    // The trigger aborts any update that changes IntroEnd, which the typed 12 s (up from 8) does.
    ASSERT_TRUE(sql.exec("CREATE TRIGGER refuse_markers BEFORE UPDATE ON \"Carts\" "
                         "WHEN NEW.\"IntroEnd\" <> OLD.\"IntroEnd\" "
                         "BEGIN SELECT RAISE(ABORT, 'refused for the test'); END"))
        << sql.lastError().text().toStdString();
    const QString audioFolder = QFileInfo(before.FileName).absolutePath();
    // The folder's listing before the save, used to check that no temporary file is left after the
    // failure.
    const QStringList files = cartfiles::listing(audioFolder);
    prompts.answer(PromptAnswer::Ok);
    EXPECT_FALSE(editor->Save());
    ASSERT_EQ(prompts.texts().size(), 1);
    // The failure report names the cart.
    EXPECT_TRUE(prompts.texts()[0].contains("saving cart 102")) << prompts.texts()[0].toStdString();
    EXPECT_EQ(readFile(before.FileName), oldAudio);
    // The whole record compares equal, so no field of it was written.
    EXPECT_EQ(stored(w, 102), before);
    EXPECT_TRUE(editor->isDirty());
    EXPECT_EQ(cartfiles::listing(audioFolder), files) << "nothing left over";

    // Once the database takes it, audio and markers are stored together.
    ASSERT_TRUE(sql.exec("DROP TRIGGER refuse_markers")) << sql.lastError().text().toStdString();
    ASSERT_TRUE(editor->Save());
    const CartRecord after = stored(w, 102);
    EXPECT_FLOAT_EQ(after.IntroEnd, 12.0f);
    // 50 s: the 60 s tone less the 10 s deleted.
    EXPECT_NEAR(after.Length, 50.0f, 0.01f);
    EXPECT_NE(readFile(after.FileName), oldAudio);
    EXPECT_FALSE(editor->isDirty());
}

TEST_F(frmVelvetEditTest, AQuitStopsWhereAnEditorKeepsItsChangesAndGoesOnWhenSaved)
{
    frmMain& w = stationWithCarts();
    frmVelvetEdit* editor = open(w, 101);
    ASSERT_NE(editor, nullptr);
    frmVelvetEdit* later = open(w, 102);  // opened last, so closed first
    ASSERT_NE(later, nullptr);
    waitForAudio(editor);
    waitForAudio(later);
    // Only the first editor is dirty, so only its save question is expected.
    editor->txtDescription[0]->setText("Changed title");

    // Cancel at the save question: the program stays, the edits with it.
    prompts.answer(PromptAnswer::Cancel);
    // Cancel makes close() return false: the window stays, the user stays logged on, and the dirty
    // editor stays open.
    EXPECT_FALSE(quit(w));
    EXPECT_EQ(prompts.texts(), QStringList{kSaveCart101});
    EXPECT_TRUE(w.isVisible());
    EXPECT_FALSE(w.isUnloading());
    ASSERT_NE(w.components().directory, nullptr);
    EXPECT_TRUE(w.components().directory->currentUser().has_value());
    // One slot is still in use: the clean editor for 102 was closed before the question on 101
    // stopped the quit.
    EXPECT_EQ(w.editorSlots().usedCount(), 1);
    EXPECT_EQ(editor->txtDescription[0]->text(), "Changed title");
    EXPECT_TRUE(editor->isDirty());

    // Yes with a save that is refused: the same.
    editor->chkLoop->setChecked(true);
    editor->mtxtLoopEnd->setText("00:00:30.00");
    editor->mtxtLoopStart->setText("00:00:04.49");
    prompts.clear();
    // Two answers, used in order: Yes to the save question, then Ok to the loop refusal.
    prompts.answer(PromptAnswer::Yes).answer(PromptAnswer::Ok);
    EXPECT_FALSE(quit(w));
    EXPECT_EQ(prompts.texts(),
              QStringList({kSaveCart101, "You cannot set a LoopStart earlier than 4.5 seconds"}));
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(editor->isDirty());
    // The refused save wrote nothing.
    EXPECT_EQ(stored(w, 101).Description, "Cart title 101");

    // Yes with a save that goes through: saved, and the program closes in order.
    editor->mtxtLoopStart->setText("00:00:05.00");
    prompts.clear();
    prompts.answer(PromptAnswer::Yes);
    // A valid loop start lets the save go through and the quit finish.
    EXPECT_TRUE(quit(w));
    EXPECT_EQ(prompts.texts(), QStringList{kSaveCart101});
    EXPECT_TRUE(unloaded(w));
    EXPECT_EQ(storedOnStation(101).Description, "Changed title");
    EXPECT_FLOAT_EQ(storedOnStation(101).LoopStart, 5.0f);
    const QList<int> actions = historyActions();
    // The history ends with log-out and then program closed, the order a finished quit leaves.
    EXPECT_EQ(actions.mid(actions.size() - 2), kClosingSteps);
}

TEST_F(frmVelvetEditTest, AnEditorStillLoadingItsAudioStopsTheQuit)
{
    frmMain& w = stationWithCarts();
    frmVelvetEdit* editor = open(w, 103);
    ASSERT_NE(editor, nullptr);
    // No event has run since it opened: the waveform is still being loaded.
    ASSERT_EQ(editor->editor->state(), ctlEditor::StateLoading);
    w.components().directory->logUserOut();  // nobody to ask whether to log out or quit

    prompts.answer(PromptAnswer::Ok);
    // close() is refused while the waveform loads, and the editor keeps its slot.
    EXPECT_FALSE(w.close());
    EXPECT_EQ(prompts.texts(),
              QStringList{"You cannot close this window until the Wave display has finished its current action"});
    EXPECT_EQ(prompts.records()[0].icon, PromptIcon::Exclamation);
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.editorSlots().usedCount(), 1);

    // Once loaded, the quit goes through.
    waitForAudio(editor);
    // Once loading has finished, the same close goes straight through, with no quit dialog.
    EXPECT_TRUE(w.close());
    EXPECT_TRUE(unloaded(w));
}

TEST_F(frmVelvetEditTest, TerminationSignalsCloseThroughTheEditorsQuestions)
{
    frmMain& w = stationWithCarts();
    frmVelvetEdit* editor = open(w, 104);
    ASSERT_NE(editor, nullptr);
    waitForAudio(editor);
    editor->txtDescription[0]->setText("Changed before the signal");
    TerminationSignals termination;
    ASSERT_TRUE(termination.isInstalled());
    // Routes each caught signal to the window's close path for signals.
    QObject::connect(&termination, &TerminationSignals::received, &w, &frmMain::closeForSignal);

    // SIGTERM: no quit dialog, but the editor's question; Cancel keeps everything.
    prompts.answer(PromptAnswer::Cancel);
    // Sends SIGTERM to this process; the handler reaches the window through the event loop, so the
    // test waits for the prompt.
    ASSERT_EQ(::kill(::getpid(), SIGTERM), 0);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !prompts.records().isEmpty(); }));
    // A close by signal skips the quit dialog but still asks about the dirty editor.
    EXPECT_EQ(prompts.texts(), QStringList{"Do you want to save the changes you made to Cart 104?"});
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(editor->isDirty());

    // SIGINT, and Yes: saved, then the closing steps (the user logged out, the history closed).
    prompts.answer(PromptAnswer::Yes);
    ASSERT_EQ(::kill(::getpid(), SIGINT), 0);
    // Yes saves, and the close goes on into unloading.
    ASSERT_TRUE(QTest::qWaitFor([&w] { return w.isUnloading(); }));
    EXPECT_TRUE(unloaded(w));
    // Two prompts in all: one save question for each signal.
    EXPECT_EQ(prompts.records().size(), 2);
    EXPECT_EQ(storedOnStation(104).Description, "Changed before the signal");
    const QList<int> actions = historyActions();
    EXPECT_EQ(actions.mid(actions.size() - 2), kClosingSteps);
    EXPECT_TRUE(logTexts().contains("Closing because of SIGINT"));
}

TEST_F(frmVelvetEditTest, TheApplicationsQuitAsksTheEditorsAndARefusalKeepsItRunning)
{
    frmMain& w = stationWithCarts();
    frmVelvetEdit* editor = open(w, 101);
    ASSERT_NE(editor, nullptr);
    waitForAudio(editor);
    editor->txtDescription[0]->setText("Changed title");

    // The desktop session has ended and the application is told to quit: no quit dialog,
    // the editor's question, and Cancel keeps the program running.
    prompts.answer(PromptAnswer::Cancel);
    QEvent quitEvent(QEvent::Quit);
    QCoreApplication::sendEvent(qApp, &quitEvent);
    // The cancelled save question leaves the event unaccepted, which keeps the application
    // running.
    EXPECT_FALSE(quitEvent.isAccepted());
    EXPECT_EQ(prompts.texts(), QStringList{kSaveCart101});
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(editor->isDirty());
    prompts.answer(PromptAnswer::No);  // the save question when the window is destroyed
}

TEST_F(frmVelvetEditTest, ALogOutCancelledForAnEditorLeavesTheNextCloseQuestioned)
{
    frmMain& w = stationWithCarts();
    frmVelvetEdit* editor = open(w, 101);
    ASSERT_NE(editor, nullptr);
    waitForAudio(editor);
    editor->txtDescription[0]->setText("Changed title");

    // The session manager lets the program ask: Cancel at the save question cancels the log-out.
    ScriptedSessionEnd session;
    prompts.answer(PromptAnswer::Cancel);
    // The editor's save question runs inside the commit; Cancel there cancels the log-out, and the
    // session is released as well.
    w.commitSessionData(session);
    EXPECT_EQ(session.cancels, 1);
    EXPECT_EQ(session.releases, 1);
    EXPECT_EQ(prompts.texts(), QStringList{kSaveCart101});
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(editor->isDirty());

    // Without leave to ask, the unsaved editor cancels it by itself.
    session.interactionAllowed = false;
    // Without leave to interact there is no prompt, and the dirty editor cancels the log-out
    // again.
    w.commitSessionData(session);
    EXPECT_EQ(session.cancels, 2);
    EXPECT_EQ(prompts.records().size(), 1);

    // The user's close afterwards is questioned again: the quit dialog, cancelled here.
    whenModalShown([](QWidget* quitDialog) { QTest::keyClick(quitDialog, Qt::Key_Escape); });
    // The cancelled log-outs leave nothing behind: close() shows the quit dialog again, and Escape
    // refuses it.
    EXPECT_FALSE(w.close());
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(prompts.records().size(), 1);

    // A log-out the user lets go closes the editors at once and cancels nothing; should the
    // session go on after all, the user's close is still questioned.
    session.interactionAllowed = true;
    prompts.answer(PromptAnswer::No);
    // No at the save question discards the edit and closes the editor, so the log-out is not
    // cancelled.
    w.commitSessionData(session);
    EXPECT_EQ(session.cancels, 2);
    EXPECT_EQ(w.editorSlots().usedCount(), 0);
    EXPECT_EQ(storedOnStation(101).Description, "Cart title 101");
    whenModalShown([](QWidget* quitDialog) { QTest::keyClick(quitDialog, Qt::Key_Escape); });
    // Even after a released log-out, a later close still goes through the quit dialog.
    EXPECT_FALSE(w.close());
    EXPECT_TRUE(w.isVisible());
}

TEST_F(frmVelvetEditTest, SaveRefusalsComeLoopFirstThenDescriptionsThenIntro)
{
    frmMain& w = stationWithCarts();
    frmVelvetEdit* editor = open(w, 106);
    ASSERT_NE(editor, nullptr);
    // Three faults at once: a loop start under 4.5 s, no description, and an intro stored out of
    // order.
    editor->chkLoop->setChecked(true);
    editor->mtxtLoopEnd->setText("00:00:30.00");
    editor->mtxtLoopStart->setText("00:00:04.49");
    for (QLineEdit* line : editor->txtDescription)
        line->clear();
    // An intro stored out of order (by another program): the boxes would not allow it.
    editor->session().record().IntroStart = 30.0f;
    editor->session().record().IntroEnd = 10.0f;

    const struct {
        std::function<void()> mend;  // what the user puts right before saving again
        const char* refusal;
        PromptIcon icon;
    } steps[] = {
        {[] {}, "You cannot set a LoopStart earlier than 4.5 seconds", PromptIcon::Exclamation},
        {[editor] { editor->mtxtLoopStart->setText("00:00:05.00"); }, "You must fill at least one description line",
         PromptIcon::Information},
        {[editor] { editor->txtDescription[0]->setText("Title"); }, "Your Intro Start cannot be greater than the Intro End",
         PromptIcon::Exclamation},
    };
    // Each pass mends the previous fault and expects the next refusal, so the passes show the
    // order in which the checks run.
    for (const auto& step : steps) {
        SCOPED_TRACE(step.refusal);
        step.mend();
        prompts.clear();
        prompts.answer(PromptAnswer::Ok);
        EXPECT_FALSE(editor->Save());
        ASSERT_EQ(prompts.records().size(), 1);
        EXPECT_EQ(prompts.records()[0].text, step.refusal);
        EXPECT_EQ(prompts.records()[0].icon, step.icon);
        // No refused save writes anything.
        EXPECT_EQ(stored(w, 106).Description, "Cart title 106");
    }
    // Moving the intro end past the 30 s start clears the last fault.
    editor->mtxtIntroEnd->setText("00:00:40.00");
    EXPECT_TRUE(editor->Save());
    EXPECT_EQ(stored(w, 106).Description, "Title");
}

TEST_F(frmVelvetEditTest, AngleBracketsLoadedAreKeptAndTypedOrPastedOnesLeftOut)
{
    frmMain& w = stationWithCarts();
    CartStore store(*w.components().reredurid, *w.components().playoutAudio);
    CartRecord r;
    ASSERT_EQ(store.readCart(101, r), 0);
    // Brackets written straight into the record, where the boxes' filter does not apply.
    r.Notes = "<b>Loud</b>";
    r.DabText = "Now: <live>";
    r.WebNotes = "a < b";
    r.ArtistWebLink = "<https://band.example>";
    r.OnlineStoreRef = "ref>1";
    ASSERT_EQ(store.writeCart(101, r), 0);
    frmVelvetEdit* editor = open(w, 101);
    ASSERT_NE(editor, nullptr);

    const struct {
        QWidget* box;
        // A pointer to the record member that each box saves to, read below as saved.*field.
        QString CartRecord::*field;
        QString loaded;
    } boxes[] = {
        {editor->txtNotes, &CartRecord::Notes, "<b>Loud</b>"},
        {editor->txtDAB, &CartRecord::DabText, "Now: <live>"},
        {editor->txtWebNotes, &CartRecord::WebNotes, "a < b"},
        {editor->txtArtistWebLink, &CartRecord::ArtistWebLink, "<https://band.example>"},
        {editor->txtOnlineStoreRef, &CartRecord::OnlineStoreRef, "ref>1"},
    };
    const auto textOf = [](QWidget* box) {
        if (auto* plain = qobject_cast<QPlainTextEdit*>(box))
            return plain->toPlainText();
        return qobject_cast<QLineEdit*>(box)->text();
    };
    for (const auto& b : boxes)
        EXPECT_EQ(textOf(b.box), b.loaded) << b.box->objectName().toStdString();
    // Loading bracketed text does not count as a change.
    EXPECT_FALSE(editor->isDirty());

    for (const auto& b : boxes) {
        SCOPED_TRACE(b.box->objectName().toStdString());
        // Makes the box's parent page current before focusing the box.
        editor->tbsCartDetails->setCurrentWidget(b.box->parentWidget());
        b.box->setFocus();
        if (auto* plain = qobject_cast<QPlainTextEdit*>(b.box)) {
            plain->moveCursor(QTextCursor::End);
            QTest::keyClicks(plain, " x<y>");
            // Inserting bypasses key presses, yet the expected text shows that "<z>" arrives as
            // "z".
            plain->insertPlainText("<z>");  // as a paste or a drop inserts it
        } else {
            auto* line = qobject_cast<QLineEdit*>(b.box);
            line->end(false);
            QTest::keyClicks(line, " x<y>");
            line->insert("<z>");
        }
        // Loaded brackets stay and new ones are dropped: the loaded text plus " xyz".
        EXPECT_EQ(textOf(b.box), b.loaded + " xyz");
    }
    ASSERT_TRUE(editor->Save());
    const CartRecord saved = stored(w, 101);
    for (const auto& b : boxes)
        EXPECT_EQ(saved.*b.field, b.loaded + " xyz") << b.box->objectName().toStdString();
}

TEST_F(frmVelvetEditTest, TransportAndZoomButtonsCarryTheirTipsAndTheZoomsToTheSelectionsEdges)
{
    frmMain& w = stationWithCarts();
    frmVelvetEdit* editor = open(w, 101);
    ASSERT_NE(editor, nullptr);
    waitForAudio(editor);

    const struct {
        const char* name;
        const char* tip;
    } buttons[] = {
        {"cmdPlay", "Start the playback"},
        {"cmdPause", "Pause/resume the current playback"},
        {"cmdStop", "Stops the playback"},
        {"cmdRewind", "Scroll to the beginning of the file."},
        {"cmdFastForward", "Scroll to the end of the file."},
        {"cmdZoomIn", "Zoom-In"},
        {"cmdZoomOut", "Zoom-Out"},
        {"cmdZoomFull", "Show the entire audio file"},
        {"cmdZoomSelection", "Zoom To show the entire Selection"},
        {"cmdZoomSelectionStart", "Zoom in to Start of Selection"},
        {"cmdZoomSelectionEnd", "Zoom-in to End of Selection"},
        {"save", "Save"},
        {"descriptions", "Display the Cart Descriptions"},
    };
    for (const auto& b : buttons) {
        // Actions are found by object name among the window's children.
        const auto* action = editor->findChild<QAction*>(b.name);
        ASSERT_NE(action, nullptr) << b.name;
        EXPECT_EQ(action->toolTip(), b.tip) << b.name;
    }

    // The selection's edges, each shown close up.
    ctlEditor& wave = *editor->editor;
    const int rate = wave.sampleRate();
    const double wholeView = wave.framesPerPixel();
    // 10 s to 40 s; each zoom must leave its edge inside the view.
    wave.setSelection(10 * rate, 40 * rate);
    for (const auto& [name, edge] : {std::pair{"cmdZoomSelectionStart", 10 * rate}, std::pair{"cmdZoomSelectionEnd", 40 * rate}}) {
        SCOPED_TRACE(name);
        editor->findChild<QAction*>(name)->trigger();
        EXPECT_LT(wave.framesPerPixel(), wholeView);
        // The number of frames on screen: frames per pixel times the control's width.
        const qint64 shown = qint64(wave.framesPerPixel() * wave.width());
        EXPECT_LE(wave.viewStart(), edge);
        EXPECT_GT(wave.viewStart() + shown, edge);
        // Back to the whole audio, so the next zoom starts from the same view.
        wave.zoomFull();
    }

    // The pause picture turns blue while paused.
    QAction* pause = editor->findChild<QAction*>("cmdPause");
    EXPECT_EQ(pause->property("picture").toString(), "pause");
    wave.setSelection(0, 0);
    wave.play();
    // Pause during playback pauses and shows the blue picture; a second trigger resumes.
    pause->trigger();
    EXPECT_TRUE(wave.isPaused());
    EXPECT_EQ(pause->property("picture").toString(), "pauseblue");
    pause->trigger();
    EXPECT_FALSE(wave.isPaused());
    EXPECT_EQ(pause->property("picture").toString(), "pause");
    // Paused again before Stop, so the check after it shows that Stop restores the plain picture.
    pause->trigger();
    editor->findChild<QAction*>("cmdStop")->trigger();
    EXPECT_EQ(pause->property("picture").toString(), "pause");
}

TEST_F(frmVelvetEditTest, AudioThatWillNotOpenClearsTheWindowAndKeepsIt)
{
    frmMain& w = stationWithCarts();
    const QString audio = stored(w, 102).FileName;
    ASSERT_FALSE(audio.isEmpty());
    const QByteArray good = readFile(audio);
    // The cart's audio file is overwritten with text; the good bytes are kept to put back later.
    writeFile(audio, QByteArray("this is not audio at all, only words").repeated(50));

    prompts.answer(PromptAnswer::Ok).answer(PromptAnswer::Ok);  // the waveform's report, then the window's
    frmVelvetEdit* editor = open(w, 102);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(prompts.texts().constLast(),
              "The audio file could not be opened because it is corrupt or in an unsupported format");
    // The window stays open and keeps its slot, but shows no cart.
    EXPECT_TRUE(editor->parentWidget()->isVisible());
    EXPECT_EQ(w.editorSlots().usedCount(), 1);
    EXPECT_EQ(editor->windowTitle(), "Velvet Edit");
    EXPECT_TRUE(editor->txtDescription[0]->text().isEmpty());
    EXPECT_TRUE(editor->lblCartNumber->text().isEmpty());
    // A cleared window holds no changes.
    EXPECT_FALSE(editor->isDirty());

    // With its audio mended the cart opens in the same window.
    writeFile(audio, good);
    // Opening the cart again reuses the window that was kept rather than taking a second slot.
    EXPECT_EQ(open(w, 102), editor);
    EXPECT_EQ(editor->windowTitle(), "Cart 102 - Cart title 102");
    EXPECT_EQ(editor->txtDescription[0]->text(), "Cart title 102");
}

}  // namespace

TEST_F(frmVelvetEditTest, AudioCommandsEditTheWaveformMarkTheCartEditedAndKeepTheMarkersWithin)
{
    frmMain& w = stationWithCarts();
    {
        CartRecord r;
        CartStore store(*w.components().reredurid, *w.components().playoutAudio);
        ASSERT_EQ(store.readCart(103, r), 0);
        r.Extro = 59.95f;  // at the end
        // A hook from 55 to 58 s, inside the 10 s about to be deleted.
        r.HookStart = 55.0f;
        r.HookEnd = 58.0f;
        ASSERT_EQ(store.writeCart(103, r), 0);
    }
    frmVelvetEdit* editor = open(w, 103);
    ASSERT_NE(editor, nullptr);
    ASSERT_NO_FATAL_FAILURE(waitForAudio(*editor));
    // Clicks the cover away so that the audio actions can act on the waveform.
    uncover(editor);
    struct Key {
        const char* key;
        const char* tip;
    };
    for (const Key& k : {Key{"undo", "Un-do the last action"}, Key{"cut", "Cut selection to VelvetEdit Clip area"},
                         Key{"paste", "Paste from VelvetEdit Clip area"}, Key{"pastemix", "Mix Paste From the Clip Area"},
                         Key{"delete", "Delete the highlighted section"}, Key{"normalise", "Normalise the Selection to a set volume"},
                         Key{"leftchannel", "Only edit the left channel"}}) {
        QAction* action = editor->audioAction(k.key);
        ASSERT_NE(action, nullptr) << k.key;
        EXPECT_EQ(action->toolTip(), k.tip);
    }
    // A new editor has no history to undo.
    EXPECT_FALSE(editor->audioAction("undo")->isEnabled());
    EXPECT_FALSE(editor->audioAction("paste")->isEnabled()) << "the clip area starts empty";
    EXPECT_FALSE(editor->isDirty());

    // The last 10 seconds deleted: the extro at the end follows it, the hook comes back to it.
    const qint64 rate = editor->editor->sampleRate();
    // The last 10 s, from 50 to 60 s.
    editor->editor->setSelection(50 * rate, 60 * rate);
    EXPECT_EQ(editor->lblSelectionLength->text(), "00:00:10.00");
    editor->audioAction("delete")->trigger();
    EXPECT_FALSE(editor->isDirty()) << "not before the change took effect";
    // The delete runs in the background, and the window turns dirty only when it finishes.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !editor->editor->document()->isProcessing(); }, 20000));
    EXPECT_TRUE(editor->isDirty());
    EXPECT_EQ(editor->editor->length(), 50 * rate);
    EXPECT_EQ(editor->mtxtExtro->text(), "00:00:50.00");
    // The hook's start and end, both inside the deleted range, are pulled back to the new end at
    // 50 s.
    EXPECT_EQ(editor->mtxtHookStart->text(), "00:00:50.00");
    EXPECT_EQ(editor->mtxtHookEnd->text(), "00:00:50.00");
    EXPECT_TRUE(editor->audioAction("undo")->isEnabled());
    // The progress panel is hidden again after the edit.
    EXPECT_FALSE(editor->pnlProgress->isVisible());

    editor->audioAction("undo")->trigger();
    EXPECT_EQ(editor->editor->length(), 60 * rate);
    EXPECT_EQ(editor->mtxtExtro->text(), "00:01:00.00") << "an extro at the end follows it back";
    ASSERT_TRUE(editor->Save());
    // Saving after the undo stores the full 60 s.
    EXPECT_NEAR(stored(w, 103).Length, 60.0f, 0.01f);
    EXPECT_FLOAT_EQ(stored(w, 103).HookEnd, 50.0f) << "undo gives back the audio, not the markers it moved";
}

TEST_F(frmVelvetEditTest, CopyToCartMakesTheSelectionAnotherCartsAudioInOneChange)
{
    frmMain& w = stationWithCarts();
    {
        CartStore store(*w.components().reredurid, *w.components().playoutAudio);
        CartRecord r;
        ASSERT_EQ(store.readCart(104, r), 0);
        // Plays given to the target before the copy, to show that they survive it.
        r.addLastPlay(QDateTime(QDate(2026, 1, 5), QTime(9, 0)), 1);
        r.PlayCount = 7;
        ASSERT_EQ(store.writeCart(104, r), 0);
        ASSERT_EQ(store.readCart(101, r), 0);
        // A 48-character first line, longer than the copy's description keeps.
        r.Description = QString(48, u'T');
        r.setDescriptionLine(2, "The Artist");
        ASSERT_EQ(store.writeCart(101, r), 0);
    }
    frmVelvetEdit* editor = open(w, 101);
    ASSERT_NE(editor, nullptr);
    waitForAudio(editor);
    uncover(editor);
    const qint64 rate = editor->editor->sampleRate();
    EXPECT_FALSE(editor->audioAction("copytocart")->isEnabled()) << "nothing selected";
    editor->editor->setSelection(10 * rate, 20 * rate);
    // A 10 s selection, from 10 to 20 s.
    ASSERT_TRUE(editor->audioAction("copytocart")->isEnabled());
    EXPECT_EQ(editor->audioAction("copytocart")->toolTip(), "Export selection to another Cart");
    EXPECT_EQ(editor->audioAction("exportsectiontohditem")->toolTip(), "Export the Section to another Cart");

    // A cart holding audio is only overwritten on Yes.
    const CartRecord before = stored(w, 104);
    prompts.answer(PromptAnswer::No);
    // The picker handler is registered before the trigger that opens the picker; the overwrite
    // question follows the pick.
    pickInPicker(104);
    editor->audioAction("copytocart")->trigger();
    EXPECT_EQ(prompts.texts(), QStringList({"There is already something in cart 104, do you want to overwrite it?"}));
    // No is the default button of the overwrite question.
    EXPECT_EQ(prompts.records().back().defaultButton, PromptAnswer::No);
    EXPECT_EQ(stored(w, 104).Description, before.Description);
    EXPECT_FLOAT_EQ(stored(w, 104).Length, before.Length);

    prompts.clear();
    prompts.answer(PromptAnswer::Yes);
    pickInPicker(104);
    // The section export makes the same copy as copytocart.
    editor->audioAction("exportsectiontohditem")->trigger();
    const CartRecord copied = stored(w, 104);
    EXPECT_NEAR(copied.Length, 10.0f, 0.01f);
    EXPECT_TRUE(QFile::exists(copied.FileName));
    // The first 40 of the 48 characters, wrapped as Clip of '...'.
    EXPECT_EQ(copied.Description, "Clip of '" + QString(40, u'T') + "'");
    EXPECT_EQ(copied.descriptionLine(2), "The Artist");
    EXPECT_EQ(copied.descriptionLine(3), "(From Cart 101)");
    EXPECT_FLOAT_EQ(copied.Extro, 0.0f) << "the target starts afresh";
    EXPECT_EQ(copied.PlayCount, 7) << "its plays stay with its number";
    EXPECT_EQ(copied.LastPlayDate[0], before.LastPlayDate[0]);
    EXPECT_FALSE(editor->isDirty()) << "the source cart is not changed";
    // The source keeps its 60 s.
    EXPECT_EQ(editor->editor->length(), 60 * rate);
}

TEST_F(frmVelvetEditTest, CopyToCartRefusesCartsThisWorkstationMayNotWriteOrAnEditorHolds)
{
    frmMain& w = stationWithCarts();
    frmVelvetEdit* editor = open(w, 101);
    ASSERT_NE(editor, nullptr);
    waitForAudio(editor);
    uncover(editor);
    // Cart 102 is now held by its own editor.
    ASSERT_NE(open(w, 102), nullptr);
    // Only carts 101 to 104 may be written from here now, so 105 is out of reach; 101 is the
    // source itself, open in this editor.
    w.components().playoutGeneral->setCartNumberRange(101, 104);
    const qint64 rate = editor->editor->sampleRate();
    editor->editor->setSelection(0, 5 * rate);
    const struct {
        int target;
        QString message;
    } cases[] = {
        {105, "This workstation cannot change cart 105: it is outside the carts this workstation may write"},
        {102, "Cart 102 is open in a cart editor. Close it there before copying audio into it."},
        {101, "Cart 101 is open in a cart editor. Close it there before copying audio into it."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        const CartRecord before = stored(w, c.target);
        prompts.clear();
        prompts.answer(PromptAnswer::Ok);
        pickInPicker(c.target);
        // Each refusal is a single message, and the target's record is left as it was.
        editor->audioAction("copytocart")->trigger();
        EXPECT_EQ(prompts.texts(), QStringList({c.message}));
        const CartRecord after = stored(w, c.target);
        EXPECT_EQ(after.Description, before.Description);
        EXPECT_EQ(after.FileName, before.FileName);
        EXPECT_FLOAT_EQ(after.Length, before.Length);
    }
}

TEST_F(frmVelvetEditTest, DeletingTheCartClearsTheWindowWithoutTheSaveQuestion)
{
    frmMain& w = stationWithCarts();
    frmVelvetEdit* editor = open(w, 105);
    ASSERT_NE(editor, nullptr);
    CartStore store(*w.components().reredurid, *w.components().playoutAudio);
    const QString audio = stored(w, 105).FileName;
    editor->txtDescription[0]->setText("changed, never saved");
    // The delete action is found by object name on the window.
    QAction* remove = editor->findChild<QAction*>("deletecart");
    ASSERT_NE(remove, nullptr);
    EXPECT_EQ(remove->toolTip(), "Delete this entire cart permanently.");

    const QString question = "Are you sure you want to delete cart (number 105)?";
    // No, which is also the default, leaves the cart in place.
    prompts.answer(PromptAnswer::No);
    remove->trigger();
    EXPECT_EQ(prompts.texts(), QStringList({question}));
    EXPECT_EQ(prompts.records().back().defaultButton, PromptAnswer::No);
    EXPECT_TRUE(store.lookUp(105).has_value());

    // Outside the carts this workstation may write: refused as a save is.
    w.components().playoutGeneral->setCartNumberRange(1, 100);
    prompts.clear();
    prompts.answer(PromptAnswer::Yes).answer(PromptAnswer::Ok);
    remove->trigger();
    EXPECT_EQ(prompts.texts(), QStringList({question, "This workstation cannot change cart 105: it is outside the carts "
                                                      "this workstation may write"}));
    EXPECT_TRUE(store.lookUp(105).has_value());

    w.components().playoutGeneral->setCartNumberRange(1, 99999);
    prompts.clear();
    prompts.answer(PromptAnswer::Yes);
    // With the range wide again, Yes deletes the record and its audio file.
    remove->trigger();
    EXPECT_EQ(prompts.texts(), QStringList({question})) << "no save question: Yes would put the cart back";
    EXPECT_FALSE(store.lookUp(105).has_value());
    EXPECT_FALSE(QFile::exists(audio));
    EXPECT_FALSE(editor->isDirty());
    EXPECT_TRUE(editor->txtDescription[0]->text().isEmpty());
    EXPECT_EQ(editor->windowTitle(), "Velvet Edit");
    // The waveform is emptied along with the fields.
    EXPECT_EQ(editor->editor->length(), 0);
    EXPECT_TRUE(editor->closeWindow()) << "nothing left to ask about";
    EXPECT_FALSE(store.lookUp(105).has_value());
}

TEST_F(frmVelvetEditTest, NewAudioStartsEmptyInTheRecordingFormat)
{
    frmMain& w = stationWithCarts();
    StationAudioFormat format;
    format.SampleRate = 32000;
    format.Channels = 1;
    // A 32,000 Hz mono recording format, unlike the carts' 8000 Hz, so the checks below can tell
    // where new audio's format comes from.
    ASSERT_EQ(w.components().playoutGeneral->setRecordingFormat(format), 0);
    frmVelvetEdit* editor = open(w, 101);
    ASSERT_NE(editor, nullptr);
    waitForAudio(editor);
    editor->txtDescription[0]->setText("changed");
    QAction* newAudio = editor->findChild<QAction*>("new");
    ASSERT_NE(newAudio, nullptr);
    EXPECT_EQ(newAudio->toolTip(), "New Audio");

    // The dirty description brings up the save question first; Cancel leaves everything as it was.
    prompts.answer(PromptAnswer::Cancel);
    newAudio->trigger();
    EXPECT_EQ(prompts.texts(), QStringList({kSaveCart101}));
    EXPECT_EQ(editor->txtDescription[0]->text(), "changed") << "Cancel keeps the cart";

    prompts.clear();
    prompts.answer(PromptAnswer::No);
    // No discards the changes and starts empty audio in the recording format.
    newAudio->trigger();
    EXPECT_EQ(editor->editor->sampleRate(), 32000);
    EXPECT_EQ(editor->editor->channels(), 1);
    EXPECT_EQ(editor->editor->length(), 0);
    EXPECT_TRUE(editor->txtDescription[0]->text().isEmpty());
    EXPECT_FALSE(editor->isDirty()) << "empty audio is no edit";
    EXPECT_EQ(stored(w, 101).Description, "Cart title 101");

    // Audio goes in at once.
    prompts.answerInput("2");
    editor->audioAction("silence")->trigger();
    waitForProcess(editor);
    // The prompt's answer "2" gives 2 s of silence, and 2 × 32,000 Hz is 64,000 frames.
    EXPECT_EQ(editor->editor->length(), 64000);
    EXPECT_TRUE(editor->isDirty());
    prompts.answer(PromptAnswer::No);  // the save question when the window closes
}

TEST_F(frmVelvetEditTest, AnotherCartsWholeAudioGoesInAtTheCursor)
{
    frmMain& w = stationWithCarts();
    {
        CartStore store(*w.components().reredurid, *w.components().playoutAudio);
        CartRecord empty;
        // Cart 107 has a record but no audio.
        empty.Description = "No audio here";
        ASSERT_EQ(store.writeCart(107, empty), 0);
    }
    frmVelvetEdit* editor = open(w, 101);
    ASSERT_NE(editor, nullptr);
    waitForAudio(editor);
    uncover(editor);
    const qint64 rate = editor->editor->sampleRate();
    // The cursor at 30 s, where the other cart's audio goes in.
    editor->editor->setPosition(30 * rate);

    pickInPicker(102);
    editor->audioAction("pastecart")->trigger();
    waitForProcess(editor);
    // 60 s inserted into 60 s gives 120 s.
    EXPECT_EQ(editor->editor->length(), 120 * rate);
    EXPECT_TRUE(editor->isDirty());
    editor->audioAction("undo")->trigger();
    EXPECT_EQ(editor->editor->length(), 60 * rate) << "one step of the history";

    prompts.answer(PromptAnswer::Ok);
    pickInPicker(107);
    editor->audioAction("pastecart")->trigger();
    // A cart without audio is refused with a message, and the audio is not changed.
    EXPECT_EQ(prompts.texts(), QStringList({"Cart 107 has no audio to insert"}));
    EXPECT_EQ(editor->editor->length(), 60 * rate);

    // Mixed in at the cursor with the levels of the mix page: past the end it lengthens the audio.
    bool mixPageShown = false;
    // The mix page opens after the pick, so its handler is registered in the picker's next step.
    pickInPicker(102, [&mixPageShown] {
        whenModalShown([&mixPageShown](QWidget* transform) {
            mixPageShown = transform->objectName() == "frmVelvetEditTransform";
            click(transform, "cmdOK");
        });
    });
    editor->audioAction("mixpastecart")->trigger();
    waitForProcess(editor);
    EXPECT_TRUE(mixPageShown);
    // Mixed in from the cursor at 30 s, the 60 s run to 90 s, 30 s past the old end.
    EXPECT_EQ(editor->editor->length(), 90 * rate);
    prompts.answer(PromptAnswer::No);  // the save question when the window closes
}

TEST_F(frmVelvetEditTest, CommaAndFullStopMoveTheCursorAndInsertAndEnterSetTheSelectionsEnds)
{
    frmMain& w = stationWithCarts();
    frmVelvetEdit* editor = open(w, 101);
    ASSERT_NE(editor, nullptr);
    waitForAudio(editor);
    ctlEditor& wave = *editor->editor;
    const qint64 rate = wave.sampleRate();
    // Starts at 10 s with nothing selected.
    wave.setPosition(10 * rate);
    wave.setFocus();
    // Each row gives a key, then the position and selection ends after it. Full stop and comma
    // move one second; Insert sets the selection's start at the cursor, and Return or Enter sets
    // its end, each pulling the other end along if needed.
    const struct {
        Qt::Key key;
        qint64 position;
        qint64 selectionStart;
        qint64 selectionEnd;
    } steps[] = {
        {Qt::Key_Period, 11 * rate, 0, 0},
        {Qt::Key_Period, 12 * rate, 0, 0},
        {Qt::Key_Insert, 12 * rate, 12 * rate, 12 * rate},
        {Qt::Key_Comma, 11 * rate, 12 * rate, 12 * rate},
        {Qt::Key_Return, 11 * rate, 11 * rate, 11 * rate},  // an end before the start takes the start along
        {Qt::Key_Period, 12 * rate, 11 * rate, 11 * rate},
        {Qt::Key_Period, 13 * rate, 11 * rate, 11 * rate},
        {Qt::Key_Enter, 13 * rate, 11 * rate, 13 * rate},
        {Qt::Key_Insert, 13 * rate, 13 * rate, 13 * rate},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(QKeySequence(s.key).toString().toStdString());
        QTest::keyClick(&wave, s.key);
        EXPECT_EQ(wave.position(), s.position);
        EXPECT_EQ(wave.selectionStart(), s.selectionStart);
        EXPECT_EQ(wave.selectionEnd(), s.selectionEnd);
    }
    // Never before the start or past the end.
    wave.setPosition(rate / 2);
    // Half a second after the start, a one-second step back stops at 0.
    QTest::keyClick(&wave, Qt::Key_Comma);
    EXPECT_EQ(wave.position(), 0);
    wave.setPosition(60 * rate - rate / 2);
    // Half a second before the end, a step forward stops at the 60 s end.
    QTest::keyClick(&wave, Qt::Key_Period);
    EXPECT_EQ(wave.position(), 60 * rate);

    // Not while typing in a text box.
    editor->txtDescription[0]->setFocus();
    // With a text box focused, the comma is typed rather than taken as a move.
    QTest::keyClick(editor->txtDescription[0], Qt::Key_Comma);
    EXPECT_EQ(wave.position(), 60 * rate);
    EXPECT_EQ(editor->txtDescription[0]->text(), "Cart title 101,");
    prompts.answer(PromptAnswer::No);  // the save question when the window closes
}

TEST_F(frmVelvetEditTest, RecordUncoversTheAudioOnYesAndPutsTheTakeInAtTheCursor)
{
    // The null input device is set before the window is made.
    qputenv("HAVREL_AUDIO_INPUT", "null");
    frmMain& w = stationWithCarts();
    {
        CartStore store(*w.components().reredurid, *w.components().playoutAudio);
        CartRecord empty;
        empty.setDescriptionLine(3, "Studio take");
        ASSERT_EQ(store.writeCart(107, empty), 0);
    }
    frmVelvetEdit* editor = open(w, 101);
    ASSERT_NE(editor, nullptr);
    waitForAudio(editor);
    QAction* record = editor->findChild<QAction*>("cmdRecord");
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->toolTip(), "Start Recording");
    EXPECT_EQ(record->property("picture").toString(), "recorddark");
    // The waveform starts covered.
    ASSERT_FALSE(editor->pnlAudioEditorCover->isHidden());

    const QString question = "The Audio file must be opened for editing before you can record\nDo you want to continue?";
    prompts.answer(PromptAnswer::No);
    // No at the uncover question: no recording and no change.
    record->trigger();
    EXPECT_EQ(prompts.texts(), QStringList({question}));
    EXPECT_FALSE(editor->audioCommands().isRecording());
    EXPECT_FALSE(editor->isDirty());

    ctlEditor& wave = *editor->editor;
    const qint64 rate = wave.sampleRate();
    wave.setPosition(10 * rate);
    prompts.answer(PromptAnswer::Yes);
    // Yes uncovers the waveform and starts recording at once.
    record->trigger();
    EXPECT_TRUE(editor->pnlAudioEditorCover->isHidden());
    ASSERT_TRUE(editor->audioCommands().isRecording());
    EXPECT_EQ(wave.state(), ctlEditor::StateRecording);
    EXPECT_EQ(record->property("picture").toString(), "record");
    // The cart counts as changed from the moment recording starts.
    EXPECT_TRUE(editor->isDirty());
    EXPECT_EQ(editor->txtDescription[0]->text(), "Cart title 101") << "a title is kept";
    // Half a second in the recording format, converted to the cart's on the way in.
    AudioInput& input = editor->audioInput();
    // At least half a second of input, at the input's own rate.
    ASSERT_TRUE(QTest::qWaitFor([&] { return input.framesRecorded() >= input.sampleRate() / 2; }, 20000));
    record->trigger();
    waitForProcess(editor);
    EXPECT_EQ(wave.state(), ctlEditor::StateIdle);
    EXPECT_EQ(record->property("picture").toString(), "recorddark");
    // The frames added equal the input frames scaled from the input rate to the cart's rate,
    // within two frames.
    EXPECT_NEAR(double(wave.length() - 60 * rate), double(input.framesRecorded()) * rate / input.sampleRate(), 2.0);
    EXPECT_GE(wave.length(), 60 * rate + rate / 2 - 1);
    // The take starts at the 10 s cursor; its peak, measured 100 frames in from either edge, is
    // near 0.501.
    EXPECT_NEAR(wave.document()->current().peak(0, 10 * rate + 100, 10 * rate + rate / 2 - 100).max, 0.501, 0.02);

    // A cart without audio records into new audio and gets a name.
    frmVelvetEdit* empty = open(w, 107);
    ASSERT_NE(empty, nullptr);
    prompts.answer(PromptAnswer::Yes);
    empty->findChild<QAction*>("cmdRecord")->trigger();
    ASSERT_TRUE(empty->audioCommands().isRecording());
    // A cart with no audio and an empty first line is named "New Audio".
    EXPECT_EQ(empty->txtDescription[0]->text(), "New Audio");
    const StationAudioFormat format = w.components().playoutGeneral->recordingFormat();
    // New audio takes the recording format's rate.
    EXPECT_EQ(empty->editor->sampleRate(), format.SampleRate);
    ASSERT_TRUE(QTest::qWaitFor([&] { return empty->audioInput().framesRecorded() >= format.SampleRate / 4; }, 20000));
    empty->findChild<QAction*>("cmdRecord")->trigger();
    waitForProcess(empty);
    EXPECT_GE(empty->editor->length(), format.SampleRate / 4);
    ASSERT_TRUE(empty->Save());
    // More than 0.2 s after a take of at least a quarter second.
    EXPECT_GT(stored(w, 107).Length, 0.2f);
    EXPECT_EQ(stored(w, 107).Description, "New Audio");
    qunsetenv("HAVREL_AUDIO_INPUT");
    prompts.answer(PromptAnswer::No);  // the save question for cart 101 when its window closes
}

namespace {

TEST_F(frmVelvetEditTest, RecordWaitsForTheCartsAudioToLoadAndNeverReplacesIt)
{
    frmMain& w = stationWithCarts();
    frmVelvetEdit* editor = open(w, 101);
    ASSERT_NE(editor, nullptr);
    waitForAudio(editor);
    uncover(editor);
    QAction* record = editor->findChild<QAction*>("cmdRecord");
    EXPECT_TRUE(record->isEnabled());

    // The cart's audio loading again (as on opening): Record waits, whatever asks it.
    AudioDocument& document = *editor->editor->document();
    // Reopens the cart's own file, which puts the document back into loading.
    ASSERT_TRUE(editor->editor->openFile(editor->session().store().audioFilePath(101)));
    ASSERT_EQ(document.state(), AudioDocument::State::Loading);
    // Record is disabled while the audio loads, and the trigger below shows that a forced call
    // does nothing either.
    EXPECT_FALSE(record->isEnabled());
    record->trigger();
    ASSERT_TRUE(document.waitForLoaded());
    // Lets the queued reactions to the loaded audio run before the checks.
    QCoreApplication::processEvents();
    EXPECT_FALSE(editor->audioCommands().isRecording());
    EXPECT_EQ(document.frames(), 60 * 8000) << "the cart's audio, not a take in its place";
    EXPECT_FALSE(editor->session().audioEdited);
    EXPECT_TRUE(record->isEnabled()) << "on once the audio is in";
}

TEST_F(frmVelvetEditTest, AudioCommandsWaitWhileTheWaveformIsCovered)
{
    frmMain& w = stationWithCarts();
    frmVelvetEdit* editor = open(w, 102);
    ASSERT_NE(editor, nullptr);
    waitForAudio(editor);
    ASSERT_FALSE(editor->pnlAudioEditorCover->isHidden());
    const qint64 rate = editor->editor->sampleRate();
    editor->editor->setSelection(rate, 2 * rate);
    // While covered, the action is disabled, and neither triggering it nor the Delete key starts
    // an edit.
    EXPECT_FALSE(editor->audioAction("delete")->isEnabled());
    editor->audioAction("delete")->trigger();
    QTest::keyClick(editor->editor, Qt::Key_Delete);
    EXPECT_FALSE(editor->editor->document()->isProcessing());
    EXPECT_EQ(editor->editor->length(), 60 * rate);

    uncover(editor);
    editor->editor->setSelection(rate, 2 * rate);  // the click on the cover set the cursor
    ASSERT_TRUE(editor->audioAction("delete")->isEnabled());
    editor->audioAction("delete")->trigger();
    waitForProcess(editor);
    // One second deleted from 60.
    EXPECT_EQ(editor->editor->length(), 59 * rate);
    prompts.answer(PromptAnswer::No);
}

TEST_F(frmVelvetEditTest, MarkersMoveWithTheAudioAnEditMovesAndAnUntickedLoopKeepsItsTexts)
{
    frmMain& w = stationWithCarts();
    // Length 60 s, intro end 3 s, extro 50 s.
    storeTiming(w, 104, 60, 3, 50);
    frmVelvetEdit* editor = open(w, 104);
    ASSERT_NE(editor, nullptr);
    waitForAudio(editor);
    uncover(editor);
    // Loop texts typed, then the loop unticked: the texts wait in their boxes.
    editor->chkLoop->setChecked(true);
    editor->mtxtLoopStart->setText("00:00:10.00");
    editor->mtxtLoopEnd->setText("00:00:20.00");
    editor->chkLoop->setChecked(false);

    const qint64 rate = editor->editor->sampleRate();
    editor->editor->setSelection(0, 2 * rate);
    // Cutting the first 2 s moves each marker 2 s earlier: 3 to 1 and 50 to 48.
    editor->audioAction("cut")->trigger();
    waitForProcess(editor);
    EXPECT_EQ(editor->mtxtIntroEnd->text(), "00:00:01.00") << "it marks what it marked, 2 s earlier now";
    EXPECT_EQ(editor->mtxtExtro->text(), "00:00:48.00");
    // The unticked loop's texts are not moved.
    EXPECT_EQ(editor->mtxtLoopStart->text(), "00:00:10.00");
    EXPECT_EQ(editor->mtxtLoopEnd->text(), "00:00:20.00");

    // Undo puts the markers back along with the audio.
    editor->audioAction("undo")->trigger();
    EXPECT_EQ(editor->mtxtIntroEnd->text(), "00:00:03.00");
    EXPECT_EQ(editor->mtxtExtro->text(), "00:00:50.00");
    prompts.answer(PromptAnswer::No);  // the loop ticked and unticked is a change of the details
}

TEST_F(frmVelvetEditTest, UndoingBackToTheStoredAudioSavesTheDetailsOnly)
{
    frmMain& w = stationWithCarts();
    // A 24-bit cart: saving its audio again would be a needless rewrite (and a link lost).
    const QString s24 = writeFile(path("s24.wav"), WavFixture::wav(WavFixture::quiet24BitTone(8000, 1, 8000), 1, 8000, 24));
    {
        CartStore store(*w.components().reredurid, *w.components().playoutAudio);
        ASSERT_EQ(store.importAudio(107, s24, false), 0);
        CartRecord r;
        ASSERT_EQ(store.readCart(107, r), 0);
        r.Description = "Deep take";
        ASSERT_EQ(store.writeCart(107, r), 0);
    }
    frmVelvetEdit* editor = open(w, 107);
    ASSERT_NE(editor, nullptr);
    waitForAudio(editor);
    uncover(editor);
    const QString file = editor->session().store().audioFilePath(107);
    // The file's bytes before editing, compared after the save.
    const QByteArray before = WavFixture::readAll(file);

    // Frames 100 to 2000 are deleted, and the delete is then undone.
    editor->editor->setSelection(100, 2000);
    editor->audioAction("delete")->trigger();
    waitForProcess(editor);
    EXPECT_TRUE(editor->isDirty());
    editor->audioAction("undo")->trigger();
    // Undoing back to the stored audio clears the dirty state and disables Save.
    EXPECT_FALSE(editor->isDirty()) << "the audio is as stored";
    EXPECT_FALSE(editor->actSave->isEnabled());
    editor->txtDescription[0]->setText("Deep take, checked");
    ASSERT_TRUE(editor->Save());
    // Only the record is written; the file's bytes are unchanged.
    EXPECT_EQ(WavFixture::readAll(file), before) << "the audio is not written again";
    EXPECT_EQ(stored(w, 107).Description, "Deep take, checked");
}

TEST_F(frmVelvetEditTest, SavingShowsItsProgressWhileTheAudioIsWrittenOffTheWindowsThread)
{
    frmMain& w = stationWithCarts();
    frmVelvetEdit* editor = open(w, 105);
    ASSERT_NE(editor, nullptr);
    waitForAudio(editor);
    uncover(editor);
    editor->editor->setSelection(0, 8000);
    // Reverses the first second, so the audio is edited and Save has to write it.
    editor->audioAction("reverse")->trigger();
    waitForProcess(editor);
    ASSERT_TRUE(editor->isDirty());

    // Looked at from the window's own event loop while Save() has not returned.
    bool saving = false, seen = false, shown = false;
    QString text;
    // Queued to the editor's event loop, so it can run inside Save() only if that loop is run
    // while the audio is written.
    QTimer::singleShot(0, editor, [&] {
        seen = saving;
        shown = editor->pnlProgress->isVisible();
        text = editor->lblProgress->text();
    });
    // saving is true exactly while Save() runs, so seen records whether the timer fired inside it.
    saving = true;
    ASSERT_TRUE(editor->Save());
    saving = false;
    EXPECT_TRUE(seen) << "the window kept running its events while the audio was written";
    EXPECT_TRUE(shown);
    EXPECT_EQ(text, "Saving Cart...");
    // The panel is hidden again once Save() returns.
    EXPECT_FALSE(editor->pnlProgress->isVisible());
    EXPECT_FALSE(editor->isDirty());
}

}  // namespace
