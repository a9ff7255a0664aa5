/*
 * Tests the cart report and audio browser windows of the main window. Each test logs on over
 * sample carts, opens a tree node by its key, finds the resulting MDI windows with windowsOf and
 * waits for the browser's background search before checking rows. Saved reports run at once. A
 * custom report shows its options dialog first, and saving it names the window and adds a tree
 * node. The audio browser hides instead of closing. Deleted carts are neither opened nor played.
 */
#include "app/ui/LogoMdiArea.h"
#include "components/CartRecord.h"
#include "components/CartReference.h"
#include "components/CartResultsModel.h"
#include "components/CartSearch.h"
#include "components/PlayoutAudio.h"
#include "components/ui/ctlBrowser.h"
#include "components/ui/ctlBrowserFilters.h"
#include "reports/Report_FN.h"
#include "reports/ui/frmAudioBrowser.h"
#include "reports/ui/frmAudioReport.h"
#include "support/ui/MainWindowFixture.h"
#include "support/ui/ModalDriver.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QStatusBar>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>

namespace {

using CartReportWindowsTest = MainWindowTest;

// Only cart 1004 (i = 3) has an extro, so the long-extros report finds that cart alone.
QList<CartRecord> sampleCarts()
{
    QList<CartRecord> carts;
    const char* titles[] = {"Morning Show Intro", "Traffic Bed", "Morning Weather", "News Sting", "Evening Jingle"};
    for (int i = 0; i < 5; ++i) {
        CartRecord r;
        r.CartNumber = 1001 + i;
        r.Description = QString::fromLatin1(titles[i]);
        r.Length = 30.0f + float(i);
        r.Extro = i == 3 ? 4.0f : 0.0f;  // 26 s of extro before its end
        carts << r;
    }
    return carts;
}

// Collects every MDI window of type T in subwindow order; qobject_cast skips frames that hold
// other widgets.
template <typename T>
QList<T*> windowsOf(frmMain& w)
{
    QList<T*> found;
    for (QMdiSubWindow* frame : w.mdiArea->subWindowList())
        if (auto* window = qobject_cast<T*>(frame->widget()))
            found << window;
    return found;
}

// Returns true once the browser has stopped searching, or false if it is still searching after 20
// s.
bool waitForSearch(ctlBrowser& browser)
{
    return QTest::qWaitFor([&browser] { return !browser.isSearching(); }, 20000);
}

// A saved node runs without the options dialog. The title quotes the set's name, and the window
// list shows the same caption.
TEST_F(CartReportWindowsTest, ASavedCartReportRunsAtOnceWithItsSettings)
{
    frmMain& w = loggedOnWindowWithCarts(sampleCarts());
    w.openNode(w.findNode("AUDIOREPORT3"));  // "Show carts with long Extros": OvSizeExtro=20
    const QList<frmAudioReport*> reports = windowsOf<frmAudioReport>(w);
    ASSERT_EQ(reports.size(), 1);
    frmAudioReport& report = *reports[0];
    EXPECT_EQ(report.windowTitle(), "Audio Report - 'Show carts with long Extros'");
    EXPECT_EQ(report.save->toolTip(), "Save this Report's Settings");
    ASSERT_TRUE(waitForSearch(*report.browser));
    ASSERT_EQ(report.browser->results().rowCount(), 1);
    EXPECT_EQ(report.browser->results().cartAt(0), 1004);
    EXPECT_EQ(w.windows().captionOf(report.parentWidget()), report.windowTitle());
}

// Cancelling the options dialog opens no window. OK opens the report with the entered text in its
// filter, and the search finds the two morning carts.
TEST_F(CartReportWindowsTest, ACustomReportShowsItsOptionsFirstAndRunsWithThem)
{
    frmMain& w = loggedOnWindowWithCarts(sampleCarts());

    // Cancelled options: no report.
    bool shown = false;
    whenModalShown([&shown](QWidget* options) {
        shown = options->objectName() == "frmAudioReportOptions";
        click(options, "cmdCancel");
    });
    w.openNode(w.findNode("AUDIOREPORT"));
    EXPECT_TRUE(shown);
    EXPECT_TRUE(windowsOf<frmAudioReport>(w).isEmpty());

    whenModalShown([](QWidget* options) {
        setText(options, "txtSearch", "morning");
        click(options, "cmdOK");
    });
    w.openNode(w.findNode("AUDIOREPORT"));
    ASSERT_EQ(windowsOf<frmAudioReport>(w).size(), 1);
    frmAudioReport& report = *windowsOf<frmAudioReport>(w)[0];
    EXPECT_EQ(report.windowTitle(), "Audio Report - 'Custom Cart Report'");
    EXPECT_EQ(report.browser->filters->txtSearch->text(), "morning");
    ASSERT_TRUE(waitForSearch(*report.browser));
    EXPECT_EQ(report.browser->results().rowCount(), 2);
}

// Saving under a new name renames the window and adds node AUDIOREPORT4 after the three built-in
// sets. The node keeps the icon in UserRole + 2 and the settings in UserRole + 1.
TEST_F(CartReportWindowsTest, ACustomReportSavedUnderANewNameJoinsTheTreeAndNamesTheWindow)
{
    frmMain& w = loggedOnWindowWithCarts(sampleCarts());
    whenModalShown([](QWidget* options) {
        setText(options, "txtSearch", "morning");
        click(options, "cmdOK");
    });
    w.openNode(w.findNode("AUDIOREPORT"));
    ASSERT_EQ(windowsOf<frmAudioReport>(w).size(), 1);
    frmAudioReport& report = *windowsOf<frmAudioReport>(w)[0];
    ASSERT_TRUE(waitForSearch(*report.browser));
    EXPECT_EQ(report.browser->results().rowCount(), 2);

    prompts.answerInput(QStringLiteral("Morning carts"));
    report.save->trigger();
    EXPECT_EQ(report.windowTitle(), "Audio Report - 'Morning carts'");
    QTreeWidgetItem* node = w.findNode("AUDIOREPORT4");
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->text(0), "Morning carts");
    EXPECT_EQ(node->data(0, Qt::UserRole + 2).toString(), "hditems");
    EXPECT_EQ(CartSearchCriteria::fromSettings(node->data(0, Qt::UserRole + 1).toString()).text(), "morning");
}

