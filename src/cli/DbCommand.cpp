/*
 * Implements the "db" command, which creates, describes, lists and compacts databases through
 * DAO_DatabaseFunctions. run takes the first argument as the operation and parses the rest into
 * Options. It then installs a StreamPrompter for the length of the operation. The prompter refuses
 * every question and counts error messages. Each operation treats a bad return value, or any
 * counted error message, as failure with exit code 1.
 */
#include "cli/CliCommand.h"

#include "core/Prompter.h"
#include "setup/DAO_DatabaseFunctions.h"

#include <QFileInfo>
#include <QTextStream>

#include <optional>

namespace {

// Nobody sits at the command line to answer: every question is refused, and every message
// (the error report's among them) is written to the error stream so a script's log shows it.
class StreamPrompter final : public Prompter {
public:
    // Holds a reference to the stream, so the stream must outlive the prompter.
    explicit StreamPrompter(QTextStream& err) : m_err(err) {}

    using Prompter::message;
    PromptAnswer message(const MessagePrompt& prompt) override
    {
        // Only plain Ok messages are written. Questions, which offer other buttons, are just
        // refused.
        if (prompt.buttons == PromptButtons::Ok) {
            m_err << prompt.text << '\n';
            m_err.flush();
            // Messages with a warning or stop icon are counted. The operations read this count as
            // a failure even when the call itself reported success.
            if (prompt.icon == PromptIcon::Exclamation || prompt.icon == PromptIcon::Stop)
                ++m_failures;
        }
        return refusedAnswer(prompt.buttons);
    }
    std::optional<QString> input(const InputPrompt&) override { return std::nullopt; }
    QStringList openFiles(const FilePrompt&, bool) override { return {}; }
    QString saveFile(const FilePrompt&) override { return {}; }
    QString folder(const FolderPrompt&) override { return {}; }
    std::optional<unsigned> colour(unsigned, const QString&) override { return std::nullopt; }

