#pragma once

#include "components/StationSchema.h"
#include "components/hardware/IoLines.h"

#include <QList>
#include <QString>

#include <optional>

class PlayoutInterface;

// The station's I/O line table in the Station Database: how many lines are wired on each
// card (IOCards) and each defined line's name, mode and trigger (IOLines). Every
// workstation of the station reads the same table; which cards a workstation drives is
// its profile's (HardwareCardSettings).
//
// Each write changes one card's count or one line's row in its own transaction, so two
// workstations editing different lines never undo each other's work.
class HardwareLineStore {
public:
    explicit HardwareLineStore(PlayoutInterface& playout) : m_playout(playout) {}

    // The tables of the line table, part of the Station Database's schema.
    static QList<StationSchema::Table> tables();

    // The station's lines; nothing when they cannot be read (lastError() says why).
    std::optional<Hardware3_FN::StationLines> load() const;

    // Each answers 0 or a StationDatabaseError code, and refuses a value out of its range.
    int setCardLineCount(int card, int count);
    int saveLine(int line, const Hardware3_FN::LineDefinition& definition);

    QString lastError() const;

private:
    PlayoutInterface& m_playout;
};
