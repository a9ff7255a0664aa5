/*
 * Holds the entered state's event before releasing the left state's event. None sends no event,
 * and an unchanged state changes nothing.
 */
#include "components/hardware/PlayerLines.h"

namespace Hardware3_FN {

int playerStateChanged(LineTable& table, int player, PlayerLineState from, PlayerLineState to)
{
    if (from == to)
        return 0;
    int changed = 0;
    if (to != PlayerLineState::None)
        changed += table.holdEvent(PlayerEventType, {player, int(to), 0, 0});
    if (from != PlayerLineState::None)
        changed += table.releaseEvent(PlayerEventType, {player, int(from), 0, 0});
    return changed;
}

}  // namespace Hardware3_FN
