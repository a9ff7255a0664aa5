/*
 * Reads the process's resident and data memory sizes from /proc/self/status, turning kB values
 * into bytes and giving zeros for anything that cannot be read.
 */
#include "core/ProcessMemory.h"

#include <QByteArray>
#include <QFile>

namespace brGeneral {

namespace {
// A "Name:   1234 kB" line of /proc/self/status, in bytes.
qint64 statusBytes(const QByteArray& status, const QByteArray& name)
{
    // Searching for a newline before the name matches whole field names at line starts only; the
    // '\n' put in front by QueryProcessMemory lets the first line match too.
    const qsizetype at = status.indexOf(QByteArray('\n' + name + ':'));
    if (at < 0)
        return 0;
    const qsizetype start = at + name.size() + 2;
    const qsizetype end = status.indexOf('\n', start);
    QByteArray value = status.mid(start, end < 0 ? -1 : end - start).trimmed();
    const bool kilobytes = value.endsWith("kB");
    if (kilobytes)
        value.chop(2);
    bool ok = false;
    const qint64 n = value.trimmed().toLongLong(&ok);
    // For example "VmRSS:   1234 kB" gives 1234 * 1024 = 1263616 bytes; text that is not a number
    // gives 0.
    return ok ? (kilobytes ? n * 1024 : n) : 0;
}
}  // namespace

ProcessMemory QueryProcessMemory()
{
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray status = '\n' + file.readAll();
    return {statusBytes(status, "VmRSS"), statusBytes(status, "VmData")};
}

}  // namespace brGeneral
