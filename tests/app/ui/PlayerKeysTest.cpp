/*
 * Drives the logged-on main window with key presses to check how player keys play, stop and load
 * carts, and how keys that no player holds are passed on. Each test calls start, which seeds a
 * station with tone carts 1001 and 1002 and a cart 1003 that has no audio, and can store a
 * player-key map in the profile before logon. browserSelecting then opens the audio browser,
 * searches for "tone" and leaves one cart selected, or none. reaches polls a player's state, and
 * KeyPressCounter, installed as an event filter on the cart list, shows whether a key got through
 * to the list.
 */
#include "app/Havrel3_Manager_FN.h"
#include "components/AudioSettings.h"
#include "components/CartRecord.h"
#include "components/FeatureRequests.h"
#include "components/PlayoutAudio.h"
#include "components/SettingsProfile.h"
#include "components/ui/ctlBrowser.h"
#include "players/PlayerEvents.h"
#include "players/ui/frmPlayers.h"
#include "reports/ui/frmAudioBrowser.h"
#include "support/ui/MainWindowFixture.h"
#include "app/ui/LogoMdiArea.h"

#include "../../components/CartStoreTestFiles.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <QTreeView>

namespace {

// Only a ceiling for qWaitFor: a wait that succeeds returns as soon as its condition holds.
constexpr int kWaitMs = 20000;  // a guard only

// Counts the key presses that reach a widget.
class KeyPressCounter : public QObject {
public:
    // Counts KeyPress events only; key releases and repeats sent as KeyPress events are counted
    // alike.
    int presses = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress)
            ++presses;
        // Returning false passes every event on, so the counter observes without swallowing
        // anything.
        return false;
    }
};

// The main window on a station with two carts of tone and one without audio, the audio
// browser open and listing them.
class PlayerKeysTest : public MainWindowTest {
protected:
    // Writes a tone file named after the cart number into the test folder and returns a record
    // whose Length and End are both 30 seconds.
    CartRecord toneCart(int number, const QString& title)
    {
        const QString file = path(QString::number(number) + ".wav");
        writeFile(file, cartfiles::sineWav(30000, 48000, 1, 440.0));
        CartRecord record;
        record.CartNumber = number;
        record.Description = title;
        record.FileName = file;
        record.Length = 30.0f;
        record.End = 30.0f;
        return record;
    }

    // Starts the window; 'storedKeys' (when given) is stored as the profile's player keys first.
    frmMain& start(const std::optional<QString>& storedKeys = std::nullopt)
    {
        // The third cart has no file and a Length of -1, which is the case the shift-load test
        // expects to be refused for having no audio.
        CartRecord silent;
        silent.CartNumber = 1003;
        silent.Description = "Tone without audio";
        silent.Length = -1.0f;
        EXPECT_TRUE(prepareStation(station, path("station")));
        EXPECT_TRUE(addStationCarts(station, {toneCart(1001, "Tone one"), toneCart(1002, "Tone two"), silent}));
        // The map is saved before loggedOnWindow so the window finds it while starting; the
        // broken-map test depends on this order.
        if (storedKeys) {
            SettingsProfile profile;
            EXPECT_TRUE(profile.load(station.profile));
            profile.setValue("AudioSettings", "PlayerKeys", *storedKeys);
            EXPECT_TRUE(profile.save());
        }
        return loggedOnWindow();
    }

    // Reaches the players through the frmPlayers child of picPlayers rather than through a member
    // of frmMain.
    static CartPlayers& players(frmMain& w) { return w.picPlayers->findChild<frmPlayers*>()->players(); }

    // The audio browser shown, listing the tone carts, with 'cart' selected (0: none).
    static frmAudioBrowser& browserSelecting(frmMain& w, int cart)
    {
        // Requesting the feature puts the browser in an MDI subwindow; the loop keeps the last
        // frmAudioBrowser it finds among them.
        w.requests().request(Feature::AudioBrowser);
        frmAudioBrowser* browser = nullptr;
        for (QMdiSubWindow* frame : w.mdiArea->subWindowList())
            if (auto* found = qobject_cast<frmAudioBrowser*>(frame->widget()))
                browser = found;
        browser->browser->setSettings(R"(SearchText="tone")");
        browser->browser->search();
        // The search completes asynchronously, so selection waits until it has finished and the
        // carts are listed.
        EXPECT_TRUE(QTest::qWaitFor([browser] { return !browser->browser->isSearching(); }, kWaitMs));
        // Clearing first makes cart 0 mean no selection, which the EXPECT_EQ then checks as
        // selectedCart() == 0.
        browser->browser->lstCarts->clearSelection();
        if (cart)
            browser->browser->selectCart(cart);
        EXPECT_EQ(browser->browser->selectedCart(), cart);
        return *browser;
    }

    static bool reaches(const CartPlayer& player, int state)
    {
        // Captures the player by reference and returns false if the state is not reached within
        // kWaitMs.
        return QTest::qWaitFor([&] { return player.state() == state; }, kWaitMs);
    }

