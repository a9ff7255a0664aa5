/*
 * Scans interleaved float frames for the first sample whose magnitude reaches a threshold. After
 * it fires once, it passes everything. A trigger built unarmed starts as already fired.
 */
#include "players/LevelTrigger.h"

#include <cmath>

// The percent is clamped, so 150 becomes 100 and the level becomes 1.0.
LevelTrigger::LevelTrigger(bool armed, double percent)
    : m_fired(!armed), m_percent(qBound(0.0, percent, 100.0)), m_level(float(m_percent / 100.0))
{
}

qint64 LevelTrigger::firstRecordedFrame(const float* frames, qint64 count, int channels)
{
    if (m_fired)
        return 0;
    for (qint64 frame = 0; frame < count; ++frame) {
        for (int channel = 0; channel < channels; ++channel) {
            // The absolute value is used, so a negative peak counts as much as a positive one.
            if (std::fabs(frames[frame * channels + channel]) >= m_level) {
                m_fired = true;
                return frame;
            }
        }
    }
    return count;
}
