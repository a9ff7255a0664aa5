#include "components/SqliteJournal.h"

#include "components/FileSystemKind.h"

#include <QFile>

namespace SqliteJournal {

QString modeFor(const QString& path)
{
    return FileSystemKind::isOnNetworkShare(path) ? QStringLiteral("DELETE") : QStringLiteral("WAL");
}

QString modeStatement(const QString& path) { return QStringLiteral("PRAGMA journal_mode=") + modeFor(path); }

bool keepsWriteAheadLog(const QString& path)
{
    // The header starts "SQLite format 3" and a NUL; bytes 18 and 19 are the write and read
    // format versions, 2 for a write-ahead log.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray header = file.read(20);
    return header.size() == 20 && header.startsWith(QByteArrayLiteral("SQLite format 3\0")) && header[18] == 2
        && header[19] == 2;
}

}  // namespace SqliteJournal
