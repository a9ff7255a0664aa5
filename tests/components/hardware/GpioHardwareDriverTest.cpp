/*
 * Checks the GPIO card driver through the line table. The first test builds a real eight-line chip
 * with the kernel's gpio-sim, sets two cards on it through HardwareSetup, and reads back the level
 * the kernel reports for each line. The second gives the table a driver for a chip name that does
 * not exist, then checks the failure text and the driver's description. SimulatedChip holds the
 * configfs folder for one test, so the table must drive the chip while that object is alive.
 */
#include "components/hardware/GpioHardwareDriver.h"
#include "components/hardware/Hardware3_FN.h"
#include "components/hardware/HardwareSetup.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

namespace {

using namespace Hardware3_FN;

// This is the root of gpio-sim's configfs tree. If it is missing, the kernel cannot simulate chips
// and the first test skips.
const QString kGpioSim = QStringLiteral("/sys/kernel/config/gpio-sim");

// Gives an empty string when the file cannot be opened, so a missing attribute reads as empty and
// value() gives 0.
QString readText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()).trimmed() : QString();
}

// True only if the file opens, every byte is written and the flush succeeds, so a short write
// counts as a failure.
bool writeText(const QString& path, const QByteArray& text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size() && file.flush();
}

// A simulated GPIO chip of eight lines, made through the kernel's gpio-sim for one test and
// removed after it.
class SimulatedChip {
public:
    // The folder name carries the process id so runs in separate processes do not collide. The
    // steps go in order: folder, bank, line count, then live 1, which brings the chip up. If any
    // step fails, the chip name stays empty, and the test asserts on that.
    SimulatedChip() : m_folder(kGpioSim + QStringLiteral("/havrel-%1").arg(::getpid()))
    {
        if (!QDir().mkdir(m_folder) || !QDir().mkdir(m_folder + "/bank0") ||
            !writeText(m_folder + "/bank0/num_lines", "8") || !writeText(m_folder + "/live", "1"))
            return;
        m_chip = readText(m_folder + "/bank0/chip_name");
        m_device = readText(m_folder + "/dev_name");
    }
    // The chip is taken down (live 0) before its bank and folder are removed. Each result is
    // ignored.
    ~SimulatedChip()
    {
        writeText(m_folder + "/live", "0");
        QDir().rmdir(m_folder + "/bank0");
        QDir().rmdir(m_folder);
    }

    QString chip() const { return m_chip; }
    // The level the chip's line is driven to: 1 high, 0 low.
    int value(int offset) const
    {
        // Reads the per-line value attribute the simulator exposes under its device and chip
        // names. An unreadable file gives 0.
        return readText(QStringLiteral("/sys/devices/platform/%1/%2/sim_gpio%3/value").arg(m_device, m_chip).arg(offset))
            .toInt();
    }

private:
    QString m_folder;
    QString m_chip;
    QString m_device;
};

using GpioHardwareDriverTest = HavrelTest;

TEST_F(GpioHardwareDriverTest, ACardOnASimulatedChipDrivesItsLines)
{
    if (!QFileInfo(kGpioSim).isDir())
        GTEST_SKIP() << "this kernel offers no gpio-sim (" << kGpioSim.toStdString()
                     << " is missing): no GPIO chip can be simulated here, so the GPIO driver is not tried on one";
    const SimulatedChip sim;
    ASSERT_FALSE(sim.chip().isEmpty()) << "gpio-sim is there but no chip could be made (are we root?)";

    LineTable table;
    HardwareCards cards;
    cards[0] = {HardwareCardSetting::Kind::Gpio, sim.chip(), {2, 3, 5}, false};
    cards[1] = {HardwareCardSetting::Kind::Gpio, sim.chip(), {6, 7}, true};
    StationLines lines;
    lines.lineCounts = {3, 2, 0};
    HardwareSetup::configure(table, lines, cards);
    ASSERT_FALSE(table.isFailing(1)) << table.failure(1).toStdString();
    ASSERT_FALSE(table.isFailing(2)) << table.failure(2).toStdString();

    ASSERT_TRUE(table.setLine(2, LineAction::Set));  // position 2: offset 3
    ASSERT_TRUE(table.setLine(101, LineAction::Set));  // card 2, active low: offset 6 goes low
    // Offset 3 is set high and offsets 2 and 5 are clear low. Card 2 inverts: offset 6 is set and
    // reads 0, offset 7 is clear and reads 1.
    EXPECT_EQ(sim.value(2), 0);
    EXPECT_EQ(sim.value(3), 1);
    EXPECT_EQ(sim.value(5), 0);
    EXPECT_EQ(sim.value(6), 0);
    EXPECT_EQ(sim.value(7), 1);
    ASSERT_TRUE(table.setLine(2, LineAction::Clear));
    EXPECT_EQ(sim.value(3), 0);
}

TEST_F(GpioHardwareDriverTest, AChipThatIsNotThereFailsWithTheReasonAndTheCardShowsIt)
{
    LineTable table;
    // Card 1 gets four positions. setLine still reports the line handled, while the open failure
    // is recorded against card 1.
    table.setCard(1, 4, std::make_unique<GpioHardwareDriver>("havrel-no-such-chip", QList<unsigned>{0, 1}, false));
    EXPECT_TRUE(table.setLine(1, LineAction::Set));
    EXPECT_TRUE(table.isFailing(1));
    // Only the prefix is checked, because the text after it is the system's reason.
    EXPECT_TRUE(table.failure(1).startsWith("the GPIO chip 'havrel-no-such-chip' could not be opened: "))
        << table.failure(1).toStdString();
    EXPECT_EQ(table.driver(1)->description(), "GPIO havrel-no-such-chip");
}

}  // namespace
