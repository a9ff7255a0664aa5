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

    // The number of the station's computer this workstation is: the one named as the
    // location the workstation was set up as ('locationName'), else the one named as this
    // machine (case and spaces aside); 0, the station's own location, when none is.
    static int computerNumberOf(const QList<StationComputer>& computers, const QString& hostName,
                                const QString& locationName = {});
    // The location a profile's workstation was set up as (the setup's computer name); empty
    // when it was not set up.
    static QString locationNameOf(const QString& profile);

private:
    HavrelComponents& m_components;
    Hardware3_FN::LineTable m_lines;
    std::unique_ptr<HardwareTicker> m_ticker;
    int m_computerNumber = 0;
};
