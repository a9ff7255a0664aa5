#pragma once

#include "components/hardware/HardwareDriver.h"

#include <QObject>

// A card held in memory: for stations without an I/O card, to see what a real one would
// show (the monitor of lamps), and for tests. It can be unplugged, as a real card can be
// pulled or lose its power: its updates then fail until it is plugged in again.
class SoftwareHardwareDriver : public QObject, public HardwareDriver {
    Q_OBJECT
public:
    explicit SoftwareHardwareDriver(int card, QObject* parent = nullptr) : QObject(parent), m_card(card) {}

    QString description() const override;
    bool update(const Levels& levels) override;

    // What the card shows now: the levels of the last update that reached it.
    const Levels& levels() const { return m_levels; }
    bool level(int position) const;
    int updates() const { return m_updates; }

    void setPlugged(bool plugged) { m_plugged = plugged; }
    bool isPlugged() const { return m_plugged; }

Q_SIGNALS:
    void levelsChanged();

private:
    int m_card;
    Levels m_levels;
    int m_updates = 0;
    bool m_plugged = true;
};