    // Gives 0 for an empty player, the same value browserSelecting uses for no selection.
    static int loadedCart(const CartPlayer& player) { return player.currentCart() ? player.currentCart()->CartNumber : 0; }
};

// F2 alone toggles player 2: the first press plays the 1002 it already holds, even though 1001 is
// selected in the browser, and the second press stops it back to Loaded.
TEST_F(PlayerKeysTest, F2OverTheAudioBrowserPlaysAndStopsPlayer2AndNeverReachesTheBrowser)
{
    frmMain& w = start();
    CartPlayer& second = *players(w).player(2);
    ASSERT_TRUE(second.load({*w.components().playoutAudio->cart(1002)}));
    QTreeView* list = browserSelecting(w, 1001).browser->lstCarts;
    KeyPressCounter counter;
    list->installEventFilter(&counter);

    QTest::keyClick(list, Qt::Key_F2);
    EXPECT_TRUE(reaches(second, PlayerEvent::Playing));
    EXPECT_EQ(loadedCart(second), 1002) << "the key alone plays what the player holds";
    QTest::keyClick(list, Qt::Key_F2);
    EXPECT_TRUE(reaches(second, PlayerEvent::Loaded));
    EXPECT_EQ(players(w).player(1)->state(), PlayerEvent::Empty);
    // A key held down repeats; the player is not started again by it.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_F2, Qt::NoModifier, QString(), true);
    // The final constructor argument marks the event as auto-repeat; the counter staying at 0
    // shows that player keys and their repeats never reach the list.
    QApplication::sendEvent(list, &repeat);
    EXPECT_EQ(second.state(), PlayerEvent::Loaded);
    EXPECT_EQ(counter.presses, 0);

    // A key that is no player's goes on to the browser.
    QTest::keyClick(list, Qt::Key_F9);
    // F9 belongs to no player under the standard keys, so the filter sees exactly this one press.
    EXPECT_EQ(counter.presses, 1);
}

// Shift with F1 loads the browser's selected cart into player 1. Refused loads produce the same
// prompts a drop of that cart would.
TEST_F(PlayerKeysTest, ShiftWithAPlayersKeyLoadsTheSelectedCartRefusedAsADropWouldBe)
{
    frmMain& w = start();
    CartPlayer& first = *players(w).player(1);
    frmAudioBrowser& browser = browserSelecting(w, 1001);
    QTreeView* list = browser.browser->lstCarts;

    QTest::keyClick(list, Qt::Key_F1, Qt::ShiftModifier);
    EXPECT_TRUE(reaches(first, PlayerEvent::Loaded));
    EXPECT_EQ(loadedCart(first), 1001);

    // Playing, the player takes no other cart; a cart without audio is left out; with
    // nothing selected nothing is loaded. The player keeps what it held each time.
    QTest::keyClick(list, Qt::Key_F1);
    ASSERT_TRUE(reaches(first, PlayerEvent::Playing));
    // Each row pairs the cart selected before Shift+F1 with the single prompt it should raise; an
    // empty text means no prompt at all. The row for 1002 runs while player 1 is still playing.
    const struct {
        int selected;
        QString told;
    } refusals[] = {
        {1002, "Player 1 is playing. Stop it before loading another cart into it"},
        {1003, "Cart 1003 (Tone without audio) has no audio to play, so it was left out"},
        {0, {}},
    };
    for (const auto& r : refusals) {
        SCOPED_TRACE(r.selected);
        // Stopping here separates the two refusals, so that 1003 is refused only for its missing
        // audio and not because the player is busy.
        if (r.selected == 1003) {
            QTest::keyClick(list, Qt::Key_F1);  // stopped: only the missing audio refuses it
            ASSERT_TRUE(reaches(first, PlayerEvent::Loaded));
        }
        prompts.clear();
        // An Ok is queued only when a prompt is expected, so an unexpected prompt shows up in
        // texts() rather than being answered silently.
        if (!r.told.isEmpty())
            prompts.answer(PromptAnswer::Ok);
        browserSelecting(w, r.selected);
        QTest::keyClick(list, Qt::Key_F1, Qt::ShiftModifier);
        EXPECT_EQ(prompts.texts(), r.told.isEmpty() ? QStringList() : QStringList{r.told});
        EXPECT_EQ(loadedCart(first), 1001);
    }
}

// The stored map "P=1 F1=2" gives the letter P to player 1 and F1 to player 2, both loaded
// beforehand. In the search box P is typed as text, but F1 still plays player 2.
TEST_F(PlayerKeysTest, InTextBoxesOnlyFunctionKeysAreOffered)
{
    frmMain& w = start("P=1 F1=2");
    players(w).player(1)->load({*w.components().playoutAudio->cart(1001)});
    players(w).player(2)->load({*w.components().playoutAudio->cart(1002)});
    frmAudioBrowser& browser = browserSelecting(w, 1001);
    auto* search = browser.findChild<QLineEdit*>("txtSearch");
    ASSERT_NE(search, nullptr);
    search->clear();

    QTest::keyClick(search, Qt::Key_P);
    EXPECT_EQ(search->text(), "p");
    QTest::keyClick(search, Qt::Key_F1);
    EXPECT_TRUE(reaches(*players(w).player(2), PlayerEvent::Playing));
    // Player 1 still Loaded shows that the P typed into the box was not taken as its key.
    EXPECT_EQ(players(w).player(1)->state(), PlayerEvent::Loaded) << "typing is never taken";

    // Outside a text box the letter is the player's.
    QTest::keyClick(browser.browser->lstCarts, Qt::Key_P);
    EXPECT_TRUE(reaches(*players(w).player(1), PlayerEvent::Playing));
    EXPECT_EQ(search->text(), "p");
}

