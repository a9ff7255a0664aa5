/*
 * Tests that an open cart report updates its rows when the carts it lists change, without
 * searching again. A report is opened from the custom-report node with its options accepted, then
 * given new settings and searched. Changes made through a second PlayoutInterface on the same
 * station database reach this window only when its ChangePoller polls. Changes made through the
 * window's own PlayoutAudio show at once. The last test changes a cart while a large search is
 * still running and checks that the changed row is read again.
 */
#include "app/ui/LogoMdiArea.h"
#include "components/CartRecord.h"
#include "components/CartResultsModel.h"
#include "components/CartSearch.h"
#include "components/ChangePoller.h"
#include "components/PlayoutInterface.h"
#include "components/PlayoutAudio.h"
#include "components/ui/ctlBrowser.h"
#include "reports/ui/frmAudioReport.h"
#include "support/ui/MainWindowFixture.h"
#include "support/ui/ModalDriver.h"

#include <QMdiSubWindow>
#include <QTest>

// An open cart report follows the changes of the carts it lists, made on this workstation
// or another, without searching again.
namespace {

using CartReportChangesTest = MainWindowTest;

// Four carts, 1001 to 1004, of which only 1001 and 1003 have "Morning" in their titles, so a
// search for "morning" lists those two.
QList<CartRecord> sampleCarts()
{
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

// Opens a custom cart report (its options taken as offered) and lists what the settings
// find in it.
frmAudioReport& reportListing(frmMain& w, const QString& settings)
{
    // The options dialog is modal, so its handler is registered before openNode shows the dialog,
    // and it clicks OK.
    whenModalShown([](QWidget* options) { click(options, "cmdOK"); });
    w.openNode(w.findNode("AUDIOREPORT"));
    frmAudioReport* report = nullptr;
    // If there were several report windows the last one would be taken, but each test here opens
    // only one.
    for (QMdiSubWindow* frame : w.mdiArea->subWindowList())
        if (auto* found = qobject_cast<frmAudioReport*>(frame->widget()))
            report = found;
    EXPECT_NE(report, nullptr);
    // These settings replace those from the options dialog. The search runs in the background, and
    // the wait allows it up to 20 s to finish.
    report->browser->setSettings(settings);
    report->browser->search();
    EXPECT_TRUE(QTest::qWaitFor([report] { return !report->browser->isSearching(); }, 20000));
    return *report;
}

// Rows are given as "number title" in the model's current order, so tests check the order as well
// as the content.
QStringList listed(const ctlBrowser& browser)
{
    QStringList rows;
    const CartResultsModel& results = browser.results();
    for (int row = 0; row < results.rowCount(); ++row)
        rows << QString::number(results.cartAt(row)) + ' ' +
                    results.data(results.index(row, CartResultsModel::DescriptionColumn)).toString();
    return rows;
}

TEST_F(CartReportChangesTest, ACartSavedOnAnotherWorkstationShowsItsNewTitleWithoutSearchingAgain)
{
    frmMain& w = loggedOnWindowWithCarts(sampleCarts());
    frmAudioReport& report = reportListing(w, R"(SearchText="morning")");
    ASSERT_EQ(listed(*report.browser), QStringList({"1001 Morning Show Intro", "1003 Morning Weather"}));
    int searches = 0;
    QObject::connect(&report.browser->engine(), &CartSearch::rowsFound, [&searches] { ++searches; });

    // The second interface opens the same station database file, so its edits come from outside
    // this window.
    auto other = std::make_shared<PlayoutInterface>();
    ASSERT_EQ(other->openStationFile(PlayoutInterface::stationDatabaseFile(station.dataLocation), false), 0);
    PlayoutAudio otherCarts(other);
    ASSERT_EQ(otherCarts.changeCart(1003,
                                    [](CartRecord& record, bool) {
                                        record.Description = "Evening Weather";
                                        return true;
                                    }),
              0);
    ASSERT_EQ(otherCarts.deleteCart(1001), 0);
    EXPECT_EQ(listed(*report.browser), QStringList({"1001 Morning Show Intro", "1003 Morning Weather"}))
        << "heard when this workstation polls";

    ChangePoller* poller = w.components().stationChanges.get();
    ASSERT_NE(poller, nullptr);
    EXPECT_TRUE(poller->isActive()) << "the main window polls";
    // pollNow delivers the pending changes at once. The changed row is not filtered again: 1003 no
    // longer matches "morning" yet stays listed, while the deleted 1001 is removed.
    poller->pollNow();
    EXPECT_EQ(listed(*report.browser), QStringList({"1003 Evening Weather"}))
        << "the changed cart stays listed with its new title; the deleted one leaves";
    EXPECT_EQ(report.browser->lblStatus->text(), "1 cart found") << "the count follows the row that left";
    // searches counts the engine's rowsFound signals, so zero shows the rows were updated without
    // a new search.
    EXPECT_EQ(searches, 0);
    EXPECT_FALSE(report.browser->isSearching());
}

TEST_F(CartReportChangesTest, ACartSavedHereShowsAtOnceInItsSortedPlaceKeepingTheSelection)
{
    frmMain& w = loggedOnWindowWithCarts(sampleCarts());
    // With SortColumn="1" the rows are ordered by title, so renaming 1003 to "Morning Alarm" moves
    // it above "Morning Show Intro". SelectedCart keeps 1003 selected across the move.
    frmAudioReport& report = reportListing(w, R"(SearchText="morning" SortColumn="1" SelectedCart="1003")");
    ASSERT_EQ(listed(*report.browser), QStringList({"1001 Morning Show Intro", "1003 Morning Weather"}));
    ASSERT_EQ(report.browser->selectedCart(), 1003);

    ASSERT_EQ(w.components().playoutAudio->changeCart(1003,
                                                      [](CartRecord& record, bool) {
                                                          record.Description = "Morning Alarm";
                                                          return true;
                                                      }),
              0);
    EXPECT_EQ(listed(*report.browser), QStringList({"1003 Morning Alarm", "1001 Morning Show Intro"}));
    EXPECT_EQ(report.browser->selectedCart(), 1003);
}

// With 3000 carts, each a length error, the saved report AUDIOREPORT1 is still searching when cart
// 7999, the last one (5000 + 2999), is changed.
TEST_F(CartReportChangesTest, ACartChangedWhileTheReportSearchesIsListedAsChanged)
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
    frmAudioReport* report = nullptr;
    for (QMdiSubWindow* frame : w.mdiArea->subWindowList())
        if (auto* found = qobject_cast<frmAudioReport*>(frame->widget()))
            report = found;
    ASSERT_NE(report, nullptr);
    ASSERT_TRUE(report->browser->isSearching());

    // The search may have read the cart before the change: its row is read again at the end.
    ASSERT_EQ(w.components().playoutAudio->changeCart(7999,
                                                      [](CartRecord& record, bool) {
                                                          record.Description = "Changed meanwhile";
                                                          return true;
                                                      }),
              0);
    ASSERT_TRUE(QTest::qWaitFor([report] { return !report->browser->isSearching(); }, 20000));
    const CartResultsModel& results = report->browser->results();
    ASSERT_EQ(results.rowCount(), 3000);
    const int row = results.rowOf(7999);
    ASSERT_GE(row, 0);
    EXPECT_EQ(results.data(results.index(row, CartResultsModel::DescriptionColumn)).toString(), "Changed meanwhile");
}

}  // namespace
