#pragma once

#include <QString>

#include <memory>

class StationChanges;
class StationDatabase;

// The playout object: the Station Database of the profile's data location (or of the
// station's server), seen through three views. The object lives as long as any of its
// views.
//
// Every operation of the views answers 0 or a StationDatabaseError code (or an empty
// answer) and leaves lastErrorNumber() at 0 on success; on failure it holds the code and
// lastError() the description, which is also the current error, so that the calling
// procedure's brGeneral::ErrorTextFromErr(action, code) shows it.
//
// Carts added, changed and deleted and plays logged are made known through changes(): at
// once to this program, and to every other workstation through the change table.
class PlayoutInterface {
public:
    PlayoutInterface();
    ~PlayoutInterface();
    PlayoutInterface(const PlayoutInterface&) = delete;
    PlayoutInterface& operator=(const PlayoutInterface&) = delete;

    // Opens the Station Database in the data location when there is one (never creating
    // it), bringing its tables up to date.
    bool openStationDatabase(const QString& dataLocation);
    // Opens a Station Database file, creating it when asked. 0 or an error code.
    int openStationFile(const QString& file, bool create);
    // Opens the station's Station Database on the server by an ODBC connect string.
    int openStationServer(const QString& connectString);
    // Opens the Station Database 'name' on the server a profile names (never creating it,
    // as for the file). A connect string holding a password is refused: the driver reads
    // it from the database client's password file. False with lastError() saying why.
    bool openStationDatabaseOnServer(const QString& serverConnect, const QString& name);
    void closeStationDatabase();

    bool hasStationDatabase() const;
    QString stationDatabaseFile() const;
    QString connectionName() const;
    StationDatabase& database() const { return *m_database; }
    // The changes of the Station Database (see StationChanges).
    StationChanges& changes() const;

    static QString stationDatabaseFile(const QString& dataLocation);

    QString lastError() const;
    int lastErrorNumber() const;
    // Starts an operation: the last error is cleared; NoDatabase when none is open.
    int beginCall() const;

private:
    std::unique_ptr<StationDatabase> m_database;
};
