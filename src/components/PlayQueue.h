#pragma once

#include "components/PlayRecord.h"

#include <QList>
#include <QObject>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

class PlayoutInterface;

// This workstation's plays on their way to the Station Database. A play once heard is
// never lost and never waits on the database: addPlay() writes it to a small SQLite file of
// the workstation's own (under the configuration root) and returns; a worker thread stores
// the plays in the Station Database in the order they were heard, over a connection of its
// own, trying again until each is stored. Every play carries a unique id that the Station
// Database keeps, so a play sent again after a failure whose outcome was not known (a lost
// connection, a program killed between the two writes) is stored once. Plays a run left
// queued are sent when the next one starts.
//
// A play the Station Database refuses for good (not a cart, not a time of day) is moved to
// the file's list of refused plays and reported through playRefused().
class PlayQueue : public QObject {
    Q_OBJECT
public:
    // Where the worker stores the plays: a Station Database file, or a database on the
    // server by its connect string.
    struct Station {
        QString file;
        QString connectString;
    };
    static Station stationOf(const PlayoutInterface& playout);
    // The workstation's queue file: "PlaysWaiting.db" in the configuration root.
    static QString defaultFile();

    explicit PlayQueue(QString queueFile = defaultFile(), QObject* parent = nullptr);
    ~PlayQueue() override;
    PlayQueue(const PlayQueue&) = delete;
    PlayQueue& operator=(const PlayQueue&) = delete;

    // Opens the queue file, made when missing. False with lastError().
    bool open();
    QString lastError() const { return m_lastError; }
    // Starts the worker storing into the station (the plays left queued first).
    void start(const Station& station);
    // Stops the worker; what is queued stays in the file for the next run.
    void stop();

    // The play written to the queue file (given a unique PlayId when it has none) and the
    // worker woken. 0, or a failure code when not even the queue file took it (then the
    // reason is recorded through brGeneral::setCurrentError).
    int addPlay(const PlayRecord& play);
    // Plays waiting to be stored.
    int waiting() const { return m_waiting.load(); }
    // The plays the Station Database refused for good, oldest first.
    QList<PlayRecord> refused() const;
    // Waits (running the calling thread's events) until no play waits or the time is up.
    bool waitUntilStored(int timeoutMs);

    // Failure codes.
    static constexpr int QueueNotOpen = 1301;
    static constexpr int QueueWriteFailed = 1302;

Q_SIGNALS:
    void waitingChanged(int count);
    void playRefused(const PlayRecord& play, const QString& reason);

private:
    class File;
    void work(Station station);
    // Sends the oldest waiting plays; false when the Station Database could not take them.
    bool sendWaiting(File& file, std::shared_ptr<PlayoutInterface>& playout, const Station& station);
    void countChanged(int count);
    // Sleeps until woken, stopped or the time is up.
    void sleep(int ms);

    QString m_file;
    QString m_lastError;
    std::unique_ptr<File> m_writer;  // the object's thread's connection
    std::atomic<int> m_waiting{0};
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_woken = false;
    std::thread m_worker;
};
