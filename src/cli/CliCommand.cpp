#include "cli/CliCommand.h"

namespace {
QList<CliCommand>& registry()
{
    static QList<CliCommand> commands;
    return commands;
}
}  // namespace

CliRegistration::CliRegistration(CliCommand command) { registry().append(std::move(command)); }

const QList<CliCommand>& cliCommands() { return registry(); }
