#pragma once

#include "components/hardware/HardwareDriver.h"

#include <QList>

#include <memory>

// An I/O card on the Linux GPIO character device: the card is a GPIO chip, and position p
// of the card is the chip's line offsets[p - 1]. The lines are claimed as outputs at the
// first update and held until the driver goes; an active-low card inverts every level.
// When the chip stops answering (unplugged, its driver unloaded) the lines are let go, and
// the next update claims them again.
class GpioHardwareDriver : public HardwareDriver {
public:
    // 'chip' as the system names it: "gpiochip0", "/dev/gpiochip0", a chip's label or its
    // number.
    GpioHardwareDriver(const QString& chip, const QList<unsigned>& offsets, bool activeLow);
    ~GpioHardwareDriver() override;

    QString description() const override;
    bool update(const Levels& levels) override;

    // The name the lines are claimed under, as the system's GPIO tools show it.
    static constexpr char Consumer[] = "havrel";

private:
    struct Claim;
    bool claim(const Levels& levels);
    void release();

    QString m_chip;
    QList<unsigned> m_offsets;
    bool m_activeLow;
    std::unique_ptr<Claim> m_claim;
};
