/*
 * Tests the recorder as the main window runs it. A QuickRecord request for a cart opens a recorder
 * window whose ctlRecorder shows cart and state, with a Recorder object among that window's
 * children. Tests wait until it has recorded frames, then end the take with a StopRecording
 * request, the abandon button or by closing the window, and check the cart through PlayoutAudio.
 * The fixture forces the input to "null" through HAVREL_AUDIO_INPUT and puts the earlier value
 * back afterwards. One test also checks a wired hardware line and the recorder events; another
 * checks the input the audio settings name.
 */
#include "app/ui/LogoMdiArea.h"
#include "components/AudioSettings.h"
#include "components/CartRecord.h"
#include "components/FeatureRequests.h"
#include "components/HavrelComponents.h"
#include "components/PlayoutAudio.h"
#include "components/hardware/Hardware3_FN.h"
#include "players/PlayerEvents.h"
#include "players/RecordedCart.h"
#include "players/Recorder.h"
#include "players/ui/ctlRecorder.h"
#include "players/ui/frmPlayers.h"
#include "support/ui/MainWindowFixture.h"

#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>

namespace {

class RecorderWindowsTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        // The earlier value is kept so TearDown can restore it for later tests.
        m_input = qgetenv("HAVREL_AUDIO_INPUT");
        qputenv("HAVREL_AUDIO_INPUT", "null");
    }
    void TearDown() override
    {
        qputenv("HAVREL_AUDIO_INPUT", m_input);
        MainWindowTest::TearDown();
    }

    static ctlRecorder* recorderControl(frmMain& w)
    {
        for (QMdiSubWindow* frame : w.mdiArea->subWindowList())
            if (auto* found = frame->widget()->findChild<ctlRecorder*>())
                return found;
        return nullptr;
    }

    // The main window on a station whose Station Database holds one cart.
    frmMain& stationWindow()
    {
        CartRecord ident;
        ident.CartNumber = 1001;
        ident.Description = "Station ident";
        return loggedOnWindowWithCarts({ident});
    }

    static void quickRecord(frmMain& w, int cart)
    {
        FeatureRequest request{Feature::QuickRecord};
        request.cart = cart;
        w.requests().request(request);
    }

private:
    QByteArray m_input;
};

TEST_F(RecorderWindowsTest, AQuickRecordingFromTheInputIsStoppedIntoItsCart)
{
    frmMain& w = stationWindow();
    quickRecord(w, 2001);
    ctlRecorder* control = recorderControl(w);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->lblCart->text(), "Cart 2001");
    EXPECT_EQ(control->lblTitle->text(), "Recording");
    EXPECT_FALSE(w.components().playoutAudio->cartExists(2001)) << "nothing is stored until the take ends";
    auto* recorder = control->parentWidget()->findChild<Recorder*>();
    ASSERT_NE(recorder, nullptr);
    // Frames come from the input asynchronously, so the test waits up to 20 s for the first ones.
    ASSERT_TRUE(QTest::qWaitFor([recorder] { return recorder->framesRecorded() > 0; }, 20000));

    // The stop completes within the request: right after it the recorder is inactive, the title is
    // cleared and the cart is stored.
    w.requests().request(Feature::StopRecording);
    EXPECT_FALSE(recorder->isActive());
    EXPECT_TRUE(control->lblTitle->text().isEmpty());
    const std::optional<CartRecord> record = w.components().playoutAudio->cart(2001);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->Description, "New Audio Recorded");
    EXPECT_GT(record->Length, 0.0f);
}

TEST_F(RecorderWindowsTest, ClosingTheRecorderMidTakeKeepsWhatWasRecorded)
{
    frmMain& w = stationWindow();
    quickRecord(w, 2002);
    ctlRecorder* control = recorderControl(w);
    ASSERT_NE(control, nullptr);
    auto* recorder = control->parentWidget()->findChild<Recorder*>();
    ASSERT_NE(recorder, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([recorder] { return recorder->framesRecorded() > 0; }, 20000));
    // The control's grandparent is the QMdiSubWindow; closing it mid-take still stores the cart.
    qobject_cast<QMdiSubWindow*>(control->parentWidget()->parentWidget())->close();
    const std::optional<CartRecord> record = w.components().playoutAudio->cart(2002);
    ASSERT_TRUE(record);
    EXPECT_GT(record->Length, 0.0f);
}

