/*
 * Turns a cart's timed markers into cues on audio frames, sorted once at construction; reached
 * picks the cues in a half-open frame range, and fire hands each of them to the line table and
 * counts those that fireCue accepts.
 */
#include "components/hardware/CartCues.h"

#include "components/CartRecord.h"
#include "components/hardware/Hardware3_FN.h"

#include <algorithm>
#include <cmath>
#include <utility>

CartCues::CartCues(const CartRecord& cart, int sampleRate)
{
    const std::pair<float, std::uint16_t> markers[] = {{cart.IntroStart, cart.IntroStartCue},
                                                       {cart.IntroEnd, cart.IntroEndCue},
                                                       {cart.Extro, cart.ExtroCue},
                                                       {cart.HookStart, cart.HookStartCue},
                                                       {cart.HookEnd, cart.HookEndCue}};
    // A marker whose cue value is 0 is skipped, and every marker is skipped when sampleRate is not
    // positive; a negative time lands on frame 0. At 44100 frames a second, 1.5 s gives frame
    // 66150.
    for (const auto& [seconds, value] : markers)
        if (value != 0 && sampleRate > 0)
            m_cues << Cue{std::llround(double(std::max(seconds, 0.0f)) * sampleRate), value};
    // A stable sort, so cues on the same frame keep the marker order above.
    std::stable_sort(m_cues.begin(), m_cues.end(), [](const Cue& a, const Cue& b) { return a.frame < b.frame; });
}

QList<CartCues::Cue> CartCues::reached(qint64 from, qint64 to) const
{
    QList<Cue> found;
    for (const Cue& cue : m_cues)
        if (cue.frame >= from && cue.frame < to)
            found << cue;
    return found;
}

int CartCues::fire(Hardware3_FN::LineTable& table, qint64 from, qint64 to) const
{
    int fired = 0;
    for (const Cue& cue : reached(from, to))
        fired += table.fireCue(cue.value) ? 1 : 0;
    return fired;
}