// The new-report node shows the options dialog and then the Save As name prompt. It stores the set
// fourth in the cart reports file and opens no report window.
TEST_F(CartReportWindowsTest, ANewCartReportAsksForItsFiltersAndOffersToSaveThem)
{
    frmMain& w = loggedOnWindowWithCarts(sampleCarts());
    whenModalShown([](QWidget* options) {
        options->findChild<QCheckBox*>("chkLengthErrors")->setChecked(true);
        click(options, "cmdOK");
    });
    prompts.answerInput(QStringLiteral("Wrong lengths again"));
    w.openNode(w.findNode("AUDIOREPORTnew"));
    const auto saved = Report_FN::LoadReportSettings(w.reportsFolder(), Report_FN::rkCartReports);
    ASSERT_EQ(saved.size(), 4);
    EXPECT_EQ(saved[3].Name, "Wrong lengths again");
    EXPECT_TRUE(CartSearchCriteria::fromSettings(saved[3].Settings).lengthErrors);
    EXPECT_EQ(w.findNode("AUDIOREPORT4")->text(0), "Wrong lengths again");
    EXPECT_TRUE(windowsOf<frmAudioReport>(w).isEmpty());
}

// Closing the frame mid-search makes the engine emit stopped with its count so far, 0 or more.
// Posted deferred deletes are then run so the closed window leaves the MDI list.
TEST_F(CartReportWindowsTest, ClosingAReportDuringItsSearchStopsIt)
{
    QList<CartRecord> many;
    for (int i = 0; i < 3000; ++i) {
        CartRecord r;
        r.CartNumber = 5000 + i;
        r.Description = "Cart " + QString::number(i);
        r.Length = 10.0f;  // no audio file anywhere: every one is a length error
        many << r;
    }
    frmMain& w = loggedOnWindowWithCarts(many);
    w.openNode(w.findNode("AUDIOREPORT1"));
    ASSERT_EQ(windowsOf<frmAudioReport>(w).size(), 1);
    ctlBrowser* browser = windowsOf<frmAudioReport>(w)[0]->browser;
    ASSERT_TRUE(browser->isSearching());
    QPointer<CartSearch> engine = &browser->engine();
    int stoppedWith = -1;
    QObject::connect(engine, &CartSearch::stopped, [&stoppedWith](int count) { stoppedWith = count; });
    windowsOf<frmAudioReport>(w)[0]->parentWidget()->close();
    EXPECT_GE(stoppedWith, 0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(windowsOf<frmAudioReport>(w).isEmpty());
}

// The audio browser exists from logon but starts hidden. Closing its frame returns false and only
// hides it, so the filter text and the selection are still there when the menu shows it again.
// Escape in the cart list hides it as well.
TEST_F(CartReportWindowsTest, TheAudioBrowserHidesOnItsCloseBoxAndKeepsItsSearch)
{
    frmMain& w = loggedOnWindowWithCarts(sampleCarts());
    ASSERT_EQ(windowsOf<frmAudioBrowser>(w).size(), 1);
    frmAudioBrowser& browser = *windowsOf<frmAudioBrowser>(w)[0];
    QWidget* frame = browser.parentWidget();
    EXPECT_FALSE(frame->isVisible());

    w.mnuAudioBrowser->trigger();
    ASSERT_TRUE(frame->isVisible());
    // When shown, the frame sits against the right edge of the MDI viewport.
    EXPECT_EQ(frame->geometry().right(), w.mdiArea->viewport()->rect().right());
    browser.browser->filters->txtSearch->setText("traffic");
    browser.browser->search();
    ASSERT_TRUE(waitForSearch(*browser.browser));
    browser.browser->selectCart(1002);

    EXPECT_FALSE(frame->close());
    EXPECT_FALSE(frame->isVisible());
    ASSERT_EQ(windowsOf<frmAudioBrowser>(w).size(), 1);  // hidden, not unloaded

    w.mnuAudioBrowser->trigger();
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(browser.browser->filters->txtSearch->text(), "traffic");
    EXPECT_EQ(browser.browser->selectedCarts(), QList<int>({1002}));

    QTest::keyClick(browser.browser->lstCarts, Qt::Key_Escape);
    EXPECT_FALSE(frame->isVisible());
}

// The search ran before cart 1003 was deleted, so 1003 is still a row. Opening or playing it
// reaches no feature handler, while 1002 and 1001 do.
TEST_F(CartReportWindowsTest, OpeningACartDeletedMeanwhileDoesNothing)
{
    frmMain& w = loggedOnWindowWithCarts(sampleCarts());
    QList<int> opened;
    w.requests().setHandler(Feature::CartEditor, [&opened](const FeatureRequest& r) { opened << r.cart; });
    frmAudioBrowser& browser = *windowsOf<frmAudioBrowser>(w)[0];
    browser.browser->search();
    ASSERT_TRUE(waitForSearch(*browser.browser));
    ASSERT_EQ(w.components().playoutAudio->deleteCart(1003), 0);

    Q_EMIT browser.browser->openCart(1003);
    Q_EMIT browser.browser->openCart(1002);
    EXPECT_EQ(opened, QList<int>({1002}));

    // Nor is it played; a cart that is there goes to the players.
    QList<int> played;
    w.requests().setHandler(Feature::CartPlayers, [&played](const FeatureRequest& r) { played << r.cart; });
    Q_EMIT browser.browser->playCart(1003, 0);
    Q_EMIT browser.browser->playCart(1001, 0);
    EXPECT_EQ(played, QList<int>({1001}));
}

// Sorting by column 1 in descending order puts 1003 first. The settings read back keep the layout,
// sort and selection. The dragged text names the station database and the carts in row order, and
// CartReference::Parse reads them back.
TEST_F(CartReportWindowsTest, TheBrowserStateRoundTripsAndDraggedCartsCarryTheirReference)
{
    frmMain& w = loggedOnWindowWithCarts(sampleCarts());
    ctlBrowser& browser = *windowsOf<frmAudioBrowser>(w)[0]->browser;
    browser.setSettings(R"(Layout="wide" SearchText="morning" SortColumn="1" SortDescending="1" SelectedCart="1003")");
    browser.search();
    ASSERT_TRUE(waitForSearch(browser));
    ASSERT_EQ(browser.results().rowCount(), 2);
    EXPECT_EQ(browser.results().cartAt(0), 1003);  // "Morning Weather" before "Morning Show Intro"
    EXPECT_EQ(browser.selectedCart(), 1003);
    const QString state = browser.settings();
    EXPECT_EQ(Report_FN::ReadSettingValue(state, "Layout"), "wide");
    EXPECT_EQ(Report_FN::ReadSettingValue(state, "SortColumn"), "1");
    EXPECT_EQ(Report_FN::ReadSettingValue(state, "SelectedCart"), "1003");

    const QModelIndexList rows = {browser.results().index(0, 0), browser.results().index(1, 0)};
    std::unique_ptr<QMimeData> dragged(browser.results().mimeData(rows));
    ASSERT_NE(dragged, nullptr);
    EXPECT_EQ(dragged->text(), R"(!BRHardDiskItem StationDatabase="Havrel3" Reference="1003,1001")");
    EXPECT_EQ(CartReference::Parse(dragged->text()).carts, QList<int>({1003, 1001}));
}

}  // namespace
