/*
 * Gives player and recorder event codes their names for the debug files. Each namespace has its
 * own table, searched by one shared lookup, which falls back to the decimal code.
 */
#include "players/PlayerEvents.h"

#include <algorithm>
#include <iterator>

namespace {

struct Named {
    int code;
    const char* name;
};

// The array is taken by reference so that N is deduced, which lets the same function serve tables
// of different lengths.
template <std::size_t N>
QString nameIn(const Named (&names)[N], int code)
{
    const auto found = std::find_if(std::begin(names), std::end(names), [code](const Named& n) { return n.code == code; });
    // A code not in the table, such as 99, returns "99".
    return found != std::end(names) ? QString::fromLatin1(found->name) : QString::number(code);
}

}  // namespace

QString PlayerEvent::name(int code)
{
    static constexpr Named names[] = {
        {Empty, "Empty"},       {Loaded, "Loaded"},         {Playing, "Playing"},       {Paused, "Paused"},
        {Started, "Started"},   {Stopped, "Stopped"},       {Ended, "Ended"},           {NextItem, "NextItem"},
        {CueReached, "CueReached"}, {LoopRepeated, "LoopRepeated"}, {Error, "Error"}, {Unloaded, "Unloaded"},
    };
    return nameIn(names, code);
}

QString RecorderEvent::name(int code)
{
    // The recorder's Started and Ended share their codes with the player's, so the same code gets
    // the same name in both tables.
    static constexpr Named names[] = {
        {Idle, "Idle"}, {Waiting, "Waiting"}, {Recording, "Recording"},
        {Started, "Started"}, {Ended, "Ended"}, {Abandoned, "Abandoned"},
    };
    return nameIn(names, code);
}
