#pragma once

#include "components/CartRecord.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

// What the editor shows about the markers beside the boxes: the name and colour of the
// part of the cart being played, and the named regions drawn over the waveform.

enum class AudioPart { PreIntro, Intro, Main, Extro };

// "Pre-Intro", "Intro", "Main", "Extro".
QString audioPartName(AudioPart part);
// The part's colour as 0xRRGGBB: Pre-Intro 5050FF, Intro 00FF00, Main FFFFFF, Extro FF0000.
std::uint32_t audioPartColour(AudioPart part);

// The part at a play position: the extro (when the cart has one, Extro > 0) from Extro
// on, else the main part from IntroEnd on, else the intro from IntroStart on, else the
// pre-intro.
AudioPart audioPartAt(const CartRecord& record, double positionSeconds);

// Remembers the part last shown, so that the caption and colour are written only when
// the part changes.
class AudioPartDisplay {
public:
    // True when the part at the position differs from the one last shown (always the
    // first time, and the first time after reset); the new part is then current().
    bool update(const CartRecord& record, double positionSeconds);
    std::optional<AudioPart> current() const { return m_current; }
    void reset() { m_current.reset(); }

private:
    std::optional<AudioPart> m_current;
};

// A named section drawn over the waveform.
struct MarkerRegion {
    QString name;
    double start = 0.0;
    double end = 0.0;
    bool operator==(const MarkerRegion&) const = default;
};

// The regions of a record, in this order: "Intro" (IntroStart .. IntroEnd), "Extro"
// (Extro .. End), "Hook" (HookStart .. HookEnd) when HookEnd is above 0, "Loop"
// (LoopStart .. LoopEnd) while the cart loops (LoopStart above 0).
QList<MarkerRegion> markerRegions(const CartRecord& record);
