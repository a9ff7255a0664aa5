#include "cli/CliCommand.h"
#include "cli/PlayLogCommands.h"

#include <QTextStream>

namespace {

const char* const kUsage =
    "Usage: havrel report KIND [OPTIONS]\n\n"
    "Runs a report and writes what its window exports.\n"
    "  playlog    the play logs report as CSV (havrel report playlog --help)\n";

int runReport(const QStringList& args, QTextStream& out, QTextStream& err)
{
    if (!args.isEmpty() && args.first() == "playlog")
        return runPlayLogReport(args.mid(1), out, err);
    if (!args.isEmpty() && (args.first() == "--help" || args.first() == "-h")) {
        out << kUsage;
        return 0;
    }
    const QString why = args.isEmpty() ? QStringLiteral("name the report") : QString("unknown report '" + args.first() + "'");
    err << "havrel report: " << why << "\n\n" << kUsage;
    return 2;
}

const CliRegistration registration{{QStringLiteral("report"), QStringLiteral("run a report: playlog"), runReport}};

}  // namespace
