/*
 * Tests for the four-player window of the main window, run on a station whose carts are generated
 * tone played on the null device. stationWindow prepares the station, adds its carts and logs on.
 * Each test then stores its carts with addCart and drives the player controls, the list, details
 * and hardware monitor windows, and the audio engine. The tests read back the labels, buttons,
 * line states and logged plays. The MainWindowTest fixture supplies the shared `station`,
 * `prompts` and `dialogs`. A prompt's answer is queued before the action that raises it.
 */
#include "app/ui/LogoMdiArea.h"
#include "components/AudioSettings.h"
#include "components/DayNumber.h"
#include "components/PlayQueue.h"
#include "components/PlayoutLogging.h"
#include "components/audio/AudioEngine.h"
#include "components/CartRecord.h"
#include "components/CartStore.h"
#include "components/DirectoryInterface.h"
#include "components/HavrelComponents.h"
#include "components/PlayoutAudio.h"
#include "components/RereduridInterface.h"
#include "components/hardware/Hardware3_FN.h"
#include "components/hardware/PlayerLines.h"
#include "components/hardware/SoftwareHardwareDriver.h"
#include "components/hardware/ui/frmHardwareMonitor.h"
#include "players/CartPlayers.h"
#include "players/ItemDetails.h"
#include "players/ui/ctlPlayer.h"
#include "players/ui/ctlPlayerProgress.h"
#include "players/ui/frmItemDetails.h"
#include "players/ui/frmListPlayerList.h"
#include "players/ui/frmPlayers.h"
#include "support/ui/MainWindowFixture.h"

#include "../../components/CartStoreTestFiles.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QUuid>

#include <cmath>

namespace {

// Shared by every qWaitFor and by the play-queue waits, so a stuck condition costs at most this
// many milliseconds before failing.
constexpr int kWaitMs = 20000;  // a guard only: a player that never gets there fails

// A cart's markers, in seconds.
struct Markers {
    // All three default to zero, so addCart without markers writes zero to IntroStart, IntroEnd
    // and Extro.
    float introStart = 0;
    float introEnd = 0;
    float extro = 0;
};

// The players of the main window on a station with four players, the null device playing
// carts of generated tone.
class frmPlayersTest : public MainWindowTest {
protected:
    // Must come before addCart, which reaches the carts through this window's components.
    frmMain& stationWindow()
    {
        // A station that already has a data location, as after onAirStationWindow's own
        // preparation, is kept as it stands.
        if (station.dataLocation.isEmpty())
            EXPECT_TRUE(prepareStation(station, path("station")));
        EXPECT_TRUE(addStationCarts(station, {}));  // the Station Database
        // The four players asked for here are what the first test checks with players().count() ==
        // 4.
        return loggedOnWindow(QStringLiteral("/PLAYERS=4"));
    }

    // The pointer from findChild is dereferenced directly, so w must hold a frmPlayers.
    static frmPlayers& players(frmMain& w) { return *w.findChild<frmPlayers*>(); }

    // The station's software card with line 2 on while player 1 plays, and cart 1001 (3 s).
    frmMain& onAirStationWindow()
    {
        using namespace Hardware3_FN;
        EXPECT_TRUE(prepareStation(station, path("station")));
        EXPECT_TRUE(wireSoftwareCard(station, 8, {{2, {"Player 1 on air", 0, {PlayerEventType, {1, PlayerEvent::Playing, 0, 0}}}}}));
        frmMain& w = stationWindow();
        // Added after the window exists, since addCart builds its CartStore from the window's
        // components.
        addCart(w, 1001, "Morning Show", 3.0);
        return w;
    }

    // Stores a cart of 'seconds' of tone with these markers.
    void addCart(frmMain& w, int number, const QString& title, double seconds, const Markers& markers = {})
    {
        // Built on the window's own reredurid and playoutAudio, so carts written here are the ones
        // its players load.
        CartStore carts(*w.components().reredurid, *w.components().playoutAudio);
        // Length goes in milliseconds: 3.0 s becomes 3000.
        const QString file = writeFile(path(QString::number(number) + ".wav"), cartfiles::sineWav(int(seconds * 1000), 8000));
        // A failing ASSERT here returns from addCart only; the test is marked failed but goes on
        // running.
        ASSERT_EQ(carts.importAudio(number, file, false), 0);
        CartRecord cart;
        // The cart is read back after the import, then its title and markers are written over it.
        ASSERT_EQ(carts.readCart(number, cart), 0);
        cart.Description = title;
        cart.IntroStart = markers.introStart;
        cart.IntroEnd = markers.introEnd;
        cart.Extro = markers.extro;
        ASSERT_EQ(carts.writeCart(number, cart), 0);
    }

