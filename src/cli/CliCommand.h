#pragma once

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
