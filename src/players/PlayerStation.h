#pragma once

#include "components/PlayRecord.h"
#include "components/hardware/Hardware3_FN.h"
#include "players/CartPlayer.h"

#include <QList>
#include <QString>

#include <memory>

class HardwareTicker;
struct HavrelComponents;

// What the cart players of a workstation share, made from the run's components: the play
// logging, the station's line table on the cards this workstation drives (its pulses and
// flashes kept running), this workstation's computer number and the user logged on.
class PlayerStation {
public:
    explicit PlayerStation(HavrelComponents& components);
    ~PlayerStation();
    PlayerStation(const PlayerStation&) = delete;
    PlayerStation& operator=(const PlayerStation&) = delete;

    PlayerServices services();
    Hardware3_FN::LineTable& lines() { return m_lines; }

    // The number of the station's computer named as this machine (case aside); 0, the
    // station's own location, when none is.
    static int computerNumberOf(const QList<StationComputer>& computers, const QString& hostName);

private:
    HavrelComponents& m_components;
    Hardware3_FN::LineTable m_lines;
    std::unique_ptr<HardwareTicker> m_ticker;
    int m_computerNumber = 0;
};