    // Waits until the player has opened its current cart (its timeline is known).
    static bool opened(const CartPlayer& player)
    {
        // qWaitFor keeps processing events while it polls, so the player can finish opening during
        // the wait.
        return QTest::qWaitFor([&player] { return player.timeline() != nullptr; }, kWaitMs);
    }

    // Drags a cart reference over the player and drops it; answers whether the drag was
    // accepted.
    static bool drop(ctlPlayer& control, const QString& text)
    {
        QMimeData data;
        data.setText(text);
        const QPoint centre = control.rect().center();
        // The enter event goes first; the drop is sent only if the control accepted the enter, as
        // a real drag would do.
        QDragEnterEvent enter(centre, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&control, &enter);
        if (!enter.isAccepted())
            return false;
        QDropEvent dropped(centre, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&control, &dropped);
        return true;
    }

    template <typename Window>
    static Window* child(frmMain& w)
    {
        // Only the widget directly inside each MDI frame is tested, so the first open window of
        // that type is returned, or null when none is open.
        for (QMdiSubWindow* frame : w.mdiArea->subWindowList())
            if (auto* found = qobject_cast<Window*>(frame->widget()))
                return found;
        return nullptr;
    }

    static QStringList rows(const QListWidget& list)
    {
        QStringList texts;
        for (int i = 0; i < list.count(); ++i)
            texts << list.item(i)->text();
        return texts;
    }

