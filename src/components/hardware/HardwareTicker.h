#pragma once

#include <QObject>
#include <QTimer>

namespace Hardware3_FN {
class LineTable;
}

// Runs a line table's service() several times a second on the thread it lives on, so
// pulses end and flashes turn in the running program. Tests drive service() themselves on
// their own clock instead.
class HardwareTicker : public QObject {
    Q_OBJECT
public:
    static constexpr int IntervalMs = 25;

    explicit HardwareTicker(Hardware3_FN::LineTable& table, QObject* parent = nullptr);

private:
    Hardware3_FN::LineTable& m_table;
    QTimer m_timer;
};
