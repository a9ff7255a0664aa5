/*
 * Makes work files that carry this workstation's host and process id in their names, and later
 * removes the ones whose process is gone. create() builds "import-<host>-<pid>-<hex>.<ext>" from
 * hostPrefix() and opens it with NewOnly, so no two callers can claim the same name. removeStray()
 * matches entry names, with an optional leading dot, against the same prefix. It reads the pid
 * back from the name and removes the file or folder only when processEnded() finds that process
 * gone.
 */
#include "components/WorkFiles.h"

#include "core/DiagnosticLog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSysInfo>

#include <cerrno>
#include <csignal>

namespace WorkFiles {

namespace {

// Signal 0 only checks that the process exists. Only ESRCH counts as ended, so a process of
// another user (EPERM) is left alone, and a pid of zero or below counts as ended.
bool processEnded(qint64 pid) { return pid <= 0 || (::kill(pid_t(pid), 0) != 0 && errno == ESRCH); }

}  // namespace

QString hostPrefix()
{
    QString host = QSysInfo::machineHostName();
    // Dashes in the host name would blur the "-" separators, so "a-b" gives "import-a_b-".
    host.replace(u'-', u'_');
    return QStringLiteral("import-") + (host.isEmpty() ? QStringLiteral("host") : host) + u'-';
}

QString create(const QString& folder, const QString& extension)
{
    const QString prefix = hostPrefix() + QString::number(QCoreApplication::applicationPid()) + u'-';
    quint32 unique = QRandomGenerator::global()->generate();
    // Up to 100 consecutive numbers from a random start; when every open fails, for example in a
    // folder that cannot be written, the answer is empty.
    for (int attempt = 0; attempt < 100; ++attempt, ++unique) {
        QFile file(QDir(folder).filePath(prefix + QString::number(unique, 16) + u'.' + extension));
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return file.fileName();
    }
    return {};
}

int removeStray(const QStringList& folders)
{
    // "import-<host>-<pid>-..." and a writer's ".import-<host>-<pid>-...".
    const QRegularExpression name(QStringLiteral("^\\.?") + QRegularExpression::escape(hostPrefix())
                                  + QStringLiteral("([0-9]+)-"));
    int removed = 0;
    for (const QString& location : folders) {
        const QDir folder(location);
        // The wildcard only narrows the listing; the expression then checks the host and captures
        // the pid.
        const QStringList entries = folder.entryList({QStringLiteral("*import-*")},
                                                     QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
        for (const QString& entry : entries) {
            const QRegularExpressionMatch match = name.match(entry);
            if (!match.hasMatch() || !processEnded(match.captured(1).toLongLong()))
                continue;
            const QString path = folder.filePath(entry);
            const bool gone = QFileInfo(path).isDir() ? QDir(path).removeRecursively() : QFile::remove(path);
            if (gone) {
                ++removed;
                brGeneral::WriteDebugLine(QStringLiteral("Reredurid - removed the stray work file '%1'").arg(entry));
            }
        }
    }
    return removed;
}

}  // namespace WorkFiles