    static bool enabled(const ctlPlayer& c, bool play, bool pause, bool stop)
    {
        // True only when all three buttons match exactly.
        return c.cmdPlay->isEnabled() == play && c.cmdPause->isEnabled() == pause && c.cmdStop->isEnabled() == stop;
    }
};

TEST_F(frmPlayersTest, APlayerShowsItsCartsTimesPartAndTheButtonsItsStateAllows)
{
    frmMain& w = stationWindow();
    // The markers split the 4 s cart at 0.5, 2.0 and 3.0 s into the parts the test waits for in
    // turn: Pre-Intro, Intro, Main and Extro.
    addCart(w, 1001, "Morning Show", 4.0, {0.5f, 2.0f, 3.0f});
    frmPlayers& window = players(w);
    ASSERT_EQ(window.players().count(), 4);
    ctlPlayer& c = *window.control(1);
    CartPlayer& player = c.player();
    EXPECT_EQ(c.lblTitle->text(), "(empty)");
    EXPECT_TRUE(c.lblAudioPart->styleSheet().isEmpty()) << "no part, no dark box";
    // An empty player allows no button.
    EXPECT_TRUE(enabled(c, false, false, false));

    // false loads without starting. The tests that pass true expect the player to be playing right
    // away.
    ASSERT_TRUE(window.loadFreePlayer({1001}, false));
    ASSERT_TRUE(opened(player));
    EXPECT_EQ(c.lblPlayer->text(), "Player 1");
    EXPECT_EQ(c.lblTitle->text(), "Morning Show");
    EXPECT_EQ(c.lblElapsed->text(), "0:00.0");
    // Before playing, the remaining time is the whole 4 s, shown negative.
    EXPECT_EQ(c.lblRemaining->text(), "-0:04.0");
    EXPECT_EQ(c.lblIntro->text(), "Intro 2");
    EXPECT_EQ(c.lblAudioPart->text(), "Pre-Intro");
    EXPECT_TRUE(c.lblAudioPart->styleSheet().contains("color: #5050ff"));
    // Loaded and not playing: Play and Stop are allowed, Pause is not.
    EXPECT_TRUE(enabled(c, true, false, true));

    // Each part as it plays, in its colour; paused inside the intro, the count-down and the
    // times stand still.
    c.cmdPlay->click();
    EXPECT_TRUE(enabled(c, false, true, true));
    // Waiting only for Pre-Intro to end; by the time the pause lands the play may already be past
    // the intro.
    ASSERT_TRUE(QTest::qWaitFor([&c] { return c.lblAudioPart->text() != "Pre-Intro"; }, kWaitMs));
    c.cmdPause->click();
    EXPECT_EQ(player.state(), PlayerEvent::Paused);
    EXPECT_TRUE(enabled(c, true, false, true));
    // introRemaining is empty once the play is past the intro. The intro label and colour are
    // therefore checked only when the pause landed inside it.
    if (const std::optional<double> intro = player.introRemaining()) {
        EXPECT_EQ(c.lblAudioPart->text(), "Intro");
        EXPECT_TRUE(c.lblAudioPart->styleSheet().contains("color: #00ff00"));
        EXPECT_EQ(c.lblIntro->text(), "Intro " + QString::number(int(std::ceil(*intro))));
    }
    // mid(2) drops the leading "0:" and mid(3) drops "-0:". For example, "0:01.3" and "-0:02.7"
    // read as 1.3 and 2.7, which add up to 4.0. This holds only under a minute, which a 4 s cart
    // always is.
    const double elapsed = c.lblElapsed->text().mid(2).toDouble();
    const double remaining = c.lblRemaining->text().mid(3).toDouble();
    EXPECT_GT(elapsed, 0.0);
    EXPECT_NEAR(elapsed + remaining, 4.0, 0.11);  // each rounded to tenths
    c.cmdPlay->click();
    // Each later part is awaited in order, then its colour is checked in the label's style sheet.
    for (const auto& [part, colour] : {std::pair{"Main", "#ffffff"}, std::pair{"Extro", "#ff0000"}}) {
        ASSERT_TRUE(QTest::qWaitFor([&c, part] { return c.lblAudioPart->text() == part; }, kWaitMs)) << part;
        EXPECT_TRUE(c.lblAudioPart->styleSheet().contains(QString("color: ") + colour)) << part;
    }
    // At its end the cart stays loaded rather than emptying, with elapsed back to zero and Play
    // and Stop allowed again.
    ASSERT_TRUE(QTest::qWaitFor([&player] { return player.state() == PlayerEvent::Loaded; }, kWaitMs));
    EXPECT_EQ(c.lblElapsed->text(), "0:00.0");
    EXPECT_TRUE(enabled(c, true, false, true));
    EXPECT_TRUE(c.ctlMeter->levels().empty()) << "the meter stood where it fell to once the cart ended";

    c.cmdStop->click();  // a stopped player gives its cart back
    EXPECT_EQ(c.lblTitle->text(), "(empty)");
    EXPECT_TRUE(c.lblElapsed->text().isEmpty());
    EXPECT_TRUE(enabled(c, false, false, false));
}

TEST_F(frmPlayersTest, ADropOfSeveralCartsMakesAListPlayerOfThoseFound)
{
    frmMain& w = stationWindow();
    addCart(w, 1001, "Weather Sting", 1.0);
    addCart(w, 1002, "Traffic Bed", 1.0);
    ctlPlayer& c = *players(w).control(2);

    // Plain text is not a cart reference, so the drag enter is refused and no drop is sent.
    EXPECT_FALSE(drop(c, "Weather Sting"));  // not a cart reference
    // A station database without a Reference attribute is refused as well.
    EXPECT_FALSE(drop(c, "!BRHardDiskItem StationDatabase=\"" + w.stationDatabaseName() + "\""));
    // Cart 9999 does not exist: the others load, in the reference's order.
    ASSERT_TRUE(drop(c, "!BRHardDiskItem StationDatabase=\"" + w.stationDatabaseName() + "\" Reference=1002,9999,1001"));
    CartPlayer& player = c.player();
    ASSERT_TRUE(player.isListPlayer());
    ASSERT_EQ(player.list().count(), 2);
    EXPECT_EQ(player.list().items()[0].cart.CartNumber, 1002);
    EXPECT_EQ(player.list().items()[1].cart.CartNumber, 1001);
    // The title shows the current item and the list length.
    EXPECT_EQ(c.lblTitle->text(), "Traffic Bed  [1 of 2]");
    EXPECT_TRUE(c.cmdList->isEnabled());
}

TEST_F(frmPlayersTest, FourPlayersLieWhollyInsideTheWindowAtEitherSize)
{
    frmMain& w = stationWindow();
    frmPlayers& window = players(w);
    // Both sizes are checked in turn, and each failure names the width that caused it.
    for (const QSize size : {QSize(1600, 1000), QSize(1280, 800)}) {
        w.resize(size);
        QApplication::processEvents();
        // The control geometries are relative to their parent, so they are compared with the
        // window's rect in its own coordinates.
        const QRect inside = window.rect();
        ASSERT_FALSE(inside.isEmpty()) << size.width();
        // The players window's origin is mapped into the main window to check that all of it lies
        // inside.
        EXPECT_TRUE(w.rect().contains(QRect(window.mapTo(&w, QPoint(0, 0)), window.size()))) << size.width();
        QList<QRect> taken;
        for (int n = 1; n <= 4; ++n) {
            const ctlPlayer& c = *window.control(n);
            const QRect at = c.geometry();
            EXPECT_TRUE(inside.contains(at)) << size.width() << " player " << n;
            EXPECT_GE(at.height(), c.minimumSizeHint().height()) << size.width() << " player " << n;
            EXPECT_GE(at.width(), frmPlayers::PlayerMinWidth) << size.width() << " player " << n;
            for (const QRect& other : taken)
                EXPECT_FALSE(at.intersects(other)) << size.width() << " player " << n;
            taken << at;
            // Every button shows whole.
            for (const QPushButton* button : {c.cmdPlay, c.cmdPause, c.cmdStop, c.cmdHook, c.cmdList, c.cmdDetails})
                EXPECT_TRUE(c.rect().contains(button->geometry())) << size.width() << " player " << n;
        }
        // The rows hold as many players each: no lone player under a row of three.
        QMap<int, int> perRow;
        // Players are grouped by their top edge. Two rows of two give counts {2, 2} and pass;
        // three over one give {3, 1} and fail, because counts.count(3) is 1, not 2.
        for (const QRect& r : taken)
            ++perRow[r.top()];
        const QList<int> counts = perRow.values();
        EXPECT_EQ(counts.count(counts.first()), counts.size()) << size.width();
    }
}

TEST_F(frmPlayersTest, TheListWindowFollowsTheListAndRefusesToRemoveAPlayedCart)
{
    frmMain& w = stationWindow();
    // Only this cart has an extro, at 0.5 s of its 1 s. The test relies on the segue then moving
    // the list to the second cart.
    addCart(w, 1001, "Weather Sting", 1.0, {0, 0, 0.5f});
    addCart(w, 1002, "Traffic Bed", 1.0);
    addCart(w, 1003, "News Jingle", 1.0);
    frmPlayers& window = players(w);
    ASSERT_TRUE(window.loadFreePlayer({1001, 1002}, false));
    ctlPlayer& c = *window.control(1);
    CartPlayer& player = c.player();
    c.cmdList->click();
    auto* list = child<frmListPlayerList>(w);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->windowTitle(), "Player 1 - List");
    // The current item is marked with ▶ and the others with three spaces, then the cart number,
    // two spaces and the title.
    EXPECT_EQ(rows(*list->lstItems), (QStringList{"\u25B6 1001  Weather Sting", "   1002  Traffic Bed"}));

