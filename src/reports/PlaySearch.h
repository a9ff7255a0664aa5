#pragma once

#include "components/CartRecord.h"
#include "components/DayNumber.h"

#include <QHash>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>

#include <algorithm>
#include <cmath>
#include <memory>

class SearchWorkers;
struct SearchWorker;

class PlayoutInterface;

// What the reports look for in the play logs: a period, a cart range and a location.
//
// The period is walked day by day: the first day from startTime, the last day up to endTime,
// the days between whole. A day runs from its midnight up to the next (DayNumber::
// SecondsPerDay), so a whole day takes in every play logged on it, to the millisecond. The end
// time is kept to the second, as the period's boxes show it: its whole second is in the period
// (to 11:00:00 takes in 11:00:00.999), and an end in the day's last second runs to the day's
// end. A location of AnyLocation takes every computer's plays; computer 0 takes only the plays
// whose flag word has bit 0 set (PlayRecord::FlagComputerZero).
struct PlaySearchCriteria {
    static constexpr int AnyLocation = -1;
    static constexpr double EndOfDay = DayNumber::StoredEndOfDay;

    int firstCart = CartRecord::MinCartNumber;
    int lastCart = CartRecord::MaxCartNumber;
    int startDay = 0;           // day numbers (DayNumber)
    double startTime = 0.0;     // seconds after midnight
    int endDay = 0;
    double endTime = EndOfDay;
    int computer = AnyLocation;

    int dayCount() const { return endDay - startDay + 1; }
    // Where a day's part of the period ends, in seconds after its midnight, that moment not
    // included: the next midnight, but on the period's last day the end of the end time's
    // second.
    double endBefore(int day) const
    {
        if (day != endDay)
            return DayNumber::SecondsPerDay;
        return std::min(DayNumber::SecondsPerDay, std::floor(endTime) + 1.0);
    }
    bool operator==(const PlaySearchCriteria&) const = default;
};

// One play kept, with what the reports show of it.
struct FoundPlay {
    int CartNumber = 0;
    int DayNumber = 0;
    double TimeOfDay = 0.0;
    double PlayedDuration = 0.0;
    int ComputerNumber = 0;
    // The play record's flag word and texts, as logged (PlayRecord).
    int Flags = 0;
    QString User;
    QString PlayReference;
    QString LogReference;
    QString Player;
    QString Hardware;

    bool operator==(const FoundPlay&) const = default;
};

// The details of a played cart the reports show: its description and copyright fields.
struct PlayedCart {
    int CartNumber = 0;
    QString Description;
    QString DescriptionLine2;
    QString ProductTitle;
    QString MusicTitle;
    QString CopyrightCode;
    QString Performer;
    QString Composer;
    QString Publisher;
    QString RecordLabel;
    QString RecordNumber;
    QString MusicDuration;
    QString TotalDuration;
    float Length = -1.0f;  // negative: no audio

    bool operator==(const PlayedCart&) const = default;
};

// What a search hands over at a time: the plays kept since the last batch, the details of
// the carts among them not handed over before (each cart once a search), and how far the
// search has come (the day or days being read, and the share of the period done, 0 to 100).
//
// A counting search (PlaySearch::startCounting) hands over no plays: the database counts each
// day's kept plays per cart, so only the counts cross to the caller's thread.
struct PlayBatch {
    QList<FoundPlay> plays;
    QList<PlayedCart> carts;
    int day = 0;
    // The last day being read: 'day' itself, unless a counting search counts several whole
    // days at once.
    int throughDay = 0;
    double percent = 0.0;
    // A counting search: the plays kept per cart number, and how many that makes.
    QHash<int, int> counts;
    int countedPlays = 0;

    int keptPlays() const { return int(plays.size()) + countedPlays; }
};

// Searches the play logs of the Station Database for the reports. start() runs the search
// on a worker thread with a connection of its own (to the same file or server), so the
// caller's thread never waits: batches arrive on the object's thread, at most
// MaxBatchesInFlight waiting at once so a fast search cannot flood its event loop. A day's
// plays are read by the PlaysByDay index; the carts of a day not met before are read
// together, once a search each. A play whose cart no longer exists is left out.
//
// stop() ends a running search between two plays: batches already delivered stay with the
// caller, none follows.
class PlaySearch : public QObject {
    Q_OBJECT
public:
    static constexpr int BatchPlays = 2000;
    // Progress and plays are handed on at least this often while a search runs.
    static constexpr int BatchIntervalMs = 100;
    static constexpr int MaxBatchesInFlight = 4;

    explicit PlaySearch(QObject* parent = nullptr);
    // Stops a running search and waits for its thread.
    ~PlaySearch() override;

    // The Station Database that 'playout' has open: its file, or its server database. False
    // (with lastError()) when none is open.
    bool setStation(const PlayoutInterface& playout);
    void setStationFile(const QString& file);
    void setStationServer(const QString& connectString);

    // Starts a search; one already running is stopped first (stopped() is emitted for it).
    // False when no Station Database was set (nothing is emitted then).
    bool start(const PlaySearchCriteria& criteria);
    // Starts a search that hands over only how many plays it keeps per cart (PlayBatch's
    // counts), counted by the database. The same plays are counted as start() would keep.
    // At any location the whole days between the period's first and last are counted in one
    // pass, their batches naming those days together (PlayBatch::throughDay).
    bool startCounting(const PlaySearchCriteria& criteria);
    // Ends a running search as far as the caller can tell: stopped(count) is emitted before
    // it returns, and no later batch; the worker leaves at its next play.
    void stop();
    bool isRunning() const { return m_running; }
    // Plays delivered by the current or last search.
    int count() const { return m_count; }
    QString lastError() const { return m_lastError; }

Q_SIGNALS:
    void playsFound(const PlayBatch& batch);
    // The search went through the whole period.
    void finished(int count);
    void stopped(int count);
    // It failed; the message was reported through ErrorTextFromErr.
    void failed(const QString& message);

private:
    void deliver(quint64 generation, const PlayBatch& batch, SearchWorker& worker);
    void end(quint64 generation, int code, const QString& description, bool wasStopped);
    bool startSearch(const PlaySearchCriteria& criteria, bool counting);

    QString m_file;
    QString m_connectString;
    std::unique_ptr<SearchWorkers> m_workers;
    bool m_running = false;
    int m_count = 0;
    QString m_lastError;
};

Q_DECLARE_METATYPE(PlayBatch)