// Calls PlayerKeys directly: it returns 0 when it consumed the key and returns the key itself
// otherwise.
TEST_F(PlayerKeysTest, AKeyThePlayersDoNotHoldComesBackUnchanged)
{
    frmMain& w = start();
    CartPlayers& all = players(w);
    const int count = all.count();
    // Key_F1 + count is a standard key for a player this run lacks; for example, with 4 players it
    // is F5, so count must stay below the standard key count.
    ASSERT_LT(count, PlayerKeyMap::StandardKeyCount) << "a standard key of a player the run lacks is tested";
    const struct {
        int key;
        bool shift;
        QString cart;
        CartPlayers* players;
        int answer;
    } cases[] = {
        {Qt::Key_F9, false, "1001", &all, Qt::Key_F9},
        {Qt::Key_F10, true, "1001", &all, Qt::Key_F10},
        {Qt::Key_A, false, "", &all, Qt::Key_A},
        {Qt::Key_F1 + count, true, "1001", &all, Qt::Key_F1 + count},  // no such player in this run
        {Qt::Key_F1, true, "1001", nullptr, Qt::Key_F1},               // no players at all
        {Qt::Key_F1, true, "1001", &all, 0},
    };
    // Only the last row is consumed: Shift+F1 with cart text "1001" loads player 1, which the
    // check after the loop confirms. A null player list or a plain letter returns the key
    // unchanged.
    for (const auto& c : cases) {
        SCOPED_TRACE(QString::number(c.key, 16).toStdString());
        EXPECT_EQ(Havrel3_Manager_FN::PlayerKeys(w.components(), c.players, c.key, c.shift, c.cart), c.answer);
    }
    EXPECT_EQ(loadedCart(*all.player(1)), 1001) << "the cart text was fetched";
    // The last existing player stays empty, so the key beyond the player count was not given to a
    // neighbouring player.
    EXPECT_EQ(all.player(count)->state(), PlayerEvent::Empty);
}

TEST_F(PlayerKeysTest, ABrokenStoredMapIsReportedAndTheStandardKeysWork)
{
    // The Ok is queued before start because the report appears while the window is starting.
    prompts.answer(PromptAnswer::Ok);
    // "F2" has no player number, so the whole map is refused, reported once and logged. Until it
    // is set again, the standard keys apply, so Shift+F2 and F2 work on player 2.
    frmMain& w = start("F1=1 F2");
    ASSERT_EQ(prompts.records().size(), 1);
    EXPECT_EQ(prompts.records()[0].text, "The player keys in the Audio Settings cannot be used: \"F2\" is not a key "
                                         "and a player number.\n\nUntil they are set again, F1 to F8 play and stop "
                                         "players 1 to 8.");
    EXPECT_TRUE(logTexts().contains("Player keys not usable (\"F2\" is not a key and a player number), so F1 to F8 "
                                    "play and stop players 1 to 8"));

    QTreeView* list = browserSelecting(w, 1002).browser->lstCarts;
    QTest::keyClick(list, Qt::Key_F2, Qt::ShiftModifier);
    EXPECT_EQ(loadedCart(*players(w).player(2)), 1002);
    QTest::keyClick(list, Qt::Key_F2);
    EXPECT_TRUE(reaches(*players(w).player(2), PlayerEvent::Playing));
}

// Keys changed in the Audio Settings work at once, and are kept in the profile.
TEST_F(PlayerKeysTest, KeysChangedInTheAudioSettingsWorkAtOnce)
{
    frmMain& w = start();
    const int count = w.components().audioSettings->configuredNumberPlayers();
    AudioSettingsChoice chosen{count, 0};
    // The choice keeps the player count and gives only F12 to player 1, so F1 stops being a player
    // key as soon as the dialog closes.
    chosen.playerKeys = PlayerKeyMap({{Qt::Key_F12, 1}});
    dialogs.answerAudioSettings(chosen);
    prompts.answer(PromptAnswer::Ok);
    w.mnuAudioSetup->trigger();

    EXPECT_FALSE(players(w).isPlayerKey(Qt::Key_F1));
    EXPECT_TRUE(players(w).isPlayerKey(Qt::Key_F12));
    AudioSettings reread;
    ASSERT_TRUE(reread.loadProfile(station.profile));
    // Rereading the profile shows the map was saved as well as applied.
    EXPECT_EQ(reread.playerKeys(), chosen.playerKeys);
}

}  // namespace
