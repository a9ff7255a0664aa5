/*
 * Checks that the hardware monitor form mirrors a line table whose clock the test controls. Cards
 * are installed in the table and lines are set, flashed or cleared. Each refresh of the form is
 * expected to redraw the card status labels and lamps from the table's state at that moment.
 * Because the clock is moved and lines are changed between refreshes, each refresh must read the
 * table again.
 */
#include "components/hardware/Hardware3_FN.h"
#include "components/hardware/SoftwareHardwareDriver.h"
#include "components/hardware/ui/frmHardwareMonitor.h"
#include "support/TestEnvironment.h"

#include <QLabel>

namespace {

using namespace Hardware3_FN;

const QDateTime kStart(QDate(2026, 3, 2), QTime(9, 0, 0));

using frmHardwareMonitorTest = HavrelTest;

TEST_F(frmHardwareMonitorTest, LampsFollowTheLinesAndEachCardShowsHowItIsDriven)
{
    QDateTime now = kStart;
    // The lambda captures now by reference, so assigning to now later moves the table's clock
    // without calling the table.
    LineTable table([&now] { return now; });
    auto unplugged = std::make_unique<SoftwareHardwareDriver>(2);
    // The card is unplugged before the table takes ownership of it, so its status label is
    // expected to report a failure.
    unplugged->setPlugged(false);
    table.setCard(1, 12, std::make_unique<SoftwareHardwareDriver>(1));
    table.setCard(2, 4, std::move(unplugged));
    table.defineLine(3, {"On air", 0, {}});
    ASSERT_TRUE(table.setLine(3, LineAction::Set));
    ASSERT_TRUE(table.setLine(5, LineAction::Flash));
    ASSERT_TRUE(table.setLine(102, LineAction::Set));

    frmHardwareMonitor monitor(table);
    monitor.refresh();
    EXPECT_EQ(monitor.findChild<QLabel*>("lblCard1Status")->text(), "Software card 1 - 12 lines");
    EXPECT_EQ(monitor.findChild<QLabel*>("lblCard2Status")->text(), "Failing: the software card 2 is unplugged");
    EXPECT_EQ(monitor.findChild<QLabel*>("lblCard3Status")->text(), "Not driven by this workstation");
    EXPECT_EQ(monitor.findChild<QLabel*>("lamp3")->toolTip(), "3 On air");
    EXPECT_NE(monitor.findChild<QLabel*>("lamp12"), nullptr);
    EXPECT_EQ(monitor.findChild<QLabel*>("lamp13"), nullptr);  // card 1 has 12 lines
    EXPECT_TRUE(monitor.lampLit(3));
    EXPECT_TRUE(monitor.lampLit(5));
    EXPECT_TRUE(monitor.lampLit(102));  // the table keeps the line on while the card fails
    EXPECT_FALSE(monitor.lampLit(4));

    now = kStart.addMSecs(300);  // the flash's dark half
    monitor.refresh();
    EXPECT_FALSE(monitor.lampLit(5));
    EXPECT_TRUE(monitor.lampLit(3));
    // Clearing the line through the table and refreshing again turns lamp 3 off, so a lamp follows
    // later changes to its line.
    ASSERT_TRUE(table.setLine(3, LineAction::Clear));
    monitor.refresh();
    EXPECT_FALSE(monitor.lampLit(3));
}

}  // namespace
