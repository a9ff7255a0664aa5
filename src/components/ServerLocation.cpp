#include "components/ServerLocation.h"

#include "components/SuiteDatabase.h"

#include <QStringList>

namespace {

bool isPasswordEntry(const QString& entry)
{
    const qsizetype eq = entry.indexOf('=');
    if (eq <= 0)
        return false;
    const QString keyword = entry.left(eq).trimmed();
    return keyword.compare(QStringLiteral("PWD"), Qt::CaseInsensitive) == 0 ||
           keyword.compare(QStringLiteral("Password"), Qt::CaseInsensitive) == 0;
}

}  // namespace

namespace ServerLocation {

QStringList connectStringEntries(const QString& connect)
{
    QStringList parts;
    int depth = 0;
    QString current;
    for (const QChar c : connect) {
        if (c == '{')
            ++depth;
        else if (c == '}' && depth > 0)
            --depth;
        if (c == ';' && depth == 0) {
            parts << current;
            current.clear();
        } else {
            current += c;
        }
    }
    parts << current;
    return parts;
}

bool holdsPassword(const QString& connect)
{
    for (const QString& entry : connectStringEntries(connect))
        if (isPasswordEntry(entry))
            return true;
    return false;
}

QString passwordRefusal()
{
    return QStringLiteral("The server's connect string must not hold a password (PWD= or Password=): the profile can "
                          "be read by anyone using this workstation. Keep the password in the database client's "
                          "password file (~/.pgpass, or the file PGPASSFILE names) instead");
}

QString masked(const QString& connect)
{
    if (!holdsPassword(connect))
        return connect;
    QStringList parts = connectStringEntries(connect);
    for (QString& entry : parts)
        if (isPasswordEntry(entry))
            entry = entry.left(entry.indexOf('=') + 1) + QStringLiteral("********");
    return parts.join(';');
}

QString settingProblem(const QString& connect, const QString& name)
{
    if (holdsPassword(connect))
        return passwordRefusal();
    if (!SuiteLocation::isServer(connect))
        return QStringLiteral("The server setting is not an ODBC connect string (it names no DRIVER or DSN)");
    if (!SuiteLocation::isSafeServerName(name))
        return SuiteLocation::unsafeNameText(name);
    return {};
}

}  // namespace ServerLocation
