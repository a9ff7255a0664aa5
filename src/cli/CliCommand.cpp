/*
 * Keeps the registry of command-line commands and the shared ways a command reports bad usage,
 * failure and its standard output. Each command's static CliRegistration appends to one list that
 * cliCommands exposes.
 */
#include "cli/CliCommand.h"

#include <QFile>
#include <QTextStream>

#include <cstdio>

namespace {
// A function-local static is built on first use. That way, registrations made by static objects in
// other files never run before the list exists.
QList<CliCommand>& registry()
{
    static QList<CliCommand> commands;
    return commands;
}
}  // namespace

CliRegistration::CliRegistration(CliCommand command) { registry().append(std::move(command)); }

const QList<CliCommand>& cliCommands() { return registry(); }

int cliWrongUsage(QTextStream& err, const QString& command, const QString& why, const QString& usage)
{
    err << "havrel " << command << ": " << why << "\n\n" << usage;
    return 2;
}

int cliFailed(QTextStream& err, const QString& command, const QString& why)
{
    err << "havrel " << command << ": " << why << '\n';
    return 1;
}

bool cliFlushed(QTextStream& out)
{
    out.flush();
    return out.status() == QTextStream::Ok;
}

bool cliWriteStandardOutput(QTextStream& out, const QByteArray& bytes)
{
    // The text stream's buffered output is written first, so it comes before 'bytes'.
    if (!cliFlushed(out))
        return false;
    QFile standardOutput;
    // flush() empties the C library's buffer as well: a full disk shows only then.
    return standardOutput.open(stdout, QIODevice::WriteOnly) && standardOutput.write(bytes) == bytes.size() &&
           standardOutput.flush();
}
