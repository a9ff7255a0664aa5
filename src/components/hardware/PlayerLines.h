#pragma once

#include "components/hardware/Hardware3_FN.h"

// The lines the cart players drive by their state. A player reports its events as event
// type PlayerEventType with the values (player, event code, 0, 0), player 0 being the
// recorder; a line whose trigger names that player and code (or 255 for either) is on while
// the player is in that state.
namespace Hardware3_FN {

constexpr int PlayerEventType = 4;
constexpr int RecorderPlayer = 0;

// The states that drive lines, by their event codes.
enum class PlayerLineState {
    None = 0,       // empty or stopped: drives no line
    Loaded = 1,     // a cart loaded (cued), not playing
    Playing = 2,
    Paused = 3,
    Recording = 4,  // the recorder only
};

// A player went from one state to another: the lines triggered by the state it entered are
// set, then those triggered by the state it left are cleared unless a state still held
// triggers them: a line both states trigger, or one for any player (255) while another
// player is in that state, stays on. Answers how many lines were set or cleared.
int playerStateChanged(LineTable& table, int player, PlayerLineState from, PlayerLineState to);

}  // namespace Hardware3_FN
