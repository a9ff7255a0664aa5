/*
 * Splits, inspects and rebuilds ODBC connect strings for the station's database server. Every
 * function that looks at entries goes through connectStringEntries, so a ';' inside braces never
 * splits an entry. Keywords are compared trimmed and in any case. Password and database entries
 * are found by keyword, then masked, dropped or replaced while the other entries pass through.
 */
#include "components/ServerLocation.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

bool isPasswordEntry(const QString& entry)
{
    const qsizetype eq = entry.indexOf('=');
    // The check eq <= 0 also rejects an entry that starts with '=', which has no keyword.
    if (eq <= 0)
        return false;
    const QString keyword = entry.left(eq).trimmed();
    return keyword.compare(QStringLiteral("PWD"), Qt::CaseInsensitive) == 0 ||
           keyword.compare(QStringLiteral("Password"), Qt::CaseInsensitive) == 0;
}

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

namespace ServerLocation {

QStringList connectStringEntries(const QString& connect)
{
    QStringList parts;
    int depth = 0;
    QString current;
    // Braces are counted so that nesting works, and a stray '}' at depth 0 is ignored. For
    // example, "DRIVER={a;b};DSN=x" gives "DRIVER={a;b}" and "DSN=x".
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
    // The last entry is always appended, so an empty string gives one empty entry and a trailing
    // ';' gives an empty last one.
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
    // A string without a password comes back untouched, with its exact spacing and separators.
    if (!holdsPassword(connect))
        return connect;
    QStringList parts = connectStringEntries(connect);
    for (QString& entry : parts)
        if (isPasswordEntry(entry))
            entry = entry.left(entry.indexOf('=') + 1) + QStringLiteral("********");
    return parts.join(';');
}

bool isServer(const QString& location)
{
    const QString trimmed = location.trimmed();
    // Any one test is enough: "DSN=radio" counts as a server, while a folder path with no such
    // entry does not.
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
    // Trailing ';' are removed first so the join leaves no empty entry. For example, "DSN=x;"
    // becomes "DSN=x;Database=postgres".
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
        // Blank entries are dropped, so "DSN=x;Database=a;" with name "b" gives
        // "DSN=x;Database=b".
        if (!part.trimmed().isEmpty())
            kept << part;
    }
    return kept.join(';') + QStringLiteral(";Database=") + name;
}

bool isSafeServerName(const QString& name)
{
    static const QRegularExpression safe(QStringLiteral("^[A-Za-z0-9_][A-Za-z0-9_ .-]{0,62}$"));
    // The pattern allows 1 to 63 characters, the first a letter, digit or '_'. A trailing space is
    // refused separately, so "news db" passes while "news " and ".x" fail.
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
    // For example, a"b becomes "a""b".
    quoted.replace('"', QStringLiteral("\"\""));
    return '"' + quoted + '"';
}

QString settingProblem(const QString& connect, const QString& name)
{
    // The password is checked first, so a string with several problems gets the password refusal.
    if (holdsPassword(connect))
        return passwordRefusal();
    if (!ServerLocation::isServer(connect))
        return QStringLiteral("The server setting is not an ODBC connect string (it names no DRIVER or DSN)");
    if (!ServerLocation::isSafeServerName(name))
        return ServerLocation::unsafeNameText(name);
    return {};
}

}  // namespace ServerLocation
