#pragma once

#include "components/DirectoryRecords.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

// What the parts of the Directory interface share (its log-on and rights, contacts and
// users, websites and history are kept in files of their own): the refusals more than one
// of them gives, how a user is read, and how a statement is run.
namespace DirectoryStatements {

inline const QString kNotOpen = QStringLiteral("The Directory is not open");
inline const QString kNoContactRight =
    QStringLiteral("You do not have the nescessary Security Permissions to save Contacts into the Directory");
inline const QString kNoUserRight =
    QStringLiteral("You do not have the nescessary Security Permissions to save Users into the Directory");

// The user columns in the order userFrom() reads them; a WHERE or ORDER BY may follow.
inline const QString kUserColumns = QStringLiteral(
    "SELECT u.LoginName, COALESCE(c.FullName, ''), u.Rights, u.FirstCart, u.LastCart, u.UserID"
    " FROM Users u LEFT JOIN Contacts c ON c.ContactID = u.UserID");
DirectoryUser userFrom(const QSqlQuery& q);

// A login name as users are found by it: any spelling finds the same user.
QString loginKey(const QString& loginName);

// Why a password cannot be used; empty when it can.
QString passwordProblem(const QString& password);

// The next free identifier of a table; run inside a write transaction. 0 when none can be
// given: the query failed, or the identifiers have run past what an identifier can hold.
qint64 nextId(const QSqlDatabase& db, const QString& table, const QString& column);

// Runs a prepared statement with its values bound in order.
bool run(QSqlQuery& q, const QString& sql, const QVariantList& values, QString& error);

}  // namespace DirectoryStatements
