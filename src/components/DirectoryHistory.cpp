// The Directory interface: the history of events, written and read.

#include "components/DirectoryInterface.h"

#include "components/DirectoryChanges.h"
#include "components/DirectorySchema.h"
#include "components/DirectoryStatements.h"

#include <QDateTime>
#include <QSysInfo>

#include <limits>

using namespace DirectoryStatements;

namespace {
// Shown by history() when the logged-on user lacks the right to view history.
const QString kNoHistoryRight =
    QStringLiteral("You do not have the nescessary Security Permissions to view the Directory History");

// Gives USER, or LOGNAME when USER is empty; it is empty when neither is set. The result is stored
// in the WindowsLogin column of each event.
QString windowsLogin()
{
    const QString user = qEnvironmentVariable("USER");
    return user.isEmpty() ? qEnvironmentVariable("LOGNAME") : user;
}
}  // namespace

// For callers that have no transaction of their own: it opens one, writes the event under the
// given application and login, and commits.
bool DirectoryInterface::writeEvent(int application, int actionCode, const QString& notes, bool success,
                                    bool systemEvent, const QString& loginName)
{
    if (!isOpen())
        return fail(kNotOpen);
    DirectoryTransaction transaction(db(), m_changes);
    if (!transaction.started())
        return fail(transaction.error());
    if (!writeEventInTransaction(transaction, application, actionCode, notes, success, systemEvent, loginName))
        return false;
    return transaction.commit() || fail(transaction.error());
}

