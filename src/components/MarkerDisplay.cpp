/*
 * Maps a cart record's marker times to the part being played and to the regions drawn over the
 * waveform. audioPartAt picks the part, and audioPartName and audioPartColour turn it into a
 * caption and colour. AudioPartDisplay keeps the last part so callers redraw only when it changes.
 */
#include "components/MarkerDisplay.h"

QString audioPartName(AudioPart part)
{
    switch (part) {
    case AudioPart::PreIntro: return QStringLiteral("Pre-Intro");
    case AudioPart::Intro: return QStringLiteral("Intro");
    case AudioPart::Main: return QStringLiteral("Main");
    case AudioPart::Extro: return QStringLiteral("Extro");
    }
    return {};
}

std::uint32_t audioPartColour(AudioPart part)
{
    switch (part) {
    case AudioPart::PreIntro: return 0x5050FFu;
    case AudioPart::Intro: return 0x00FF00u;
    case AudioPart::Main: return 0xFFFFFFu;
    case AudioPart::Extro: return 0xFF0000u;
    }
    return 0xFFFFFFu;
}

AudioPart audioPartAt(const CartRecord& record, double positionSeconds)
{
    // The checks run from the latest marker back, so the first one met wins. For example, with
    // IntroStart 0, IntroEnd 5 and Extro 0, position 200 gives Main, because an Extro of 0 is
    // never tested.
    if (record.Extro > 0.0f && positionSeconds >= record.Extro)
        return AudioPart::Extro;
    if (positionSeconds >= record.IntroEnd)
        return AudioPart::Main;
    if (positionSeconds >= record.IntroStart)
        return AudioPart::Intro;
    return AudioPart::PreIntro;
}

bool AudioPartDisplay::update(const CartRecord& record, double positionSeconds)
{
    const AudioPart part = audioPartAt(record, positionSeconds);
    // An empty m_current, at first or after reset, never equals a part, so that call returns true.
    if (m_current == part)
        return false;
    m_current = part;
    return true;
}

QList<MarkerRegion> markerRegions(const CartRecord& record)
{
    QList<MarkerRegion> regions;
    regions << MarkerRegion{QStringLiteral("Intro"), record.IntroStart, record.IntroEnd};
    // The Extro region is added whatever Extro holds, unlike Hook and Loop.
    regions << MarkerRegion{QStringLiteral("Extro"), record.Extro, record.End};
    if (record.HookEnd > 0.0f)
        regions << MarkerRegion{QStringLiteral("Hook"), record.HookStart, record.HookEnd};
    if (record.loops())
        regions << MarkerRegion{QStringLiteral("Loop"), record.LoopStart, record.LoopEnd};
    return regions;
}
