#include "cli/CliCommand.h"

#include <QTextStream>

namespace {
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
