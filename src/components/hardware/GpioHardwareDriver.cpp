/*
 * Drives output lines of one GPIO chip through libgpiod: the first update claims the chip's lines
 * as outputs, with the given levels as start values, and each later update writes the levels bulk
 * by bulk. The claim is held in a Claim whose destructor releases the lines and closes the chip,
 * so dropping it (by release, by destruction or by a failed claim) gives everything back; after a
 * failed set, the next update claims afresh.
 */
#include "components/hardware/GpioHardwareDriver.h"

#include <gpiod.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

// The open chip and its claimed lines, in bulks of at most the library's bulk size.
struct GpioHardwareDriver::Claim {
    gpiod_chip* chip = nullptr;
    std::vector<gpiod_line_bulk> bulks;
    // The card position of each line of each bulk.
    std::vector<std::vector<int>> positions;

    ~Claim()
    {
        for (gpiod_line_bulk& bulk : bulks)
            gpiod_line_release_bulk(&bulk);
        if (chip)
            gpiod_chip_close(chip);
    }
};

namespace {
QString systemError() { return QString::fromLocal8Bit(std::strerror(errno)); }

// Positions are card positions counted from 1, so position 1 reads bit 0 of the levels.
std::vector<int> valuesOf(const std::vector<int>& positions, const HardwareDriver::Levels& levels)
{
    std::vector<int> values;
    values.reserve(positions.size());
    for (int position : positions)
        values.push_back(levels.test(std::size_t(position - 1)) ? 1 : 0);
    return values;
}
}  // namespace

bool GpioHardwareDriver::claim(const Levels& levels)
{
    auto claim = std::make_unique<Claim>();
    claim->chip = gpiod_chip_open_lookup(m_chip.toLocal8Bit().constData());
    if (!claim->chip)
        return failed(QStringLiteral("the GPIO chip '%1' could not be opened: %2").arg(m_chip, systemError()));
    // Offsets beyond LinesPerCard are not claimed; the rest are requested in bulks no larger than
    // the library allows, and the bulk that starts at offset index first holds positions first+1
    // onward.
    const int lineCount = std::min(int(m_offsets.size()), Hardware3_FN::LinesPerCard);
    for (int first = 0; first < lineCount; first += GPIOD_LINE_BULK_MAX_LINES) {
        const int count = std::min(lineCount - first, GPIOD_LINE_BULK_MAX_LINES);
        std::vector<unsigned> offsets(m_offsets.begin() + first, m_offsets.begin() + first + count);
        std::vector<int> positions;
        for (int i = 0; i < count; ++i)
            positions.push_back(first + i + 1);
        gpiod_line_bulk bulk;
        gpiod_line_bulk_init(&bulk);
        if (gpiod_chip_get_lines(claim->chip, offsets.data(), unsigned(count), &bulk) != 0)
            return failed(QStringLiteral("the lines of the GPIO chip '%1' could not be found: %2").arg(m_chip, systemError()));
        const std::vector<int> values = valuesOf(positions, levels);
        // Active low is handed to the library, which then inverts each value, so the levels stay
        // logical.
        if (gpiod_line_request_bulk_output_flags(&bulk, Consumer, m_activeLow ? GPIOD_LINE_REQUEST_FLAG_ACTIVE_LOW : 0,
                                                 values.data()) != 0)
            return failed(QStringLiteral("the lines of the GPIO chip '%1' could not be claimed: %2").arg(m_chip, systemError()));
        claim->bulks.push_back(bulk);
        claim->positions.push_back(positions);
    }
    // Kept only when every bulk was claimed; on an earlier return the local Claim releases the
    // bulks already requested and closes the chip.
    m_claim = std::move(claim);
    return succeeded();
}

bool GpioHardwareDriver::update(const Levels& levels)
{
    if (!m_claim)
        return claim(levels);
    for (std::size_t i = 0; i < m_claim->bulks.size(); ++i) {
        const std::vector<int> values = valuesOf(m_claim->positions[i], levels);
        if (gpiod_line_set_value_bulk(&m_claim->bulks[i], values.data()) != 0) {
            // errno is read before release, because closing the chip there could change it.
            const QString why = systemError();
            release();
            return failed(QStringLiteral("the lines of the GPIO chip '%1' could not be set: %2").arg(m_chip, why));
        }
    }
    return succeeded();
}

GpioHardwareDriver::GpioHardwareDriver(const QString& chip, const QList<unsigned>& offsets, bool activeLow)
    : m_chip(chip), m_offsets(offsets), m_activeLow(activeLow)
{
}

GpioHardwareDriver::~GpioHardwareDriver() = default;

QString GpioHardwareDriver::description() const { return QStringLiteral("GPIO ") + m_chip; }

void GpioHardwareDriver::release() { m_claim.reset(); }
