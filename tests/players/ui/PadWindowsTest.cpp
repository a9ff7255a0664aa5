/*
 * Exercises the pad window inside the main window's MDI area. Pad requests with the actions "add",
 * "open" or none open or reuse one frmPad. Its cart buttons follow a running order that PadOrder
 * keeps per user login. Clicking a button for an existing cart sends a "play" request to the
 * CartPlayers handler. The browse button puts the pad into a disabled, waiting state until the
 * audio browser closes, and a cart selected by then replaces the current button.
 */
#include "app/ui/LogoMdiArea.h"
#include "components/CartRecord.h"
#include "components/FeatureRequests.h"
#include "components/ui/ctlBrowser.h"
#include "players/PadOrder.h"
#include "players/ui/frmPad.h"
#include "reports/ui/frmAudioBrowser.h"
#include "support/ui/MainWindowFixture.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace {

class PadWindowsTest : public MainWindowTest {
protected:
    static QList<CartRecord> carts()
    {
        // Four carts, 1001 to 1004, each 30 s long, are given to the station.
        QList<CartRecord> carts;
        const char* titles[] = {"Morning Show Intro", "Traffic Bed", "Morning Weather", "News Sting"};
        for (int i = 0; i < 4; ++i) {
            CartRecord r;
            r.CartNumber = 1001 + i;
            r.Description = QString::fromLatin1(titles[i]);
            r.Length = 30.0f;
            carts << r;
        }
        return carts;
    }

    template <typename Window>
    static Window* find(frmMain& w)
    {
        // Returns the first MDI subwindow whose widget is a Window, or null if none is.
        for (QMdiSubWindow* frame : w.mdiArea->subWindowList())
            if (auto* found = qobject_cast<Window*>(frame->widget()))
                return found;
        return nullptr;
    }

    static QStringList buttons(const frmPad& pad)
    {
        QStringList texts;
        for (const QPushButton* button : pad.cartButtons())
            texts << button->text().replace('\n', ' ');
        return texts;
    }

    static void requestPad(frmMain& w, const QString& action, const QList<int>& carts)
    {
        FeatureRequest request{Feature::Pad, action};
        request.carts = carts;
        w.requests().request(request);
    }
};

TEST_F(PadWindowsTest, RequestsFillTheRunningOrderKeptForTheUserAndButtonsPlayTheirCarts)
{
    frmMain& w = loggedOnWindowWithCarts(carts());
    QList<FeatureRequest> played;
    w.requests().setHandler(Feature::CartPlayers, [&played](const FeatureRequest& r) { played << r; });

    // "add" appends to the order, and the first request opens the pad.
    requestPad(w, "add", {1003, 1001});
    frmPad* pad = find<frmPad>(w);
    ASSERT_NE(pad, nullptr);
    EXPECT_TRUE(pad->isVisible());
    requestPad(w, "add", {1003, 4242});
    // Duplicates are kept, and an unknown cart keeps its place with a "(no such cart)" label.
    EXPECT_EQ(buttons(*pad), (QStringList{"1003 Morning Weather", "1001 Morning Show Intro", "1003 Morning Weather",
                                          "4242 (no such cart)"}));
    // The order is saved under the logged-on login, so loading it afresh gives the same list.
    EXPECT_EQ(PadOrder::load(station.adminLogin).carts(), (QList<int>{1003, 1001, 1003, 4242}));

    // Button 1 holds 1001 and button 3 the missing 4242; of the two clicks only the first reaches
    // the handler.
    QTest::mouseClick(pad->cartButtons()[1], Qt::LeftButton);
    QTest::mouseClick(pad->cartButtons()[3], Qt::LeftButton);
    ASSERT_EQ(played.size(), 1) << "a cart that does not exist is not played";
    EXPECT_EQ(played[0].action, "play");
    EXPECT_EQ(played[0].carts, QList<int>{1001});

    // The browser's "send to pad" goes to the end of the order.
    Q_EMIT find<frmAudioBrowser>(w)->browser->sendToPad({1002});
    EXPECT_EQ(PadOrder::load(station.adminLogin).carts(), (QList<int>{1003, 1001, 1003, 4242, 1002}));

    // "open" replaces the whole order instead of appending to it.
    requestPad(w, "open", {1004, 1002});
    EXPECT_EQ(buttons(*pad), (QStringList{"1004 News Sting", "1002 Traffic Bed"}));
    EXPECT_EQ(PadOrder::load(station.adminLogin).carts(), (QList<int>{1004, 1002}));

    // Shown again with no action, the pad is as it was; another user sees his own.
    requestPad(w, QString(), {1001});
    EXPECT_EQ(find<frmPad>(w), pad);
    EXPECT_EQ(buttons(*pad), (QStringList{"1004 News Sting", "1002 Traffic Bed"}));
    // Another user has no saved order here, so the pad empties. Switching back restores the first
    // user's buttons.
    pad->setUser("someone else");
    EXPECT_TRUE(buttons(*pad).isEmpty());
    pad->setUser(station.adminLogin);
    EXPECT_EQ(buttons(*pad), (QStringList{"1004 News Sting", "1002 Traffic Bed"}));
}

TEST_F(PadWindowsTest, AskingForACartWaitsForTheBrowserUntilItIsClosed)
{
    frmMain& w = loggedOnWindowWithCarts(carts());
    requestPad(w, "open", {1001, 1002});
    frmPad* pad = find<frmPad>(w);
    ASSERT_NE(pad, nullptr);
    QList<int> played;
    w.requests().setHandler(Feature::CartPlayers, [&played](const FeatureRequest& r) { played << r.carts; });
    QTest::mouseClick(pad->cartButtons()[1], Qt::LeftButton);  // the current button
    EXPECT_EQ(played, QList<int>{1002});

    // Browsing opens the audio browser's window and leaves the pad disabled while it waits.
    pad->cmdBrowse->click();
    frmAudioBrowser* browser = find<frmAudioBrowser>(w);
    ASSERT_NE(browser, nullptr);
    EXPECT_TRUE(browser->parentWidget()->isVisible());
    EXPECT_TRUE(pad->isWaitingForCart());
    EXPECT_FALSE(pad->isEnabled());

    // Closed without a choice: the wait ends and the pad is as it was.
    browser->parentWidget()->close();
    EXPECT_FALSE(pad->isWaitingForCart());
    EXPECT_TRUE(pad->isEnabled());
    EXPECT_EQ(buttons(*pad), (QStringList{"1001 Morning Show Intro", "1002 Traffic Bed"}));

    // Closed with a cart chosen: it goes on the current button.
    pad->cmdBrowse->click();
    ASSERT_TRUE(pad->isWaitingForCart());
    // The search text is set through the browser's settings string. The search runs
    // asynchronously, so the test waits up to 20 s for isSearching to turn false.
    browser->browser->setSettings(R"(SearchText="news")");
    browser->browser->search();
    ASSERT_TRUE(QTest::qWaitFor([browser] { return !browser->browser->isSearching(); }, 20000));
    browser->browser->selectCart(1004);
    ASSERT_EQ(browser->browser->selectedCart(), 1004);
    // Escape closes the browser with 1004 selected. That ends the wait, replaces the current
    // button's 1002, and saves the new order.
    QTest::keyClick(browser, Qt::Key_Escape);
    EXPECT_FALSE(pad->isWaitingForCart());
    EXPECT_EQ(buttons(*pad), (QStringList{"1001 Morning Show Intro", "1004 News Sting"}));
    EXPECT_EQ(PadOrder::load(station.adminLogin).carts(), (QList<int>{1001, 1004}));
}

}  // namespace
