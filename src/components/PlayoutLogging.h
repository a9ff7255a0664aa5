#pragma once

#include "components/PlayRecord.h"
#include "components/PlayoutInterface.h"

#include <QList>

#include <memory>

// Play logs and the scheduled log.
class PlayoutLogging {
public:
    explicit PlayoutLogging(std::shared_ptr<PlayoutInterface> playout) : m_playout(std::move(playout)) {}
    void setDebugLevel(int level) { m_debugLevel = level; }
    PlayoutInterface& playout() const { return *m_playout; }

    // Where a play was heard: the computer's number, and for computer 0 (the station's own
    // location) the flag by which the reports count a play as computer 0's.
    static void setLocation(PlayRecord& play, int computerNumber);

    // Logs a play; the cart's last plays and play count follow in the same transaction. A
    // play whose PlayId is stored already is not stored again (0 all the same).
    int addPlay(const PlayRecord& play);
    // The plays of one day from 'fromTime' to 'toTime' (seconds, inclusive), by time.
    QList<PlayRecord> playsOfDay(int dayNumber, double fromTime = 0.0, double toTime = 86400.0) const;
    // The plays from the first to the last day of carts from the first to the last cart
    // number, by day and time.
    QList<PlayRecord> plays(int firstDay, int lastDay, int firstCart, int lastCart) const;

    // The scheduled log.
    int addScheduledItems(const QList<ScheduledItem>& items);
    // -1 on a failure.
    int scheduledItemCount() const;
    QList<ScheduledItem> scheduledItems() const;
    // Empties the scheduled log in one transaction. 0 or an error code.
    int removeAllScheduledItems();

private:
    std::shared_ptr<PlayoutInterface> m_playout;
    int m_debugLevel = 0;
};