    ASSERT_TRUE(player.append(*w.components().playoutAudio->cart(1003)));  // ListItemAdded
    EXPECT_EQ(list->lstItems->count(), 3);
    // Index 2 is the cart 1003 just appended, so the list is back to two rows.
    ASSERT_TRUE(player.removeItem(2));  // ListItemRemoved
    EXPECT_EQ(list->lstItems->count(), 2);

    // The segue makes the second cart current; the first, played, stays in the list.
    player.play();
    ASSERT_TRUE(QTest::qWaitFor([&player] { return player.list().current() == 1; }, kWaitMs));
    EXPECT_EQ(rows(*list->lstItems), (QStringList{"   1001  Weather Sting", "\u25B6 1002  Traffic Bed"}));
    // Row 0 is the cart already played. The prompt's Ok is queued before the click, and the
    // refusal leaves both rows.
    list->lstItems->setCurrentRow(0);
    prompts.answer(PromptAnswer::Ok);
    list->cmdRemove->click();
    ASSERT_FALSE(prompts.records().isEmpty());
    EXPECT_EQ(prompts.records().last().text, "You cannot remove items that have already been played");
    EXPECT_EQ(prompts.records().last().icon, PromptIcon::Exclamation);
    EXPECT_EQ(list->lstItems->count(), 2);

    // The first stop ends the play. The second, on a stopped player, clears the list, which
    // empties the window.
    player.stop();
    player.stop();  // ListCleared
    EXPECT_EQ(list->lstItems->count(), 0);
    // The list window keeps following player 1, so the cart loaded onto the free player appears
    // there as the new current row.
    ASSERT_TRUE(window.loadFreePlayer({1003}, false));  // Opened
    EXPECT_EQ(rows(*list->lstItems), (QStringList{"\u25B6 1003  News Jingle"}));
}

