/*
 * The program's entry point. It names the application, then looks at the first argument: --help or
 * -h prints the usage text and exits 0, no arguments prints it and exits 2, and --version prints
 * the version. Any other word runs the registered command of that name with the remaining
 * arguments. An unknown word prints an error and the usage text on stderr and exits 2.
 */
#include "cli/CliCommand.h"
#include "components/GeneralLibrary.h"

#include <QCoreApplication>
#include <QTextStream>

namespace {

void usage(QTextStream& out)
{
    out << "Usage: havrel COMMAND [OPTIONS]\n\n"
           "The command line of the Havrel Manager.\n\n"
           "Commands:\n";
    for (const CliCommand& command : cliCommands())
        out << "  " << command.name.leftJustified(14) << ' ' << command.summary << '\n';
    out << "\n  --help         show this text\n"
           "  --version      show the version\n\n"
           "HAVREL_CONFIG_ROOT, when set, is the folder of every setting, profile and default log.\n";
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("havrel"));
    QCoreApplication::setApplicationVersion(QStringLiteral(HAVREL_VERSION));
    GeneralLibrary::instance().setProgramName(QStringLiteral("havrel"));
    QTextStream out(stdout);
    QTextStream err(stderr);
    // mid(1) drops the program's own path.
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty() || args.first() == "--help" || args.first() == "-h") {
        usage(out);
        return args.isEmpty() ? 2 : 0;
    }
    if (args.first() == "--version") {
        out << "havrel " << HAVREL_VERSION << '\n';
        return 0;
    }
    for (const CliCommand& command : cliCommands())
        if (command.name == args.first())
            return command.run(args.mid(1), out, err);
    err << "havrel: unknown command '" << args.first() << "'\n\n";
    usage(err);
    return 2;
}
