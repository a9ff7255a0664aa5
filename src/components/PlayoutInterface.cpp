/*
 * Owns one StationDatabase and passes its state, change feed and errors through to the views that
 * share this object. The data-location and profile-server openers close the current database
 * before trying the new one, so after a failure the earlier database is no longer open. beginCall
 * is the guard every view operation runs first: it fails with NoDatabase when nothing is open, and
 * otherwise clears the previous error so lastErrorNumber and lastError describe only the new call.
 */
#include "components/PlayoutInterface.h"

#include "core/DiagnosticLog.h"
#include "components/FileUtility.h"
#include "components/ServerLocation.h"
#include "components/StationDatabase.h"
#include "components/SuiteDatabase.h"

PlayoutInterface::PlayoutInterface() : m_database(std::make_unique<StationDatabase>()) {}

// Closing here releases the connection when the last shared owner of the playout object lets go of
// it.
PlayoutInterface::~PlayoutInterface() { closeStationDatabase(); }

QString PlayoutInterface::stationDatabaseFile(const QString& dataLocation)
{
    // An empty location gives an empty path rather than a file name at the root of the file
    // system, so the length check in openStationDatabase fails on it.
    return dataLocation.isEmpty() ? QString() : dataLocation + "/Havrel3.mdb";
}

bool PlayoutInterface::openStationDatabase(const QString& dataLocation)
{
    closeStationDatabase();
    const QString file = stationDatabaseFile(dataLocation);
    // A missing file and a zero-length file are both refused, and openFile is called with create
    // false, so this path never creates a database.
    if (FileUtility::fileLength(file) <= 0) {
        brGeneral::WriteDebugLine("No Station Database found at '" + file + "'");
        return false;
    }
    if (m_database->openFile(file, false) != 0) {
        brGeneral::WriteDebugLine("Could not open the Station Database '" + file + "'");
        return false;
    }
    return true;
}

int PlayoutInterface::openStationFile(const QString& file, bool create) { return m_database->openFile(file, create); }

int PlayoutInterface::openStationServer(const QString& connectString) { return m_database->openServer(connectString); }

bool PlayoutInterface::openStationDatabaseOnServer(const QString& serverConnect, const QString& name)
{
    closeStationDatabase();
    // The check runs before any connection attempt; fail records the code and message, which is
    // what lastError reports after the false.
    if (const QString problem = ServerLocation::settingProblem(serverConnect, name); !problem.isEmpty()) {
        m_database->fail(StationDatabaseError::InvalidValue, QStringLiteral("The Station Database server cannot be used: ") + problem);
        return false;
    }
    // Only the masked form of the connect string goes to the debug log.
    brGeneral::WriteDebugLine("Open the Station Database '" + name + "' on the server " + ServerLocation::masked(serverConnect));
    if (m_database->openServer(ServerLocation::databaseConnect(serverConnect, name)) != 0) {
        brGeneral::WriteDebugLine("Could not open the Station Database '" + name + "' on the server");
        return false;
    }
    return true;
}

void PlayoutInterface::closeStationDatabase() { m_database->close(); }

bool PlayoutInterface::hasStationDatabase() const { return m_database->isOpen(); }

QString PlayoutInterface::stationDatabaseFile() const { return m_database->file(); }

QString PlayoutInterface::connectionName() const { return m_database->connectionName(); }

StationChanges& PlayoutInterface::changes() const { return m_database->changes(); }

QString PlayoutInterface::lastError() const { return m_database->lastError(); }

int PlayoutInterface::lastErrorNumber() const { return m_database->lastErrorNumber(); }

int PlayoutInterface::beginCall() const
{
    if (!m_database->isOpen())
        return m_database->fail(StationDatabaseError::NoDatabase, QStringLiteral("No Station Database is open"));
    m_database->clearError();
    return 0;
}