TEST_F(frmPlayersTest, TheDetailsWindowShowsTheCartItsConditionNamesAndNoOther)
{
    frmMain& w = stationWindow();
    addCart(w, 1001, "Weather Sting", 1.0);
    addCart(w, 1002, "Traffic Bed", 1.0);
    frmPlayers& window = players(w);
    ASSERT_TRUE(window.loadFreePlayer({1002}, false));
    window.control(1)->cmdDetails->click();
    auto* details = child<frmItemDetails>(w);
    ASSERT_NE(details, nullptr);
    EXPECT_EQ(details->windowTitle(), "Cart Details - 1002");
    const auto shown = [details] {
        QStringList texts;
        for (const QLabel* label : details->findChildren<QLabel*>())
            texts << label->text();
        return texts;
    };
    EXPECT_TRUE(shown().contains("Traffic Bed"));

    struct Case {
        QString condition;
        bool shows;
    };
    // Only a condition for one existing cart shows. A condition matching two carts, one on a
    // title, or one naming no cart is refused.
    const Case cases[] = {
        {ItemDetails::conditionFor(1001), true},
        {"[HDReference]=\"1002\" OR [HDReference]=\"1001\"", false},
        {"[Title]=\"Weather Sting\"", false},
        {ItemDetails::conditionFor(4242), false},  // no such cart
    };
    for (const Case& cs : cases) {
        // An Ok is queued only for the cases expected to fail, since only those raise a prompt.
        if (!cs.shows)
            prompts.answer(PromptAnswer::Ok);
        EXPECT_EQ(details->setCondition(cs.condition), cs.shows) << cs.condition.toStdString();
        if (!cs.shows) {
            EXPECT_EQ(prompts.records().last().text, "There is no cart for " + cs.condition);
        }
    }
    // The one accepted case set cart 1001; the refused ones after it changed nothing.
    EXPECT_EQ(details->windowTitle(), "Cart Details - 1001");
    EXPECT_TRUE(shown().contains("Weather Sting"));
    EXPECT_FALSE(shown().contains("Traffic Bed"));
}

TEST_F(frmPlayersTest, TheMonitorShowsAndFiresTheLinesThePlayersDrive)
{
    using namespace Hardware3_FN;
    frmMain& w = onAirStationWindow();
    const LineTable& lines = players(w).lines();
    w.mnuHardwareMonitor->trigger();
    auto* monitor = child<frmHardwareMonitor>(w);
    ASSERT_NE(monitor, nullptr);
    EXPECT_EQ(monitor->findChild<QLabel*>("lblCard1Status")->text(), "Software card 1 - 8 lines");
    EXPECT_FALSE(monitor->lampLit(2));

    ASSERT_TRUE(players(w).loadFreePlayer({1001}, true));
    // The lamps are read after an explicit refresh each time the lines change.
    monitor->refresh();
    EXPECT_TRUE(monitor->lampLit(2));
    players(w).control(1)->cmdStop->click();
    monitor->refresh();
    EXPECT_FALSE(monitor->lampLit(2));

    // A line fired by hand reaches the players' table; one on a card not driven here is
    // refused and changes nothing.
    monitor->txtLine->setValue(5);
    // The combo's index is taken to be the LineAction value.
    monitor->cboAction->setCurrentIndex(int(LineAction::Set));
    monitor->cmdFire->click();
    EXPECT_TRUE(lines.state(5).on);
    EXPECT_TRUE(monitor->lampLit(5));
    monitor->txtLine->setValue(150);
    prompts.answer(PromptAnswer::Ok);
    EXPECT_FALSE(monitor->fireLine());
    EXPECT_EQ(prompts.records().last().text,
              "Line 150 is on card 2, which this workstation does not drive (see its Audio Settings)");
    EXPECT_FALSE(lines.state(150).on);
}

TEST_F(frmPlayersTest, ThePlayersShowThemselvesAfreshWhenAUserLogsOn)
{
    frmMain& w = stationWindow();
    ctlPlayer& c = *players(w).control(1);
    // Placeholder text that only a fresh redraw of the player would replace with "(empty)".
    c.lblTitle->setText("(shown before)");
    dialogs.answerLogon(Credentials{station.adminLogin, station.adminPassword});
    w.Logon(false);
    ASSERT_TRUE(w.components().directory->currentUser().has_value());
    EXPECT_EQ(c.lblTitle->text(), "(empty)");
}

