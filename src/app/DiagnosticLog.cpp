/*
 * Appends levelled, indented debug lines to one log file per program and day. The level comes from
 * a /DEBUG switch or the registry, and the folder from the library's debug path, the registry or a
 * default. The indent depth, the registry flag and the clock are shared state;
 * resetDiagnosticLogState clears all three.
 */
#include "app/DiagnosticLog.h"

#include "app/ProcessMemory.h"
#include "components/ConfigRoot.h"
#include "components/GeneralLibrary.h"
#include "components/Registry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace brGeneral {

namespace {

const QString kBrindleKey = QStringLiteral("SOFTWARE\\Brindle");

int g_depth = 0;
bool g_registryConsulted = false;
std::function<QDateTime()> g_clock;

QDateTime now() { return g_clock ? g_clock() : QDateTime::currentDateTime(); }

// Any value not named below gives 10, as MAX does.
int levelFromSwitch(const QString& commandLine)
{
    const QString value = GetSwitchValue(commandLine.toUpper().trimmed(), QStringLiteral("/DEBUG")).toUpper();
    if (value == "MAX")
        return 10;
    if (value == "NORMAL" || value == "MEDIUM")
        return 5;
    if (value == "NONE" || value == "OFF")
        return 0;
    return 10;
}

QString programBaseName()
{
    QString name = GeneralLibrary::instance().programName();
    if (name.isEmpty() && QCoreApplication::instance())
        name = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    if (name.isEmpty())
        name = QStringLiteral("havrel");
    return name;
}

QString memoryColumns()
{
    const ProcessMemory memory = QueryProcessMemory();
    return ' ' + PadText(QString::number(memory.workingSetBytes), 10, true) + ' '
         + PadText(QString::number(memory.pagefileBytes), 10, true);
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

void SetupDebugLevel()
{
    GeneralLibrary& library = GeneralLibrary::instance();
    // A non-zero level already set is kept; only 0 lets the switch or the registry decide.
    if (library.debugLevel() != 0)
        return;
    const QString commandLine = library.commandLine();
    if (commandLine.contains(QStringLiteral("/DEBUG"), Qt::CaseInsensitive))
        library.setDebugLevel(levelFromSwitch(commandLine));
    else
        library.setDebugLevel(int(Registry::readNumber(Hive::LocalMachine, kBrindleKey, QStringLiteral("DebugMode"), 0)));
}

QString DebugLogFolder()
{
    GeneralLibrary& library = GeneralLibrary::instance();
    // The registry is read once even when it holds no path, so later calls go straight to the
    // default folder.
    if (library.debugPath().isEmpty() && !g_registryConsulted) {
        g_registryConsulted = true;
        const QString fromRegistry = Registry::readText(Hive::LocalMachine, kBrindleKey, QStringLiteral("DebugPath"));
        if (!fromRegistry.isEmpty())
            library.setDebugPath(fromRegistry);
    }
    const QString folder = library.debugPath();
    return folder.isEmpty() ? ConfigRoot::defaultLogFolder() : folder;
}

QString DebugLogFileName(const QDateTime& when)
{
    // The folder is joined with no separator, so it must end in one: e.g.
    // <folder>havrel.yyyyMMdd.log.
    return DebugLogFolder() + programBaseName() + '.' + when.toString(QStringLiteral("yyyyMMdd")) + ".log";
}

void WriteDebugLine(const QString& text, int messageLevel, IndentMode indent)
{
    const int level = GeneralLibrary::instance().debugLevel();
    // Level 0 turns logging off; level -1 writes every message whatever its level.
    if (level == 0)
        return;
    if (level != -1) {
        if (messageLevel == -1)
            messageLevel = dbmNormal;
        if (messageLevel > level)
            return;
    }
    // An outdent applies before the line, so a closing line aligns with its opening one, and an
    // indent applies after it, so only the lines that follow shift.
    if (indent == brOutdent)
        g_depth = qMax(0, g_depth - 1);
    else if (indent == brResetIndent)
        g_depth = 0;

    const QDateTime when = now();
    QString line = when.toString(QStringLiteral("hh:mm:ss"));
    if (level >= 10)
        line += memoryColumns();
    // Four spaces per depth plus one: at depth 2, nine spaces come before the text.
    line += QString(4 * g_depth, ' ') + ' ' + text;
    appendLine(DebugLogFileName(when), line);

    if (indent == brIndent)
        ++g_depth;
}

int DebugIndentDepth() { return g_depth; }

// Lets tests start afresh: no indent, the registry read again, and the system clock.
void resetDiagnosticLogState()
{
    g_depth = 0;
    g_registryConsulted = false;
    g_clock = nullptr;
}

void setDiagnosticClock(std::function<QDateTime()> clock) { g_clock = std::move(clock); }

}  // namespace brGeneral
