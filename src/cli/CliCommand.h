#pragma once

#include <QByteArray>
#include <QStringList>

#include <functional>

class QTextStream;

// One command of the `havrel` program ("db", "setup", ...). Each command's file
// registers itself with a static CliRegistration, so adding a command touches no other file.
struct CliCommand {
    QString name;
    QString summary;  // one line for the usage text
    // Runs with the arguments after the command's name; answers the exit code
    // (0 done, 1 failed, 2 wrong usage).
    std::function<int(const QStringList& args, QTextStream& out, QTextStream& err)> run;
};

struct CliRegistration {
    explicit CliRegistration(CliCommand command);
};

const QList<CliCommand>& cliCommands();

// How a command ends badly, its name in front ("havrel carts: ..."): wrong arguments give the
// reason, a blank line and the command's usage, exit code 2; a failure gives the reason, 1.
int cliWrongUsage(QTextStream& err, const QString& command, const QString& why, const QString& usage);
int cliFailed(QTextStream& err, const QString& command, const QString& why);

// The standard output, checked: what a command writes there is its result, so a write that
// fails (a full disk, a closed pipe) is a failure of the command, not a success with nothing.
// cliFlushed makes sure what 'out' holds has been written; cliWriteStandardOutput writes
// 'bytes' after it, as they are. Both answer false when the bytes did not all get there.
bool cliFlushed(QTextStream& out);
bool cliWriteStandardOutput(QTextStream& out, const QByteArray& bytes);