    // Read after each call: any value above 0 makes the operation fail.
    int failures() const { return m_failures; }

private:
    QTextStream& m_err;
    int m_failures = 0;
};

// Puts the stream prompter in place for one command and the previous one back after it.
class PrompterScope {
public:
    // Installs 'p' and restores the previous prompter on destruction, including on every early
    // return.
    explicit PrompterScope(Prompter* p) : m_previous(&prompter()) { setPrompter(p); }
    ~PrompterScope() { setPrompter(m_previous); }

private:
    Prompter* m_previous;
};

// An empty optional means the option was not given, which lets an operation refuse options it does
// not take. 'error' holds the first problem found.
struct Options {
    QStringList positional;
    std::optional<QString> server;
    std::optional<QString> description;
    std::optional<int> type;
    QString error;
};

Options parseOptions(const QStringList& args)
{
    Options options;
    for (int i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        // Consumes the next argument as the option's value. When there is none, it records the
        // error and answers nullopt.
        auto value = [&]() -> std::optional<QString> {
            if (i + 1 >= args.size()) {
                options.error = arg + " needs a value";
                return std::nullopt;
            }
            return args[++i];
        };
        if (arg == "--server") {
            options.server = value();
        } else if (arg == "--description") {
            options.description = value();
        } else if (arg == "--type") {
            // If the value is missing, value() has already set the error. Otherwise a non-number
            // such as "--type x" is refused here.
            if (const auto text = value()) {
                bool ok = false;
                const int type = text->toInt(&ok);
                if (ok)
                    options.type = type;
                else
                    options.error = "--type needs a whole number, not '" + *text + "'";
            }
        } else if (arg.startsWith("--")) {
            options.error = "unknown option " + arg;
        } else {
            options.positional << arg;
        }
        // Parsing stops at the first error, so only one reason is reported.
        if (!options.error.isEmpty())
            break;
    }
    return options;
}

void usage(QTextStream& out)
{
    out << "Usage:\n"
           "  havrel db create NAME --type N [--description TEXT] [--server CONNECT]\n"
           "  havrel db describe NAME [--server CONNECT]\n"
           "  havrel db list FOLDER --type N\n"
           "  havrel db list --server CONNECT --type N\n"
           "  havrel db compact FILE\n\n"
           "NAME is a database file (\".mdb\" is added when missing) or, with --server, the name of a\n"
           "database on the server. CONNECT is an ODBC connect string, for example\n"
           "\"DRIVER={PostgreSQL Unicode};SERVER=host;PORT=5432;UID=user;PWD=secret\".\n";
}

int wrongUsage(QTextStream& err, const QString& why)
{
    err << "havrel db: " << why << "\n\n";
    usage(err);
    return 2;
}

int failed(QTextStream& err, const QString& why)
{
    err << "havrel db: " << why << '\n';
    return 1;
}

int create(const Options& o, QTextStream& out, QTextStream& err, const StreamPrompter& prompts)
{
    if (o.positional.size() != 1 || !o.type)
        return wrongUsage(err, "create needs a NAME and --type");
    DatabaseDescription description;
    description.description = o.description.value_or(QString());
    const QString server = o.server.value_or(QString());
    // A file name goes through JetName (the usage says ".mdb" is added when missing). A name on
    // the server is used as given.
    const QString name = server.isEmpty() ? DAO_DatabaseFunctions::JetName(o.positional[0]) : o.positional[0];
    const int rc = DAO_DatabaseFunctions::OpenOrCreate(name, *o.type, true, description, server);
    // Failure is a nonzero code or any error message shown during the call.
    if (rc != 0 || prompts.failures() > 0)
        return failed(err, "the database " + name + " could not be created or opened (error " + QString::number(rc) + ')');
    out << "Database ready: " << name << '\n';
    return 0;
}

int describe(const Options& o, QTextStream& out, QTextStream& err, const StreamPrompter& prompts)
{
    // describe refuses --type and --description.
    if (o.positional.size() != 1 || o.type || o.description)
        return wrongUsage(err, "describe needs a NAME");
    const QString server = o.server.value_or(QString());
    const QString name = server.isEmpty() ? DAO_DatabaseFunctions::JetName(o.positional[0]) : o.positional[0];
    DatabaseDescription d;
    // A true answer from ReadDescription is taken to mean the database does not exist.
    if (DAO_DatabaseFunctions::ReadDescription(name, d, true, server))
        return failed(err, "the database " + name + " does not exist");
    if (prompts.failures() > 0)
        return failed(err, "the description of " + name + " could not be read");
    out << "Description: " << d.description << '\n'
        << "Type: " << d.type << '\n'
        << "Version: " << d.version << '\n'
        << "Last accessed: " << d.lastAccessed << '\n'
        << "Last accessed software: " << d.lastAccessedSoftware << '\n'
        << "Last backup: " << d.lastBackup << '\n';
    return 0;
}

int list(const Options& o, QTextStream& out, QTextStream& err, const StreamPrompter& prompts)
{
    // With --server no FOLDER may be given, and without it exactly one. For example, "list
    // --server X --type 3" passes with no positional argument.
    if (!o.type || o.description || o.positional.size() != (o.server ? 0 : 1))
        return wrongUsage(err, "list needs a FOLDER or --server, and --type");
    // The folder is checked here, so a mistyped path is reported as such and not as an empty list.
    if (!o.server && !QFileInfo(o.positional[0]).isDir())
        return failed(err, "the folder " + o.positional[0] + " does not exist");
    const QStringList names = DAO_DatabaseFunctions::ListDatabases(o.server ? *o.server : o.positional[0], *o.type);
    if (prompts.failures() > 0)
        return failed(err, "the databases could not be listed");
    for (const QString& name : names)
        out << name << '\n';
    return 0;
}

int compact(const Options& o, QTextStream& out, QTextStream& err, const StreamPrompter& prompts)
{
    // compact works only on a file: every option is refused.
    if (o.positional.size() != 1 || o.type || o.description || o.server)
        return wrongUsage(err, "compact needs a FILE");
    const QString file = o.positional[0];
    if (!DAO_DatabaseFunctions::CompactAndRepair(file, QString(), true) || prompts.failures() > 0)
        return failed(err, "the database " + file + " was not compacted; it is as it was");
    out << "Compacted: " << file << '\n';
    return 0;
}

int run(const QStringList& args, QTextStream& out, QTextStream& err)
{
    if (args.isEmpty())
        return wrongUsage(err, "an operation is needed");
    // Help is recognised only as the first argument.
    if (args.first() == "--help" || args.first() == "-h") {
        usage(out);
        return 0;
    }
    // The operation's name is left out; only what follows it is parsed.
    const Options options = parseOptions(args.mid(1));
    if (!options.error.isEmpty())
        return wrongUsage(err, options.error);
    // Installed only after parsing succeeds. Usage errors are therefore written directly, never
    // through the prompter.
    StreamPrompter prompts(err);
    const PrompterScope scope(&prompts);
    const QString& operation = args.first();
    int rc = 0;
    if (operation == "create")
        rc = create(options, out, err, prompts);
    else if (operation == "describe")
        rc = describe(options, out, err, prompts);
    else if (operation == "list")
        rc = list(options, out, err, prompts);
    else if (operation == "compact")
        rc = compact(options, out, err, prompts);
    else
        rc = wrongUsage(err, "unknown operation '" + operation + "'");
    // Both streams are flushed before the exit code is returned, whichever operation ran.
    out.flush();
    err.flush();
    return rc;
}

const CliRegistration registration{CliCommand{
    QStringLiteral("db"),
    QStringLiteral("create, describe, list and compact the suite's databases"),
    run,
}};

}  // namespace
