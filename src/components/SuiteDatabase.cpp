#include "components/SuiteDatabase.h"

#include "core/DiagnosticLog.h"
#include "components/FileSystemKind.h"
#include "components/SqliteJournal.h"

#include <QAtomicInt>
#include <QFileInfo>
#include <QSqlQuery>
#include <QStringList>
#include <QUrl>

namespace {

// How much of a database file a reader beside the writers maps into memory.
constexpr qint64 kReaderMapBytes = qint64(1) << 30;

QAtomicInt g_connectionCounter;

// SQLite's primary result code for "file is not a database".
const QString kSqliteNotADatabase = QStringLiteral("26");

// How a file is opened for an access: the name the engine is given (the path, or a URI
// with parameters), the connection's options, the statements run first (the last reads the
// file's header, so that a file that is not a database fails here rather than in the middle
// of later work), and those that set its journal once the owner's check has passed.
struct FileOpening {
    QString name;
    QString options;
    QStringList first;
    QStringList journal;
    // Why the file is not opened at all; empty when it is.
    QString refusal;
};

// The read-only opening of a file with a write-ahead log (see SuiteDatabase::Access).
void readWriteAheadLogFile(const QString& path, FileOpening& opening)
{
    // Another connection keeps the log's index: the reader works through both, theirs.
    if (QFileInfo::exists(path + QStringLiteral("-shm")))
        return;
    // Nobody has the file open and any log beside it is empty: everything is in the file,
    // which is read as unchanging media, with no lock, log or index made.
    if (QFileInfo(path + QStringLiteral("-wal")).size() <= 0) {
        opening.name = QStringLiteral("file:") +
                       QString::fromLatin1(QUrl::toPercentEncoding(QFileInfo(path).absoluteFilePath(), "/")) +
                       QStringLiteral("?immutable=1");
        opening.options += QStringLiteral(";QSQLITE_OPEN_URI");
        return;
    }
    opening.refusal = QStringLiteral("The database %1 has a write-ahead log left beside it by a program that stopped; "
                                     "it can be read once it has been opened for writing (Compact/Repair does so)")
                          .arg(path);
}

FileOpening fileOpening(const QString& path, SuiteDatabase::Access access)
{
    using Access = SuiteDatabase::Access;
    FileOpening opening{path, QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(SuiteDatabase::BusyTimeoutMs), {}, {}, {}};
    switch (access) {
    case Access::Write:
        opening.journal << SqliteJournal::modeStatement(path);
        break;
    case Access::WriteAsItIs:
        break;
    case Access::ReadBesideWriters:
        opening.first << QStringLiteral("PRAGMA query_only = 1");
        // A reader that walks much of the file (a search of every cart) maps it instead of
        // copying each page through a read call. Not on a network share, where a mapped
        // file does not see another machine's writes reliably.
        if (!FileSystemKind::isOnNetworkShare(path))
            opening.first << QStringLiteral("PRAGMA mmap_size = %1").arg(kReaderMapBytes);
        break;
    case Access::ReadOnly:
        opening.options += QStringLiteral(";QSQLITE_OPEN_READONLY");
        if (SqliteJournal::keepsWriteAheadLog(path))
            readWriteAheadLogFile(path, opening);
        break;
    }
    opening.first << QStringLiteral("SELECT COUNT(*) FROM sqlite_master");
    return opening;
}

QString accessText(SuiteDatabase::Access access)
{
    switch (access) {
    case SuiteDatabase::Access::ReadOnly:
        return QStringLiteral(" (read only)");
    case SuiteDatabase::Access::ReadBesideWriters:
        return QStringLiteral(" (to read)");
    default:
        return {};
    }
}

}  // namespace

SuiteDatabase::SuiteDatabase()
    : m_name(QStringLiteral("havrel-suite-db-%1").arg(g_connectionCounter.fetchAndAddRelaxed(1))), m_logsOpens(true)
{
}

SuiteDatabase::SuiteDatabase(const QString& connectionName) : m_name(connectionName) {}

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

bool SuiteDatabase::runStatements(const QSqlDatabase& db, const QStringList& statements)
{
    QSqlQuery q(db);
    for (const QString& statement : statements) {
        if (q.exec(statement))
            continue;
        m_error = sqlErrorText(q.lastError());
        m_notADatabase = q.lastError().nativeErrorCode() == kSqliteNotADatabase;
        return false;
    }
    return true;
}

bool SuiteDatabase::openFile(const QString& path, Access access, const FileCheck& check)
{
    close();
    m_server = false;
    m_notADatabase = false;
    m_error.clear();
    if (m_logsOpens)
        brGeneral::WriteDebugLine(QStringLiteral("Open database file") + accessText(access) + ' ' + path);
    const FileOpening opening = fileOpening(path, access);
    if (!opening.refusal.isEmpty()) {
        m_error = opening.refusal;
        return false;
    }
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(opening.name);
        db.setConnectOptions(opening.options);
        if (!db.open()) {
            m_error = sqlErrorText(db.lastError());
        } else if (runStatements(db, opening.first)) {
            if (check)
                m_error = check(db);
            if (m_error.isEmpty())
                runStatements(db, opening.journal);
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
    if (m_logsOpens)
        brGeneral::WriteDebugLine(QStringLiteral("Open a connection to the database server"));
    if (connectString.trimmed().isEmpty()) {
        m_error = QStringLiteral("No database server was given");
        return false;
    }
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QODBC"))) {
        m_error = QStringLiteral("The ODBC database driver is not installed");
        return false;
    }
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), m_name);
        db.setDatabaseName(connectString);
        db.setConnectOptions(QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=%1").arg(LoginTimeoutSeconds));
        if (!db.open())
            m_error = sqlErrorText(db.lastError());
    }
    if (!m_error.isEmpty()) {
        close();
        return false;
    }
    return true;
}
