/*
 * Runs a ChangeFeed's polls on a single-shot timer that is armed again after each round, so rounds
 * never overlap and a round with more rows waiting is followed at once; failures are logged only
 * when polling starts failing and when it works again.
 */
#include "components/ChangePoller.h"

#include "core/DiagnosticLog.h"
#include "components/ChangeFeed.h"

ChangePoller::ChangePoller(ChangeFeed& feed, const QString& name, QObject* parent)
    : QObject(parent), m_feed(&feed), m_name(name)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &ChangePoller::pollNow);
}

void ChangePoller::start(int intervalMs)
{
    m_interval = intervalMs;
    m_running = true;
    m_timer.start(m_interval);
}

void ChangePoller::stop()
{
    m_running = false;
    m_timer.stop();
}

void ChangePoller::pollNow()
{
    m_timer.stop();
    if (!m_feed)
        return;
    const ChangePoll poll = m_feed->poll();
    if (poll.failed() && !m_failing)
        brGeneral::WriteDebugLine(QStringLiteral("Change notifications: the changes of the %1 cannot be read: %2")
                                      .arg(m_name, poll.error));
    else if (!poll.failed() && !poll.busy && m_failing)
        brGeneral::WriteDebugLine(
            QStringLiteral("Change notifications: the changes of the %1 are read again").arg(m_name));
    // A busy round read nothing and proves neither failure nor recovery, so the previous failing
    // state stands.
    if (!poll.busy)
        m_failing = poll.failed();
    if (m_running)
        m_timer.start(poll.more ? 0 : m_interval);
}