// The program's end unloads the players: every line they, their carts' cues and the hand of
// the monitor set goes off on the card, not only the lines of the players' states.
TEST_F(frmPlayersTest, TheLinesThePlayersSetGoOffWhenTheyAreUnloaded)
{
    using namespace Hardware3_FN;
    frmMain& w = onAirStationWindow();
    LineTable& lines = players(w).lines();
    auto* card = dynamic_cast<SoftwareHardwareDriver*>(lines.driver(1));
    ASSERT_NE(card, nullptr);
    // The shared pointer lets the connected lambda and the test read the same levels, which hold
    // whatever the card last reported.
    auto shown = std::make_shared<HardwareDriver::Levels>();
    QObject::connect(card, &SoftwareHardwareDriver::levelsChanged, [card, shown] { *shown = card->levels(); });
    ASSERT_TRUE(players(w).loadFreePlayer({1001}, true));
    ASSERT_TRUE(lines.setLine(5, LineAction::Set));
    ASSERT_TRUE(lines.setLine(6, LineAction::Flash));
    ASSERT_TRUE(lines.setLine(7, LineAction::Pulse));
    EXPECT_TRUE(card->level(2) && card->level(5) && card->level(7));

    // Deleting the players window unloads them. The card's last reported levels must then have no
    // line on, checked with none().
    delete &players(w);
    EXPECT_TRUE(shown->none()) << "the card was left showing " << shown->to_string();
}

// The sound output the players play on goes while a cart plays (acted out by the null
// device's stream stalling), and comes back.
TEST_F(frmPlayersTest, ALostSoundOutputStopsThePlayerLogsWhatWasHeardAndIsShownUntilItIsBack)
{
    frmMain& w = stationWindow();
    addCart(w, 1001, "Long Bed", 6.0);
    addCart(w, 1002, "Short Sting", 0.5);
    frmPlayers& window = players(w);
    CartPlayer& player = window.control(1)->player();
    EXPECT_FALSE(window.lblNoSoundOutput->isVisibleTo(&window));
    ASSERT_TRUE(window.loadFreePlayer({1001}, true));
    ASSERT_TRUE(QTest::qWaitFor([&player] { return player.elapsedSeconds() > 0.5; }, kWaitMs));

    // The destructor runs however the test leaves, even through a failing ASSERT, so the null
    // stream is always restored for the tests that follow.
    struct BackAfterwards {
        ~BackAfterwards()
        {
            AudioEngine::instance().returnNullStream();
            if (!QTest::qWaitFor([] { return AudioEngine::instance().isHeard(QStringLiteral("null")); }, kWaitMs))
                ADD_FAILURE() << "the null device did not come back for the tests after this one";
        }
    } back;
    // Read just before the stall. The logged duration must lie from 0.05 s below this to 0.5 s
    // above it, so the time taken to notice the loss is not logged.
    const double heardBefore = player.elapsedSeconds();
    // The loss raises a prompt, so its answer is queued first.
    prompts.answer(PromptAnswer::Ok);
    AudioEngine::instance().loseNullStream(AudioEngine::StreamLoss::Stalls);
    ASSERT_TRUE(QTest::qWaitFor([&player] { return player.state() == PlayerEvent::Loaded; }, kWaitMs));
    ASSERT_FALSE(prompts.texts().isEmpty());
    EXPECT_TRUE(prompts.texts().last().contains("the sound output null was lost")) << prompts.texts().last().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&window] { return window.lblNoSoundOutput->isVisibleTo(&window); }, kWaitMs));
    EXPECT_EQ(window.lblNoSoundOutput->text(), "No sound output");
    // The control's top must not be above the label's bottom, so the label is never covered.
    EXPECT_GE(window.control(1)->geometry().top(), window.lblNoSoundOutput->geometry().bottom()) << "nothing hides it";

    // The play is logged with what was heard up to the stall, not the second it took to notice.
    const int today = DayNumber::fromDate(QDate::currentDate());
    // Plays are stored through a queue, so the logs are read only after it has stored everything.
    ASSERT_TRUE(w.components().playQueue->waitUntilStored(kWaitMs));
    QList<PlayRecord> plays = w.components().playoutLogging->playsOfDay(today);
    ASSERT_EQ(plays.size(), 1);
    EXPECT_EQ(plays[0].CartNumber, 1001);
    EXPECT_GE(plays[0].PlayedDuration, heardBefore - 0.05);
    EXPECT_LT(plays[0].PlayedDuration, heardBefore + 0.5);

    // Meanwhile a player still runs its course, and what no one heard is not logged.
    ASSERT_TRUE(window.loadFreePlayer({1002}, true));
    CartPlayer& second = window.control(2)->player();
    EXPECT_EQ(second.state(), PlayerEvent::Playing);
    ASSERT_TRUE(QTest::qWaitFor([&second] { return second.state() == PlayerEvent::Loaded; }, kWaitMs));
    ASSERT_TRUE(w.components().playQueue->waitUntilStored(kWaitMs));
    EXPECT_EQ(w.components().playoutLogging->playsOfDay(today).size(), 1);

    AudioEngine::instance().returnNullStream();
    ASSERT_TRUE(QTest::qWaitFor([&window] { return !window.lblNoSoundOutput->isVisibleTo(&window); }, kWaitMs));
    // With the label hidden, player 1 moves back to the top of the window.
    EXPECT_EQ(window.control(1)->geometry().top(), 0);
}

