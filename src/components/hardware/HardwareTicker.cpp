/*
 * Calls the line table's service() from a precise repeating timer every IntervalMs milliseconds,
 * started as soon as the object is made.
 */
#include "components/hardware/HardwareTicker.h"

#include "components/hardware/Hardware3_FN.h"

HardwareTicker::HardwareTicker(Hardware3_FN::LineTable& table, QObject* parent) : QObject(parent), m_table(table)
{
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(IntervalMs);
    connect(&m_timer, &QTimer::timeout, this, [this] { m_table.service(); });
    m_timer.start();
}
