#pragma once

#include "components/SearchWorker.h"

#include <QList>
#include <QtGlobal>

#include <functional>
#include <memory>

// The workers of one search object (the cart search, the reports' play search) from start to
// destruction. At most one worker is current; a stopped one is told to stop and kept until
// its thread has ended (it may be reading a row or waiting for the database), then joined at
// the next start or end; the destructor stops and joins them all. Each start takes a new
// generation, and a stop moves past it, so whatever an old worker still hands over is
// recognised and dropped.
class SearchWorkers {
public:
    explicit SearchWorkers(int maxBatchesInFlight) : m_maxBatchesInFlight(maxBatchesInFlight) {}
    ~SearchWorkers()
    {
        if (m_current)
            m_retired << m_current;
        for (const std::shared_ptr<SearchWorker>& worker : std::as_const(m_retired)) {
            worker->stop = true;
            worker->join();
        }
    }
    SearchWorkers(const SearchWorkers&) = delete;
    SearchWorkers& operator=(const SearchWorkers&) = delete;

    // Starts 'work' on a new worker thread (the current one is stopped first) and returns
    // the generation of its deliveries. 'work' gets the worker, for its stop flag and gate;
    // a queued delivery holds on to it, so it outlives its thread until taken.
    using Work = std::function<void(const std::shared_ptr<SearchWorker>&, quint64 generation)>;
    quint64 start(Work work)
    {
        stopCurrent();
        retireFinished();
        const quint64 generation = ++m_generation;
        auto worker = std::make_shared<SearchWorker>(m_maxBatchesInFlight);
        m_current = worker;
        worker->thread = std::thread([worker, generation, work = std::move(work)] {
            work(worker, generation);
            worker->done = true;
        });
        return generation;
    }

    // Tells the current worker to stop and keeps it until its thread ends.
    void stopCurrent()
    {
        if (!m_current)
            return;
        m_current->stop = true;
        m_retired << m_current;
        m_current.reset();
        ++m_generation;  // whatever the worker still hands over is not for a current search
    }

    // A batch handed over by 'worker' has been taken; true when it belongs to the current search.
    bool batchTaken(quint64 generation, SearchWorker& worker)
    {
        worker.batchTaken();
        return generation == m_generation && m_current;
    }

    // A worker has handed over its end; true when it was the current search's, which is then
    // joined (its thread is ending).
    bool ended(quint64 generation)
    {
        retireFinished();
        if (generation != m_generation || !m_current)
            return false;
        m_current->join();
        m_current.reset();
        return true;
    }

    int retiredCount() const { return int(m_retired.size()); }

private:
    void retireFinished()
    {
        for (auto it = m_retired.begin(); it != m_retired.end();) {
            if ((*it)->done) {
                (*it)->join();
                it = m_retired.erase(it);
            } else {
                ++it;
            }
        }
    }

    const int m_maxBatchesInFlight;
    std::shared_ptr<SearchWorker> m_current;
    QList<std::shared_ptr<SearchWorker>> m_retired;
    quint64 m_generation = 0;
};
