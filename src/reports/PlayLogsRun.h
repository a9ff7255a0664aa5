#pragma once

#include "reports/PlaySearch.h"

#include <QDateTime>
#include <QObject>
#include <QSet>
#include <QString>

class PlayLogsModel;
class PlayoutInterface;

// What a play logs report's settings string asks for: the period and cart range the play
// search walks, whether plays are collated, and the computers whose plays are listed.
struct PlayLogsRequest {
    PlaySearchCriteria search;
    bool collated = false;
    // Computer numbers listed in "Computers"; empty: every computer.
    QSet<int> computers;
    // Why the settings cannot be run; empty when they can.
    QString problem;

    // The period: with "PlayedRec" of 1 or more, from that many hours before the midnight
    // that began today up to 'now'; else the stored range (with no end day stored, up to
    // 'now'); with no stored start day, the whole of yesterday.
    static PlayLogsRequest fromSettings(const QString& settings, const QDateTime& now);

    // A play on a listed computer, or with the computer-0 flag when computer 0 is listed.
    bool listsComputerOf(const FoundPlay& play) const;
};

// A cart number box's text read as the settings hold it: its leading digits (an empty box,
// or one without digits, reads as 0).
qint64 cartBoxValue(const QString& text);

// Runs a play logs report into its list: the play search day by day on its worker, the lines
// added as the plays arrive, "Checking " and the day while it reads. Stop ends the run at the
// next play and keeps the lines found so far.
class PlayLogsRun : public QObject {
    Q_OBJECT
public:
    explicit PlayLogsRun(PlayLogsModel& model, QObject* parent = nullptr);

    bool setStation(const PlayoutInterface& playout) { return m_search.setStation(playout); }
    void setStationFile(const QString& file) { m_search.setStationFile(file); }

    // Clears the list and starts. False, with lastError(), when the settings cannot be run
    // or no station was given; nothing is listed then.
    bool start(const QString& settings, const QDateTime& now = QDateTime::currentDateTime());
    void stop() { m_search.stop(); }
    bool isRunning() const { return m_search.isRunning(); }
    QString lastError() const { return m_lastError; }
    const PlayLogsRequest& request() const { return m_request; }

    static QString checkingText(int day);

Q_SIGNALS:
    void statusChanged(const QString& text);
    void progress(double percent);
    void finished();
    void stopped();
    void failed(const QString& message);

private:
    void take(const PlayBatch& batch);

    PlayLogsModel& m_model;
    PlaySearch m_search;
    PlayLogsRequest m_request;
    int m_day = -1;
    QString m_lastError;
};
