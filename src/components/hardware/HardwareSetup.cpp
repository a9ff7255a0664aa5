/*
 * Builds a workstation's line table from the station's stored lines and its profile's card
 * settings. configure() first defines each stored line. It then walks cards 1 to CardCount: a card
 * set to None is removed, and any other card gets its stored line count and a driver made by
 * createDriver().
 */
#include "components/hardware/HardwareSetup.h"

#include "components/hardware/GpioHardwareDriver.h"
#include "components/hardware/SoftwareHardwareDriver.h"

namespace HardwareSetup {

std::unique_ptr<HardwareDriver> createDriver(int card, const HardwareCardSetting& setting, int lineCount)
{
    switch (setting.kind) {
    case HardwareCardSetting::Kind::Software:
        return std::make_unique<SoftwareHardwareDriver>(card);
    case HardwareCardSetting::Kind::Gpio: {
        QList<unsigned> offsets = setting.offsets;
        // With no offsets given, position p maps to offset p - 1, so a card with 8 lines drives
        // offsets 0 to 7.
        if (offsets.isEmpty())
            for (int position = 1; position <= lineCount; ++position)
                offsets << unsigned(position - 1);
        return std::make_unique<GpioHardwareDriver>(setting.chip, offsets, setting.activeLow);
    }
    case HardwareCardSetting::Kind::None:
        break;
    }
    return nullptr;
}

void configure(Hardware3_FN::LineTable& table, const Hardware3_FN::StationLines& lines, const HardwareCards& cards)
{
    for (auto it = lines.lines.begin(); it != lines.lines.end(); ++it)
        table.defineLine(it.key(), it.value());
    for (int card = 1; card <= Hardware3_FN::CardCount; ++card) {
        // Cards are numbered from 1, but both arrays are indexed from 0, hence card - 1.
        const HardwareCardSetting& setting = cards[std::size_t(card - 1)];
        const int lineCount = lines.lineCounts[std::size_t(card - 1)];
        if (setting.kind == HardwareCardSetting::Kind::None)
            table.removeCard(card);
        else
            table.setCard(card, lineCount, createDriver(card, setting, lineCount));
    }
}

}  // namespace HardwareSetup
