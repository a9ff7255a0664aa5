#pragma once

#include "components/hardware/PlayerLines.h"

#include <QString>

// The events a cart player reports, by code. Every event reaches the players window's
// clsEvPlayers_PlayerEvent with the player's number; the hardware lines follow the state
// events, and the codes are the second value of the line triggers of player events
// (event type 4, values player, code, 0, 0), so a station wires its lines by them.
namespace PlayerEvent {

// The states: a player is in exactly one of them. Their codes are the codes of the
// state lines (Hardware3_FN::PlayerLineState), so a line triggered by "player 2, code 2"
// is on while player 2 plays.
constexpr int Empty = 0;    // no cart loaded
constexpr int Loaded = 1;   // a cart loaded and cued, not playing (also after a stop)
constexpr int Playing = 2;
constexpr int Paused = 3;
// 4 is the recorder's Recording state (RecorderEvent).

// Moments: reported as they happen, while the state stays what it was.
constexpr int Started = 10;       // playback began on the engine frame reported
constexpr int Stopped = 11;       // the user stopped playback
constexpr int Ended = 12;         // the audio played to its end by itself
constexpr int NextItem = 13;      // a list player's next cart started (a segue)
constexpr int CueReached = 14;    // playback passed a marker with a hardware cue
constexpr int LoopRepeated = 15;  // the loop jumped back to its start
constexpr int Error = 16;         // the engine reported an error (reported to the user too)
constexpr int Unloaded = 17;      // the cart (or list) was taken out of the player

// The event's name, as the debug files write it ("Playing", "Started"); the number for a
// code that names none.
QString name(int code);

// The state line a state code drives.
inline Hardware3_FN::PlayerLineState lineState(int stateCode)
{
    switch (stateCode) {
    case Loaded:
        return Hardware3_FN::PlayerLineState::Loaded;
    case Playing:
        return Hardware3_FN::PlayerLineState::Playing;
    case Paused:
        return Hardware3_FN::PlayerLineState::Paused;
    default:
        return Hardware3_FN::PlayerLineState::None;
    }
}

}  // namespace PlayerEvent

// The events the recorder reports, as player 0 (Hardware3_FN::RecorderPlayer): they reach
// the players window's clsEvPlayers_RecorderEvent, and the line triggers of player events
// (event type 4, values 0, code, 0, 0) name them as they name a player's.
namespace RecorderEvent {

// The states: the recorder is in exactly one of them; each drives the lines of its code.
constexpr int Idle = PlayerEvent::Empty;        // no take
constexpr int Waiting = PlayerEvent::Paused;    // a take waits for the level trigger: nothing written yet
constexpr int Recording = int(Hardware3_FN::PlayerLineState::Recording);  // a take is being written

// Moments, reported after the state they lead to.
constexpr int Started = PlayerEvent::Started;   // a take began (waiting or recording)
constexpr int Ended = PlayerEvent::Ended;       // a take ended and its cart took the audio
constexpr int Abandoned = 18;                   // a take ended and its cart stayed as it was

inline bool isState(int code) { return code == Idle || code == Waiting || code == Recording; }

// The event's name, as the recorder's debug file writes it.
QString name(int code);

// The state line a recorder state code drives.
inline Hardware3_FN::PlayerLineState lineState(int stateCode)
{
    switch (stateCode) {
    case Waiting:
        return Hardware3_FN::PlayerLineState::Paused;
    case Recording:
        return Hardware3_FN::PlayerLineState::Recording;
    default:
        return Hardware3_FN::PlayerLineState::None;
    }
}

}  // namespace RecorderEvent

// What a list player's list window redraws on.
enum class ListEvent {
    Cued,                    // the current cart is cued to play
    ListCleared,
    ListCurrentItemChanged,  // another cart became the current one
    ListItemAdded,
    ListItemRemoved,
    Opened,                  // a new list was loaded into the player
};
