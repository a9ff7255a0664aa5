#include "components/SuiteDatabase.h"

#include "core/DiagnosticLog.h"
#include "components/ServerLocation.h"
#include "components/SqliteJournal.h"

#include <QAtomicInt>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QStringList>

namespace {

QAtomicInt g_connectionCounter;

// Long enough to ride out another workstation's write, short enough to report a stuck lock.
constexpr int kBusyTimeoutMs = 10000;
constexpr int kLoginTimeoutSeconds = 15;

// SQLite's primary result code for "file is not a database".
const QString kSqliteNotADatabase = QStringLiteral("26");


bool hasKeyword(const QString& connect, const QString& keyword)
{
    for (const QString& part : ServerLocation::connectStringEntries(connect)) {
        const qsizetype eq = part.indexOf('=');
        if (eq > 0 && part.left(eq).trimmed().compare(keyword, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QString withoutTrailingSemicolon(QString connect)
{
    while (connect.endsWith(';'))
        connect.chop(1);
    return connect;
}

}  // namespace


SuiteDatabase::SuiteDatabase()
    : m_name(QStringLiteral("havrel-suite-db-%1").arg(g_connectionCounter.fetchAndAddRelaxed(1)))
{
}

SuiteDatabase::~SuiteDatabase() { close(); }

void SuiteDatabase::close()
{
    if (!QSqlDatabase::contains(m_name))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_name);
}

bool SuiteDatabase::isOpen() const
{
    return QSqlDatabase::contains(m_name) && QSqlDatabase::database(m_name, false).isOpen();
}

QSqlDatabase SuiteDatabase::db() const { return QSqlDatabase::database(m_name, false); }

bool SuiteDatabase::openFile(const QString& path, Access access)
{
    close();
    m_server = false;
    m_notADatabase = false;
    m_error.clear();
    brGeneral::WriteDebugLine((access == Access::ReadOnly ? QStringLiteral("Open database file (read only) ")
                                                          : QStringLiteral("Open database file ")) + path);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(path);
        // Read only: a file with the rollback journal is opened so; one with a write-ahead log
        // is read through an ordinary connection that may make no change (query_only), so
        // that its log is tidied away after it like after any other reader.
        const bool readOnlyConnection = access == Access::ReadOnly && !SqliteJournal::keepsWriteAheadLog(path);
        QString options = QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(kBusyTimeoutMs);
        if (readOnlyConnection)
            options += QStringLiteral(";QSQLITE_OPEN_READONLY");
        db.setConnectOptions(options);
        if (!db.open()) {
            m_error = sqlErrorText(db.lastError());
        } else {
            // The first statement reads the file's header: a file that is not a database
            // fails here rather than in the middle of later work.
            QStringList first;
            if (access == Access::Write)
                first << SqliteJournal::modeStatement(path);
            if (access == Access::ReadOnly && !readOnlyConnection)
                first << QStringLiteral("PRAGMA query_only = 1");
            first << QStringLiteral("SELECT COUNT(*) FROM sqlite_master");
            QSqlQuery q(db);
            for (const QString& statement : std::as_const(first)) {
                if (q.exec(statement))
                    continue;
                m_error = sqlErrorText(q.lastError());
                m_notADatabase = q.lastError().nativeErrorCode() == kSqliteNotADatabase;
                break;
            }
        }
    }
    if (!m_error.isEmpty()) {
        close();
        return false;
    }
    return true;
}

bool SuiteDatabase::openServer(const QString& connectString)
{
    close();
    m_server = true;
    m_notADatabase = false;
    m_error.clear();
    brGeneral::WriteDebugLine(QStringLiteral("Open a connection to the database server"));
    {
        if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QODBC"))) {
            m_error = QStringLiteral("The ODBC database driver is not installed");
        } else {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), m_name);
            db.setDatabaseName(connectString);
            db.setConnectOptions(QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=%1").arg(kLoginTimeoutSeconds));
            if (!db.open())
                m_error = sqlErrorText(db.lastError());
        }
    }
    if (!m_error.isEmpty()) {
        close();
        return false;
    }
    return true;
}

namespace SuiteLocation {

bool isServer(const QString& location)
{
    const QString trimmed = location.trimmed();
    return trimmed.startsWith(QStringLiteral("ODBC;"), Qt::CaseInsensitive) || hasKeyword(trimmed, QStringLiteral("DRIVER")) ||
           hasKeyword(trimmed, QStringLiteral("DSN"));
}

QString odbcConnect(const QString& location)
{
    QString connect = location.trimmed();
    if (connect.startsWith(QStringLiteral("ODBC;"), Qt::CaseInsensitive))
        connect = connect.mid(5);
    return connect;
}

QString catalogueConnect(const QString& location)
{
    const QString connect = odbcConnect(location);
    if (hasKeyword(connect, QStringLiteral("Database")))
        return connect;
    return withoutTrailingSemicolon(connect) + QStringLiteral(";Database=postgres");
}

QString databaseConnect(const QString& location, const QString& name)
{
    QStringList kept;
    // The name given replaces any database the connect string names.
    for (const QString& part : ServerLocation::connectStringEntries(odbcConnect(location))) {
        const qsizetype eq = part.indexOf('=');
        if (eq > 0 && part.left(eq).trimmed().compare(QStringLiteral("Database"), Qt::CaseInsensitive) == 0)
            continue;
        if (!part.trimmed().isEmpty())
            kept << part;
    }
    return kept.join(';') + QStringLiteral(";Database=") + name;
}

bool isSafeServerName(const QString& name)
{
    static const QRegularExpression safe(QStringLiteral("^[A-Za-z0-9_][A-Za-z0-9_ .-]{0,62}$"));
    return safe.match(name).hasMatch() && !name.endsWith(' ');
}

QString unsafeNameText(const QString& name)
{
    return QStringLiteral("The database name \"") + name +
           QStringLiteral("\" is not allowed: a name on the server may hold only letters, digits, spaces, '_', '-' "
                          "and '.', and at most 63 characters");
}

QString quoteIdentifier(const QString& name)
{
    QString quoted = name;
    quoted.replace('"', QStringLiteral("\"\""));
    return '"' + quoted + '"';
}

}  // namespace SuiteLocation
