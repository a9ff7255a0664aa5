/*
 * start builds the worker at once but starts it, at low priority, only when a single-shot timer
 * fires on this object's event loop; finished then reports m_missing on this object's thread.
 */
#include "app/DeferredCodecCheck.h"

#include "components/SystemCheck.h"

#include <QThread>
#include <QTimer>

DeferredCodecCheck::DeferredCodecCheck(QObject* parent) : QObject(parent) {}

DeferredCodecCheck::~DeferredCodecCheck()
{
    // Waiting keeps the worker from writing m_missing after this object is gone.
    if (m_worker)
        m_worker->wait();
}

void DeferredCodecCheck::start(int delayMs)
{
    if (m_worker)
        return;
    m_worker = QThread::create([this] { m_missing = SystemCheck::missingCodecs(); });
    m_worker->setParent(this);
    connect(m_worker, &QThread::finished, this, [this] {
        if (!m_missing.isEmpty())
            Q_EMIT codecsMissing(m_missing);
    });
    QTimer::singleShot(delayMs, this, &DeferredCodecCheck::runOnWorker);
}

void DeferredCodecCheck::runOnWorker() { m_worker->start(QThread::LowPriority); }
