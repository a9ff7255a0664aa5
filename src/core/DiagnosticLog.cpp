#include "core/DiagnosticLog.h"

#include "core/ConfigRoot.h"
#include "core/DiagnosticSettings.h"
#include "core/ProcessMemory.h"
#include "core/Registry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <mutex>

namespace brGeneral {

namespace {

const QString kBrindleKey = QStringLiteral("SOFTWARE\\Brindle");

// Worker threads (cart searches, conversions) log while the main thread does: one line is
// written at a time, whole, and each thread keeps the indent of its own procedures.
std::mutex g_writer;
thread_local int t_depth = 0;
// Both under g_writer.
bool g_registryConsulted = false;
std::function<QDateTime()> g_clock;

QDateTime now() { return g_clock ? g_clock() : QDateTime::currentDateTime(); }

// DebugLogFolder's work, for a caller that holds g_writer.
QString logFolderLocked()
{
    DiagnosticSettings& settings = DiagnosticSettings::instance();
    if (settings.folder().isEmpty() && !g_registryConsulted) {
        g_registryConsulted = true;
        const QString fromRegistry = Registry::readText(Hive::LocalMachine, kBrindleKey, QStringLiteral("DebugPath"));
        if (!fromRegistry.isEmpty())
            settings.setFolder(fromRegistry);
    }
    const QString folder = settings.folder();
    return folder.isEmpty() ? ConfigRoot::defaultLogFolder() : folder;
}

QString programBaseName()
{
    QString name = DiagnosticSettings::instance().programName();
    if (name.isEmpty() && QCoreApplication::instance())
        name = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    if (name.isEmpty())
        name = QStringLiteral("havrel");
    return name;
}

QString logFileNameLocked(const QDateTime& when)
{
    return logFolderLocked() + programBaseName() + '.' + when.toString(QStringLiteral("yyyyMMdd")) + ".log";
}

QString memoryColumns()
{
    const ProcessMemory memory = QueryProcessMemory();
    return ' ' + QString::number(memory.workingSetBytes).rightJustified(10, ' ') + ' '
         + QString::number(memory.pagefileBytes).rightJustified(10, ' ');
}

bool openForAppend(QFile& out) { return out.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text); }

void appendLine(const QString& file, const QString& line)
{
    QFile out(file);
    // The folder is made only when the file cannot be opened: a line costs no mkpath, and a
    // folder removed while we run (log clean-up) comes back with the next line.
    if (!openForAppend(out) && !(QDir().mkpath(QFileInfo(file).absolutePath()) && openForAppend(out)))
        return;  // logging never fails its caller: the line is lost
    out.write(line.toUtf8() + '\n');
}

}  // namespace

QString DebugLogFolder()
{
    const std::lock_guard lock(g_writer);
    return logFolderLocked();
}

QString DebugLogFileName(const QDateTime& when)
{
    const std::lock_guard lock(g_writer);
    return logFileNameLocked(when);
}

void WriteDebugLine(const QString& text, int messageLevel, IndentMode indent)
{
    const int level = DiagnosticSettings::instance().level();
    if (level == 0)
        return;
    if (level != -1) {
        if (messageLevel == -1)
            messageLevel = dbmNormal;
        if (messageLevel > level)
            return;
    }
    if (indent == brOutdent)
        t_depth = qMax(0, t_depth - 1);
    else if (indent == brResetIndent)
        t_depth = 0;

    const QString memory = level >= 10 ? memoryColumns() : QString();
    {
        const std::lock_guard lock(g_writer);
        const QDateTime when = now();
        const QString line = when.toString(QStringLiteral("hh:mm:ss")) + memory + QString(4 * t_depth, ' ') + ' ' + text;
        appendLine(logFileNameLocked(when), line);
    }

    if (indent == brIndent)
        ++t_depth;
}

int DebugIndentDepth() { return t_depth; }

void resetDiagnosticLogState()
{
    t_depth = 0;
    const std::lock_guard lock(g_writer);
    g_registryConsulted = false;
    g_clock = nullptr;
}

void setDiagnosticClock(std::function<QDateTime()> clock)
{
    const std::lock_guard lock(g_writer);
    g_clock = std::move(clock);
}

}  // namespace brGeneral
