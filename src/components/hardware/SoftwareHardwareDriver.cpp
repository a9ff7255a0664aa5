/*
 * Keeps a card's levels in memory. update() fails while the card is unplugged. Otherwise it counts
 * the update, stores the levels and signals only when they differ from the stored ones.
 */
#include "components/hardware/SoftwareHardwareDriver.h"

QString SoftwareHardwareDriver::description() const { return QStringLiteral("Software card %1").arg(m_card); }

bool SoftwareHardwareDriver::update(const Levels& levels)
{
    if (!m_plugged)
        return failed(QStringLiteral("the software card %1 is unplugged").arg(m_card));
    ++m_updates;
    const bool changed = levels != m_levels;
    m_levels = levels;
    if (changed)
        Q_EMIT levelsChanged();
    return succeeded();
}

bool SoftwareHardwareDriver::level(int position) const
{
    return position >= 1 && position <= Hardware3_FN::LinesPerCard && m_levels.test(std::size_t(position - 1));
}
