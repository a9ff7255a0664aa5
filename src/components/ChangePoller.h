#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

class ChangeFeed;

// Polls a change feed about once a second on the thread it lives on (the window's), so
// that this workstation hears of every other's changes. A poll is one indexed read; when
// more changes wait than one poll reads, the next follows at once. A failing poll is
// written to the diagnostic log when it starts failing and when it works again, never
// shown to the user: the feed is tried again on every round.
class ChangePoller : public QObject {
    Q_OBJECT
public:
    static constexpr int IntervalMs = 1000;

    // 'name' says whose changes in the log ("Station Database", "Directory").
    ChangePoller(ChangeFeed& feed, const QString& name, QObject* parent = nullptr);

    void start(int intervalMs = IntervalMs);
    void stop();
    bool isActive() const { return m_running; }
    // One round now, as the timer makes it.
    void pollNow();
    // Whether the last round failed.
    bool isFailing() const { return m_failing; }

private:
    QPointer<ChangeFeed> m_feed;
    QString m_name;
    QTimer m_timer;
    int m_interval = IntervalMs;
    bool m_running = false;
    bool m_failing = false;
};
