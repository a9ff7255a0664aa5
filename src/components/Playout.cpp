#include "components/Playout.h"

#include "app/DiagnosticLog.h"
#include "components/FileUtility.h"
#include "components/HavrelLibrary.h"

#include <QSqlDatabase>
#include <QUuid>

PlayoutInterface::PlayoutInterface() : m_connection("station-" + QUuid::createUuid().toString(QUuid::WithoutBraces)) {}

PlayoutInterface::~PlayoutInterface() { closeStationDatabase(); }

QString PlayoutInterface::stationDatabaseFile(const QString& dataLocation)
{
    return dataLocation.isEmpty() ? QString() : dataLocation + "/Havrel3.mdb";
}

bool PlayoutInterface::openStationDatabase(const QString& dataLocation)
{
    closeStationDatabase();
    const QString file = stationDatabaseFile(dataLocation);
    if (FileUtility::fileLength(file) <= 0) {
        brGeneral::WriteDebugLine("No Station Database found at '" + file + "'");
        return false;
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    db.setDatabaseName(file);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    if (!db.open()) {
        brGeneral::WriteDebugLine("Could not open the Station Database '" + file + "'");
        closeStationDatabase();
        return false;
    }
    m_file = file;
    return true;
}

bool PlayoutInterface::hasStationDatabase() const
{
    return QSqlDatabase::contains(m_connection) && QSqlDatabase::database(m_connection, false).isOpen();
}

void PlayoutInterface::closeStationDatabase()
{
    m_file.clear();
    if (!QSqlDatabase::contains(m_connection))
        return;
    QSqlDatabase::database(m_connection, false).close();
    QSqlDatabase::removeDatabase(m_connection);
}

void PlayoutGeneral::setHavrelLibrary(HavrelLibrary* library)
{
    m_library = library;
    if (m_library && !m_playout->hasStationDatabase())
        m_playout->openStationDatabase(m_library->dataLocation());
}

bool PlayoutAudio::initialise()
{
    if (!m_playout->hasStationDatabase())
        brGeneral::WriteDebugLine(QStringLiteral("Playout Audio: no Station Database, carts are not available"));
    return true;
}
