#include <QCoreApplication>
#include <QTextStream>

namespace {
const char* const kUsage =
    "Usage: havrel COMMAND [OPTIONS]\n"
    "\n"
    "The command line of the Havrel Manager.\n"
    "\n"
    "  --help       show this text\n"
    "  --version    show the version\n";
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("havrel"));
    QCoreApplication::setApplicationVersion(QStringLiteral(HAVREL_VERSION));
    QTextStream out(stdout);
    QTextStream err(stderr);
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty() || args.first() == "--help" || args.first() == "-h") {
        out << kUsage;
        return args.isEmpty() ? 2 : 0;
    }
    if (args.first() == "--version") {
        out << "havrel " << HAVREL_VERSION << '\n';
        return 0;
    }
    err << "havrel: unknown command '" << args.first() << "'\n" << kUsage;
    return 2;
}
