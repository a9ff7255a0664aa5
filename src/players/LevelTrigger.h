#pragma once

#include <QtGlobal>

// Holds a recording back until the input passes a level: a percentage of full scale that
// any sample of a frame must reach. Once it has fired every frame passes.
class LevelTrigger {
public:
    // 'percent' from 0 (the first frame fires it) to 100; 'armed' false lets every frame pass.
    LevelTrigger(bool armed, double percent);

    bool hasFired() const { return m_fired; }
    double percent() const { return m_percent; }
    // The first of 'count' interleaved frames from which recording goes on: 0 once fired,
    // the frame that fires it, or 'count' while the level is not reached.
    qint64 firstRecordedFrame(const float* frames, qint64 count, int channels);

private:
    bool m_fired;
    double m_percent;
    float m_level;
};
