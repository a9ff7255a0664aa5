/*
 * Stateless helpers shared by the Directory interface files. Each works only on the database or
 * query it is given, and reports failure through a 0 identifier, an empty or set error text, or a
 * false return.
 */
#include "components/DirectoryStatements.h"

#include <QSqlError>

#include <limits>

namespace DirectoryStatements {

namespace {
constexpr int kMinimumPasswordLength = 8;
}  // namespace

DirectoryUser userFrom(const QSqlQuery& q)
{
    DirectoryUser user;
    user.loginName = q.value(0).toString();
    user.fullName = q.value(1).toString();
    user.rights = q.value(2).toUInt();
    user.firstCart = q.value(3).toInt();
    user.lastCart = q.value(4).toInt();
    user.id = q.value(5).toInt();
    return user;
}

// Trimming before upper-casing makes " Ops " and "OPS" give the same key "OPS".
QString loginKey(const QString& loginName) { return loginName.trimmed().toUpper(); }

QString passwordProblem(const QString& password)
{
    if (password.size() < kMinimumPasswordLength)
        return QStringLiteral("The password must have at least %1 characters.").arg(kMinimumPasswordLength);
    return {};
}

qint64 nextId(const QSqlDatabase& db, const QString& table, const QString& column)
{
    QSqlQuery q(db);
    // MAX over an empty table is NULL, so COALESCE makes the first identifier 1; with WebsiteIDs 3
    // and 7 the answer is 8.
    if (!q.exec("SELECT COALESCE(MAX(" + column + "), 0) + 1 FROM " + table) || !q.next())
        return 0;
    bool ok = false;
    const qint64 id = q.value(0).toLongLong(&ok);
    // An unreadable value, or one above the largest int, gives 0, which callers take as no
    // identifier.
    return ok && id > 0 && id <= std::numeric_limits<int>::max() ? id : 0;
}

bool run(QSqlQuery& q, const QString& sql, const QVariantList& values, QString& error)
{
    if (!q.prepare(sql)) {
        error = q.lastError().text();
        return false;
    }
    for (const QVariant& v : values) {
        // A null text would be bound as NULL; the columns hold empty text instead.
        const bool nullText = v.typeId() == QMetaType::QString && v.toString().isNull();
        q.addBindValue(nullText ? QVariant(QStringLiteral("")) : v);
    }
    if (q.exec())
        return true;
    error = q.lastError().text();
    return false;
}

}  // namespace DirectoryStatements