// A card that is not there is never quietly replaced by the null device: the window says so
// and the plays on it are not logged; the players on the null device, chosen, play as ever.
TEST_F(frmPlayersTest, PlayersOnAMissingCardShowNoSoundOutputAndTheirPlaysAreNotLogged)
{
    ASSERT_TRUE(prepareStation(station, path("station")));
    // A random name, so no real device can match it.
    const QString card = "Havrel test card " + QUuid::createUuid().toString(QUuid::WithoutBraces);
    AudioSettings settings;
    ASSERT_TRUE(settings.loadProfile(station.profile));
    settings.setOutputDevice(AudioSettings::NullDevice);
    // Player 1 keeps the null device and only player 2 is set to the missing card.
    settings.setPlayerDevice(2, card);
    ASSERT_TRUE(settings.saveProfile());
    // Every test of this program plays on the null device by HAVREL_AUDIO_OUTPUT; here the
    // players' own choices count while the window opens their devices.
    const QByteArray forced = qgetenv("HAVREL_AUDIO_OUTPUT");
    // Cleared only while the window opens its devices, then restored at once so the other tests
    // still play on the null device.
    qunsetenv("HAVREL_AUDIO_OUTPUT");
    frmMain& w = stationWindow();
    qputenv("HAVREL_AUDIO_OUTPUT", forced);
    addCart(w, 1001, "Station Ident", 0.5);
    addCart(w, 1002, "Jingle", 0.5);
    frmPlayers& window = players(w);
    EXPECT_TRUE(window.lblNoSoundOutput->isVisibleTo(&window));
    EXPECT_EQ(window.lblNoSoundOutput->text(), "No sound output");
    EXPECT_TRUE(window.lblNoSoundOutput->toolTip().contains(card)) << window.lblNoSoundOutput->toolTip().toStdString();

    CartPlayer& onNull = window.control(1)->player();
    CartPlayer& onMissing = window.control(2)->player();
    ASSERT_TRUE(onNull.load({*w.components().playoutAudio->cart(1001)}));
    ASSERT_TRUE(onMissing.load({*w.components().playoutAudio->cart(1002)}));
    onNull.play();
    onMissing.play();
    // The player on the missing card still plays through. The log that follows shows that only
    // cart 1001, on "null", was recorded.
    EXPECT_EQ(onMissing.state(), PlayerEvent::Playing) << "it runs its course on a stand-in clock";
    for (CartPlayer* p : {&onNull, &onMissing})
        ASSERT_TRUE(QTest::qWaitFor([p] { return p->state() == PlayerEvent::Loaded; }, kWaitMs));
    ASSERT_TRUE(w.components().playQueue->waitUntilStored(kWaitMs));
    const QList<PlayRecord> plays = w.components().playoutLogging->playsOfDay(DayNumber::fromDate(QDate::currentDate()));
    QStringList logged;
    for (const PlayRecord& play : plays)
        logged << QString("cart %1 on %2 for %3 s").arg(play.CartNumber).arg(play.Hardware).arg(play.PlayedDuration);
    ASSERT_EQ(plays.size(), 1) << logged.join(", ").toStdString();
    EXPECT_EQ(plays[0].CartNumber, 1001);
    EXPECT_EQ(plays[0].Hardware, "null");
}

}  // namespace