TEST_F(RecorderWindowsTest, AQuickRecordingLightsTheRecordersLineUntilItIsStoppedOrAbandoned)
{
    using namespace Hardware3_FN;
    ASSERT_TRUE(prepareStation(station, path("station")));
    ASSERT_TRUE(wireSoftwareCard(station, 4, {{3, {"Recording", 0, {PlayerEventType, {RecorderPlayer, RecorderEvent::Recording, 0, 0}}}}}));
    frmMain& w = loggedOnWindow();
    auto* players = w.findChild<frmPlayers*>();
    ASSERT_NE(players, nullptr);
    const LineTable& lines = players->lines();
    QList<int> events;
    // The connection uses players as its context, so the lambda is dropped along with that window.
    QObject::connect(&players->players(), &CartPlayers::recorderEvent, players, [&events](int code) { events << code; });

    struct Ending {
        int cart;
        bool abandon;
        int moment;
    };
    // Cart 2001 is stopped and should end with Ended; 2002 is abandoned and should end with
    // Abandoned.
    for (const Ending& ending : {Ending{2001, false, RecorderEvent::Ended}, Ending{2002, true, RecorderEvent::Abandoned}}) {
        events.clear();
        quickRecord(w, ending.cart);
        ctlRecorder* control = recorderControl(w);
        ASSERT_NE(control, nullptr);
        auto* recorder = control->parentWidget()->findChild<Recorder*>();
        ASSERT_TRUE(QTest::qWaitFor([recorder] { return recorder->framesRecorded() > 0; }, 20000));
        EXPECT_TRUE(lines.state(3).on) << ending.cart;
        EXPECT_TRUE(events.contains(RecorderEvent::Started));
        EXPECT_TRUE(events.contains(RecorderEvent::Recording));

        // Cleared so that only the ending's events are compared: Idle first, then the moment.
        events.clear();
        if (ending.abandon)
            control->cmdAbandon->click();
        else
            w.requests().request(Feature::StopRecording);
        EXPECT_FALSE(lines.state(3).on) << ending.cart;
        EXPECT_EQ(events, (QList<int>{RecorderEvent::Idle, ending.moment}));
        // An abandoned take into a new cart does not create the cart.
        EXPECT_EQ(w.components().playoutAudio->cartExists(ending.cart), !ending.abandon);
        // The recorder says what the take came to.
        if (ending.abandon) {
            EXPECT_EQ(control->lblState->text(), "Nothing kept: cart 2002 is as it was");
            EXPECT_EQ(control->lblTime->text(), RecordedCart::lengthText(0));
        } else {
            EXPECT_EQ(control->lblState->text(), "Recorded into cart 2001");
            // The stored length, as far as a tenth rounds either way.
            const double stored = w.components().playoutAudio->cart(2001)->Length;
            // A stored 1.27 s, for example, accepts "0:01.2" or "0:01.3", the lengthText of 1.22
            // and of 1.32.
            EXPECT_TRUE((QStringList{RecordedCart::lengthText(stored - 0.05), RecordedCart::lengthText(stored + 0.05)})
                            .contains(control->lblTime->text()))
                << control->lblTime->text().toStdString() << " for " << stored;
        }
    }
}

// With nothing overriding the machine's sound, the recorder records from the input the Audio
// Settings name: here the null input, on a machine whose default input is none at all.
TEST_F(RecorderWindowsTest, TheRecorderRecordsFromTheInputTheAudioSettingsName)
{
    // With the variable unset nothing overrides the input, so the audio settings choose it.
    qunsetenv("HAVREL_AUDIO_INPUT");
    frmMain& w = stationWindow();
    w.components().audioSettings->setRecorderInput("null");
    quickRecord(w, 2003);
    ctlRecorder* control = recorderControl(w);
    ASSERT_NE(control, nullptr);
    auto* recorder = control->parentWidget()->findChild<Recorder*>();
    ASSERT_NE(recorder, nullptr);
    // On failure the recorder's error text is printed to show why no frames came.
    ASSERT_TRUE(QTest::qWaitFor([recorder] { return recorder->framesRecorded() > 0; }, 20000)) << recorder->errorText().toStdString();
    w.requests().request(Feature::StopRecording);
    const std::optional<CartRecord> record = w.components().playoutAudio->cart(2003);
    ASSERT_TRUE(record);
    EXPECT_GT(record->Length, 0.0f);
}

}  // namespace
