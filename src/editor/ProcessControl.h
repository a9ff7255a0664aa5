#pragma once

#include <QtGlobal>

#include <algorithm>
#include <atomic>

// What an audio process running on a worker shares with the window: how far it has got and
// whether the user asked it to stop. A process checks stopRequested() between pieces of work
// and answers nothing when it is set.
class ProcessControl {
public:
    // Records progress; false once a stop was asked for.
    bool progress(qint64 done, qint64 total)
    {
        if (total > 0)
            m_percent = int(std::clamp<qint64>(done * 100 / total, 0, 100));
        return !m_stop;
    }
    void requestStop() { m_stop = true; }
    bool stopRequested() const { return m_stop; }
    int percent() const { return m_percent; }

private:
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_percent{0};
};