// The id is the next History.EventID. The time comes from m_clock when one is set, otherwise from
// the current time, and is stored as milliseconds since the epoch. An empty actionText is replaced
// by DirectoryAction::text(actionCode). Flags are stored as 1 or 0. The event is published with
// the transaction, which the caller commits.
bool DirectoryInterface::writeEventInTransaction(DirectoryTransaction& transaction, int application, int actionCode,
                                                 const QString& notes, bool success, bool systemEvent,
                                                 const QString& loginName, const QString& actionText)
{
    const QSqlDatabase database = db();
    const qint64 id = nextId(database, QStringLiteral("History"), QStringLiteral("EventID"));
    const QDateTime when = m_clock ? m_clock() : QDateTime::currentDateTime();
    QSqlQuery q(database);
    QString error;
    if (id <= 0 ||
        !run(q,
             QStringLiteral("INSERT INTO History (EventID, EventTime, Application, ActionCode, ActionText, SystemEvent,"
                            " LoginName, Notes, ComputerName, WindowsLogin, Success) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
             {id, when.toMSecsSinceEpoch(), application, actionCode,
              actionText.isEmpty() ? DirectoryAction::text(actionCode) : actionText, systemEvent ? 1 : 0, loginName,
              notes, QSysInfo::machineHostName(), windowsLogin(), success ? 1 : 0},
             error))
        return fail(error.isEmpty() ? QStringLiteral("No new identifier could be given") : error);
    transaction.publish(DirectoryChanges::history(), id);
    return true;
}

// Events of the Directory's own saves: the application is always Directory, never a system event,
// and the login is the logged-on user's or empty.
bool DirectoryInterface::writeDirectoryEvent(DirectoryTransaction& transaction, int actionCode, const QString& notes,
                                             bool success)
{
    return writeEventInTransaction(transaction, DirectoryApplication::Directory, actionCode, notes, success, false,
                                   m_currentUser ? m_currentUser->loginName : QString());
}

// An application code of 0 means the name is unknown. m_application is set before the write, so
// later writeHistory calls use the new application even if the start event fails.
bool DirectoryInterface::startHistory(const QString& application)
{
    const int code = DirectoryApplication::codeOf(application);
    if (code == 0)
        return fail("The application '" + application + "' is not known to the Directory history");
    m_application = code;
    return writeEvent(code, DirectoryAction::ProgramStarted, m_productName, true, true,
                      m_currentUser ? m_currentUser->loginName : QString());
}

// m_application goes back to Directory even when the close event cannot be written.
bool DirectoryInterface::closeHistory(const QString& application)
{
    const int code = DirectoryApplication::codeOf(application);
    if (code == 0)
        return fail("The application '" + application + "' is not known to the Directory history");
    const bool written = writeEvent(code, DirectoryAction::ProgramClosed, m_productName, true, true,
                                    m_currentUser ? m_currentUser->loginName : QString());
    m_application = DirectoryApplication::Directory;
    return written;
}

// Writes under the application chosen by the last startHistory, or Directory after closeHistory.
bool DirectoryInterface::writeHistory(int actionCode, const QString& actionText, const QString& notes, bool success,
                                      bool systemEvent)
{
    if (!isOpen())
        return fail(kNotOpen);
    DirectoryTransaction transaction(db(), m_changes);
    if (!transaction.started())
        return fail(transaction.error());
    if (!writeEventInTransaction(transaction, m_application, actionCode, notes, success, systemEvent,
                                 m_currentUser ? m_currentUser->loginName : QString(), actionText))
        return false;
    return transaction.commit() || fail(transaction.error());
}

// The list is cleared first, so a refused or failed call leaves it empty. Filters are appended to
// the SQL in the same order as their values.
bool DirectoryInterface::history(const DirectoryHistoryQuery& query, QList<DirectoryHistoryEvent>& events)
{
    events.clear();
    if (!requireLogon(QStringLiteral("view the Directory History")) || !requireRight(RightViewHistory, kNoHistoryRight))
        return false;
    QString sql = QStringLiteral("SELECT EventID, EventTime, Application, ActionCode, ActionText, SystemEvent, LoginName,"
                                 " Notes, ComputerName, WindowsLogin, Success FROM History"
                                 " WHERE EventTime >= ? AND EventTime <= ?");
    // An invalid bound becomes the widest qint64 value. For example, with no 'from' and 'to' at
    // some time T, the range runs from the lowest qint64 up to T's milliseconds.
    QVariantList values{query.from.isValid() ? query.from.toMSecsSinceEpoch() : std::numeric_limits<qint64>::min(),
                        query.to.isValid() ? query.to.toMSecsSinceEpoch() : std::numeric_limits<qint64>::max()};
    if (query.applicationCode != DirectoryApplication::All) {
        sql += QStringLiteral(" AND Application = ?");
        values << query.applicationCode;
    }
    // A negative action code means events of any action.
    if (query.actionCode >= 0) {
        sql += QStringLiteral(" AND ActionCode = ?");
        values << query.actionCode;
    }
    if (!query.loginName.trimmed().isEmpty()) {
        // Events carry the user's login name as stored; any spelling of it finds them.
        const auto user = findUser(query.loginName);
        sql += QStringLiteral(" AND LoginName = ?");
        values << (user ? user->loginName : query.loginName.trimmed());
    }
    // Events at the same millisecond keep the order in which their ids were given.
    sql += QStringLiteral(" ORDER BY EventTime, EventID");
    QSqlQuery q(db());
    q.setForwardOnly(true);
    QString error;
    if (!run(q, sql, values, error))
        return fail(error);
    while (q.next()) {
        DirectoryHistoryEvent e;
        e.id = q.value(0).toLongLong();
        e.time = QDateTime::fromMSecsSinceEpoch(q.value(1).toLongLong());
        e.applicationCode = q.value(2).toInt();
        e.actionCode = q.value(3).toInt();
        e.actionText = q.value(4).toString();
        e.systemEvent = q.value(5).toInt() != 0;
        e.loginName = q.value(6).toString();
        e.notes = q.value(7).toString();
        e.computerName = q.value(8).toString();
        e.windowsLogin = q.value(9).toString();
        e.success = q.value(10).toInt() != 0;
        events.append(e);
    }
    return true;
}
