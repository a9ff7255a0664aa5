#pragma once

#include "components/hardware/Hardware3_FN.h"
#include "components/hardware/HardwareCardSettings.h"

#include <memory>

// Makes a workstation's line table from the station's line table and the cards its
// profile drives.
namespace HardwareSetup {

// The driver of a card as its setting describes it; none for a card this workstation does
// not drive. A GPIO card without offsets drives positions 1 to lineCount on offsets 0 up.
std::unique_ptr<HardwareDriver> createDriver(int card, const HardwareCardSetting& setting, int lineCount);

// Defines every stored line and makes present each card the workstation drives, with its
// driver (the lines of the other cards stay absent, so actions on them are ignored).
void configure(Hardware3_FN::LineTable& table, const Hardware3_FN::StationLines& lines, const HardwareCards& cards);

}  // namespace HardwareSetup
