/*
 * Runs the "import" command, which brings audio files into carts by the import wizard's rules. It
 * works once for the given files and folders or, with --watch, for each file that arrives in a
 * folder until SIGTERM or SIGINT. parseImportWords() takes out the import's own options and hands
 * the rest to AudioCodecOptions, whose positional words become the paths. runImport() opens the
 * station and its carts and builds ImportOptions. importFiles() lists the files, lets ImportPlan
 * allocate carts, and either prints the plan or runs an ImportRun whose listener prints each
 * result. In watch mode, FolderImport calls importFiles() for one file at a time and carries the
 * next sequential cart from file to file.
 */
#include "cli/CliCommand.h"
#include "cli/CliStation.h"
#include "cli/StreamPrompter.h"

#include "components/CartStore.h"
#include "components/ImportLevels.h"
#include "components/PlayoutGeneral.h"
#include "import/ArrivedFile.h"
#include "import/AudioCodecOptions.h"
#include "import/ImportFileInfo.h"
#include "import/ImportFileList.h"
#include "import/ImportFolderWatch.h"
#include "import/ImportPlan.h"
#include "import/ImportRun.h"
#include "components/files/cCSVFile.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <memory>
#include <optional>
#include <unistd.h>

namespace {

const char* const kUsage =
    "Usage: havrel import PATH... [OPTIONS]\n\n"
    "Imports audio files (or every file the importer takes in a folder) into carts of the\n"
    "workstation's Reredurid, by the import wizard's rules.\n"
    "  --from N [--to M]      carts in sequence from N (the first empty ones, or every one with\n"
    "                         --overwrite), none beyond M\n"
    "  --number-from-name     the cart number is read from the file's name\n"
    "  --overwrite            a cart that already holds audio is replaced\n"
    "  --format default|leave convert to the Reredurid's format (default) or keep the file's\n"
    "                         own; or give the format with the options below\n"
    "  --titles name|embedded|123|213\n"
    "                         titles from the name as it is, the embedded information\n"
    "                         (default), or the name split into title-artist-description (123)\n"
    "                         or artist-title-description (213)\n"
    "  --separator S          where the name is split (\"{space}\" for a blank)\n"
    "  --separator2 S         the separator used when the first does not occur in the name\n"
    "  --loudness LUFS|default\n"
    "                         normalise to this integrated loudness, or the station's target\n"
    "                         (-23 LUFS when it has none), in place of --normalise; the true\n"
    "                         peak stays at or below the station's ceiling (-1 dBTP unless set)\n"
    "  --link                 the cart plays the WAV file where it lies (with --format leave;\n"
    "                         nothing is converted or normalised, so WAV files only)\n"
    "  --delete-original      delete each file once imported\n"
    "  --jobs N               conversions at once (default: one a processor core)\n"
    "  --watch DIR            import each file that arrives in DIR once its size and time have\n"
    "                         held for --settle S seconds (default 5), each into a cart of its\n"
    "                         own (the next empty one from --from N); ends on SIGTERM\n"
    "                         A file is imported only when no other program holds an exclusive\n"
    "                         lock (flock) on it and it is whole: it decodes to its end and is\n"
    "                         as long as its header says. Writers should write under a hidden\n"
    "                         name (\".name\") or one ending in .part or .tmp and rename the file\n"
    "                         when it is complete; such names are not looked at.\n"
    "  --give-up S            with --watch: a file that is not whole is looked at again when it\n"
    "                         changes, and set aside (see --failed) once it has not changed\n"
    "                         for S seconds (default ten times --settle, at least 60)\n"
    "  --done DIR             with --watch: move each imported file there\n"
    "  --leave                with --watch: leave imported files where they are (the default)\n"
    "  --failed DIR           with --watch: move a file that failed there, with a note of why\n"
    "  --dry-run              say what would be done with each file, and do nothing; exits 1\n"
    "                         when a file would not be imported\n"
    "  --report FILE.csv      write each file's outcome (or, with --dry-run, plan) into a CSV\n"
    "                         file (UTF-8)\n"
    "  --profile NAME         the settings profile (needed when the workstation has several)\n"
    "Format options:\n";

// The command line as parsed. from and to are cart numbers. --loudness default sets
// stationLoudness, so the station's target is read only once the station is open, and the parsed
// loudness is then not used. giveUp stays empty so the watch falls back to ten times settle, at
// least 60 seconds. codec carries the format options and the remaining positional words.
struct ImportArguments {
    QStringList paths;
    std::optional<int> from;
    std::optional<int> to;
    bool numberFromName = false;
    bool overwrite = false;
    QString format = QStringLiteral("default");
    int titles = ImportFileList::UseEmbedded;
    QString separator1;
    QString separator2;
    bool link = false;
    bool deleteOriginal = false;
    bool dryRun = false;
    QString report;
    QString profile;
    int jobs = 0;
    std::optional<double> loudness;
    bool stationLoudness = false;  // --loudness default
    QString watch;
    int settle = 5;
    std::optional<int> giveUp;
    QString done;
    bool leave = false;
    QString failed;
    AudioCodecOptions::Options codec;
};

int wrongUsage(QTextStream& err, const QString& why)
{
    // The usage shown after a mistake ends with the format options' own help.
    return cliWrongUsage(err, QStringLiteral("import"), why, QString::fromUtf8(kUsage) + AudioCodecOptions::formatHelp(false));
}

int failed(QTextStream& err, const QString& why) { return cliFailed(err, QStringLiteral("import"), why); }

// Takes the import's own words out of 'args'; what is left is the format's (and paths).
QString parseImportWords(QStringList args, ImportArguments& a)
{
    QStringList rest;
    // Flags may repeat: each |= only turns its own flag on, so "--overwrite --overwrite" is the
    // same as giving it once.
    const QStringList flags{"--number-from-name", "--overwrite", "--link", "--delete-original", "--dry-run", "--leave"};
    const QStringList valued{"--from", "--to", "--format", "--titles", "--separator", "--separator2", "--report", "--profile", "--jobs", "--loudness",
                            "--watch", "--settle", "--give-up", "--done", "--failed"};
    for (int i = 0; i < args.size(); ++i) {
        const QString& word = args[i];
        if (flags.contains(word)) {
            a.numberFromName |= word == "--number-from-name";
            a.overwrite |= word == "--overwrite";
            a.link |= word == "--link";
            a.deleteOriginal |= word == "--delete-original";
            a.dryRun |= word == "--dry-run";
            a.leave |= word == "--leave";
            continue;
        }
        // Words the import does not own, format options and paths alike, are kept in their order
        // for AudioCodecOptions::parse().
        if (!valued.contains(word)) {
            rest << word;
            continue;
        }
        if (i + 1 >= args.size())
            return word + " needs a value";
        const QString value = args[++i];
        if (word == "--from" || word == "--to") {
            // A result of 0 or less means the text was not a cart number.
            const int cart = CartStore::cartNumberFromText(value);
            if (cart <= 0)
                return word + " needs a cart number from " + QString::number(CartRecord::MinCartNumber) + " to " +
                       QString::number(CartRecord::MaxCartNumber) + ", not '" + value + "'";
            (word == "--from" ? a.from : a.to) = cart;
        } else if (word == "--format") {
            if (value != "default" && value != "leave")
                return "--format is default or leave, not '" + value + "'";
            a.format = value;
        } else if (word == "--titles") {
            const QStringList names{"name", "embedded", "123", "213"};
            if (!names.contains(value))
                return "--titles is name, embedded, 123 or 213, not '" + value + "'";
            // The stored value is the word's position in this list: name 0, embedded 1, 123 2 and
            // 213 3. The separator check below relies on this.
            a.titles = int(names.indexOf(value));
        } else if (word == "--separator") {
            a.separator1 = value;
        } else if (word == "--separator2") {
            a.separator2 = value;
        } else if (word == "--watch" || word == "--done" || word == "--failed") {
            // Each folder must exist when parsed and is stored as an absolute path, so later moves
            // do not depend on the working folder.
            if (!QFileInfo(value).isDir())
                return "there is no folder '" + value + "'";
            (word == "--watch" ? a.watch : word == "--done" ? a.done : a.failed) = QFileInfo(value).absoluteFilePath();
        } else if (word == "--settle" || word == "--give-up") {
            bool ok = false;
            const int seconds = value.toInt(&ok);
            if (!ok || seconds < 0 || seconds > 86400)
                return word + " needs a number of seconds from 0 to 86400, not '" + value + "'";
            if (word == "--settle")
                a.settle = seconds;
            else
                a.giveUp = seconds;
        } else if (word == "--loudness") {
            // With "default" the station's target is used later, so loudnessTarget() finding no
            // number is accepted only in that case.
            a.stationLoudness = value == "default";
            a.loudness = ImportLevels::loudnessTarget(value);
            if (!a.loudness && !a.stationLoudness)
                return "--loudness needs a loudness from -70 to 0 LUFS or default, not '" + value + "'";
        } else if (word == "--jobs") {
            bool ok = false;
            a.jobs = value.toInt(&ok);
            if (!ok || a.jobs < 1 || a.jobs > 64)
                return "--jobs needs a number from 1 to 64, not '" + value + "'";
        } else if (word == "--report") {
            a.report = value;
        } else {
            a.profile = value;
        }
    }
    // The codec parser also reads --normalise and the format, and its positional words are the
    // paths to import.
    a.codec = AudioCodecOptions::parse(rest, false);
    if (!a.codec.error.isEmpty())
        return a.codec.error;
    // Refused even though the codec parser reads them.
    if (a.codec.start >= 0 || a.codec.end >= 0 || a.codec.copyTags || a.codec.autoTop)
        return QStringLiteral("--start, --end, --copy-tags and --autotop are not import options");
    a.paths = a.codec.positional;
    // A watch takes its files from its folder, so paths and --watch exclude each other, and the
    // watch-only options need --watch.
    if (!a.watch.isEmpty() && !a.paths.isEmpty())
        return QStringLiteral("give either --watch DIR or the files and folders to import");
    if (a.watch.isEmpty() && a.paths.isEmpty())
        return QStringLiteral("give the files or folders to import");
    if (a.watch.isEmpty() && (!a.done.isEmpty() || a.leave || !a.failed.isEmpty() || a.giveUp))
        return QStringLiteral("--done, --leave, --failed and --give-up go with --watch");
    // Every file of a watch gets a cart of its own: with --overwrite, numbering in sequence
    // would put each arriving file into the same cart, over the one before.
    if (!a.watch.isEmpty() && a.overwrite && !a.numberFromName)
        return QStringLiteral("--overwrite goes with --watch only when --number-from-name names each file's cart");
    if (!a.done.isEmpty() && a.leave)
        return QStringLiteral("give either --done DIR or --leave");
    if (!a.watch.isEmpty() && a.dryRun)
        return QStringLiteral("--dry-run does not go with --watch");
    // Exactly one way to number carts is allowed: this is true when both or neither of --from and
    // --number-from-name were given.
    if (a.from.has_value() == a.numberFromName)
        return QStringLiteral("give either --from N or --number-from-name");
    if (a.to && !a.from)
        return QStringLiteral("--to goes with --from");
    // Example: --from 200 --to 150 is refused, while --from 200 --to 200 allows one cart.
    if (a.to && *a.to < *a.from)
        return QStringLiteral("the range from %1 to %2 is empty").arg(*a.from).arg(*a.to);
    if ((a.loudness || a.stationLoudness) && a.codec.normalise)
        return QStringLiteral("give either --normalise or --loudness");
    // --format leave keeps the file's own format, so a chosen format contradicts it.
    if (a.codec.formatGiven && a.format == "leave")
        return QStringLiteral("--format leave cannot go with format options");
    // A linked cart plays the user's own file: nothing may be converted or normalised, or the
    // cart would be linked to a work file of the import.
    if (a.link && (a.codec.formatGiven || a.format != "leave" || a.codec.normalise || a.loudness || a.stationLoudness))
        return QStringLiteral("You cannot convert the Audio if you are linking to the original file: give --format "
                              "leave, and neither --normalise nor --loudness");
    // The title orders 123 and 213 split the name, so at least one separator is needed; name and
    // embedded do not split.
    if ((a.titles == 2 || a.titles == 3) && a.separator1.isEmpty() && a.separator2.isEmpty())
        return QStringLiteral("--titles 123 and 213 need --separator");
    return {};
}

QStringList expandPaths(const QStringList& paths, QString& problem)
{
    // A folder gives the files the importer accepts in it, and a file is taken by its absolute
    // path. A path that does not exist sets 'problem', which keeps the last such path, while the
    // other paths are still collected.
    QStringList files;
    for (const QString& path : paths) {
        const QFileInfo info(path);
        if (info.isDir())
            files << ImportFileInfo::acceptedFilesOf(path);
        else if (info.isFile())
            files << info.absoluteFilePath();
        else
            problem = "there is no file or folder '" + path + "'";
    }
    return files;
}

QString stateText(ImportRun::RowState state)
{
    // InUse is reported as "skipped", and NotTried falls through to "not tried".
    switch (state) {
    case ImportRun::RowState::Imported: return QStringLiteral("imported");
    case ImportRun::RowState::InUse: return QStringLiteral("skipped");
    case ImportRun::RowState::Failed: return QStringLiteral("failed");
    case ImportRun::RowState::NotTried: break;
    }
    return QStringLiteral("not tried");
}

// One line of the report: the file's outcome and why.
struct ReportLine {
    QString outcome;
    QString reason;
};

// rows and lines are matched by index, and a row with no line gets an empty outcome and reason
// from value(). The file is closed in every case, and the error shown is the write's if one
// failed, else the close's.
bool writeReport(const QString& file, const QList<SummaryRow>& rows, const QList<ReportLine>& lines, QTextStream& err)
{
    cCSVFile csv;
    csv.SetWriteUtf8(true);  // titles and paths in any script, as spreadsheets read them
    int code = csv.OpenForWrite(file, true, QStringLiteral("1"));
    if (code == cCSVFile::csvNoError)
        code = csv.WriteFields({"Source", "Cart", "Title", "Artist", "Description", "Outcome", "Reason"});
    for (qsizetype i = 0; i < rows.size() && code == cCSVFile::csvNoError; ++i) {
        const ReportLine line = lines.value(i);
        code = csv.WriteRecord({rows[i].source, rows[i].dest(), rows[i].title, rows[i].artist, rows[i].desc,
                                line.outcome, line.reason});
    }
    const int closed = csv.CloseFile();
    if (code != cCSVFile::csvNoError || closed != cCSVFile::csvNoError) {
        err << "havrel import: the report " << file << " could not be written: "
            << csv.ResultText(code != cCSVFile::csvNoError ? code : closed) << '\n';
        return false;
    }
    return true;
}

// Status and progress on one terminal line; nothing when stderr is not a terminal.
void showProgress(ImportRun::Listener& listener, QTextStream& err)
{
    // Only a terminal gets the carriage return and erase-line sequence; redirected stderr gets no
    // progress at all.
    if (!isatty(fileno(stderr)))
        return;
    // The shared string keeps the last status, so each percent update redraws the line as "status
    // 42%". It is shared by both callbacks and lives on inside them after this function returns.
    auto line = std::make_shared<QString>();
    // Statuses are cut to their first 60 characters.
    listener.status = [&err, line](const QString& text) {
        *line = text.left(60);
        err << "\r\033[K" << *line;
        err.flush();
    };
    listener.currentProgress = [&err, line](int percent) {
        err << "\r\033[K" << *line << ' ' << percent << '%';
        err.flush();
    };
}

// problem and lastCart let the watch decide where the file goes and where numbering continues.
struct ImportResult {
    int exitCode = 0;
    QString problem;  // why the last file that was not imported was not
    int lastCart = 0;  // the last cart a file was given
};

// A dry run: each file's plan on 'out' (and in the report); exit 1 when a file would not be
// imported, as the run itself would.
ImportResult planFiles(const QList<SummaryRow>& rows, const ImportArguments& a, const ImportOptions& options,
                       const CartStore& store, QTextStream& out, QTextStream& err)
{
    // plannedActions() gives one text per row, read by the same index. A text starting with "skip"
    // counts as a file that would not be imported.
    const QStringList actions = ImportRun::plannedActions(rows, options, store);
    QList<ReportLine> lines;
    ImportResult result;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        out << rows[i].source << " -> " << rows[i].dest() << " | " << rows[i].title << " | " << rows[i].artist
            << " | " << rows[i].desc << " | " << actions[i] << '\n';
        const bool skipped = actions[i].startsWith(QLatin1String("skip"));
        lines << ReportLine{skipped ? QStringLiteral("would not be imported") : QStringLiteral("would be imported"),
                            actions[i]};
        if (skipped) {
            result.exitCode = 1;
            result.problem = actions[i];
        }
    }
    out.flush();
    // A report that cannot be written overrides the plan's result with exit 1.
    if (!a.report.isEmpty() && !writeReport(a.report, rows, lines, err))
        return {1, QStringLiteral("the report could not be written")};
    return result;
}

// Imports the files by the options, telling each step on 'out': the exit code, 0 when
// every file was imported.
ImportResult importFiles(const QStringList& files, const ImportArguments& a, const ImportOptions& options,
                         CartStore& store, QTextStream& out, QTextStream& err)
{
    ImportFileList list;
    list.setTitleProcessing(a.titles);
    list.setSeparators(a.separator1, a.separator2);
    for (const QString& file : files)
        list.addFile(file);

    // allocate() gives each ticked row a cart, and with --to every row beyond it is set to cart 0.
    // Example: --from 10 --to 11 over three files leaves the third file with cart 0.
    QList<SummaryRow> rows = ImportPlan::allocate(list.tickedRows(), options, store);
    if (a.to)
        for (SummaryRow& row : rows)
            if (row.cart > *a.to)
                row.cart = 0;

    if (a.dryRun)
        return planFiles(rows, a, options, store, out, err);

    ImportRun run(store);
    ImportRun::Listener listener;
    showProgress(listener, err);
    // Each result goes on its own line of stdout: a newline is written before every result but the
    // first. On a terminal the progress line on stderr is erased first.
    const bool terminal = isatty(fileno(stderr));
    bool firstLine = true;
    listener.addResult = [&out, &err, terminal, &firstLine](const QString& text) {
        if (terminal)
            err << "\r\033[K";
        out << (firstLine ? "" : "\n") << text;
        firstLine = false;
        out.flush();
    };
    // appendResult adds to the current result line instead of starting a new one.
    listener.appendResult = [&out](const QString& text) {
        out << ' ' << text;
        out.flush();
    };
    const ImportRun::Outcome outcome = run.run(rows, list.size(), options, listener);
    // Ends the last result line when any result was printed.
    if (!firstLine)
        out << '\n';
    out.flush();
    QList<ReportLine> lines;
    for (const ImportRun::RowReport& r : run.report())
        lines << ReportLine{stateText(r.state), r.reason};
    if (!a.report.isEmpty() && !writeReport(a.report, rows, lines, err))
        return {1, QStringLiteral("the report could not be written")};
    // Exit 0 only when the run as a whole reports Imported.
    ImportResult result{outcome == ImportRun::Outcome::Imported ? 0 : 1, {}};
    // lastCart is the highest cart any row was given, whether or not its import worked; the watch
    // continues numbering from it.
    for (const SummaryRow& row : rows)
        result.lastCart = std::max(result.lastCart, row.cart);
    // Each file that was not imported is named on stderr with its state and reason, and 'problem'
    // ends up holding the last of them.
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const ImportRun::RowReport r = run.report().value(i);
        if (r.state == ImportRun::RowState::Imported)
            continue;
        const QString why = stateText(r.state) + (r.reason.isEmpty() ? QString() : ": " + r.reason);
        err << rows[i].source << ": " << why << '\n';
        result.problem = why;
    }
    err.flush();
    return result;
}


// Set only by the signal handler and read by the watch's timer and by arrived(). Being volatile
// sig_atomic_t keeps that access defined from inside a handler.
volatile std::sig_atomic_t g_terminate = 0;

void requestEnd(int) { g_terminate = 1; }

// Moves 'file' into 'folder' (a name taken there gets a number); false when it cannot.
bool moveInto(const QString& file, const QString& folder, QString* moved = nullptr)
{
    const QFileInfo info(file);
    QString target = QDir(folder).filePath(info.fileName());
    // Example: when "take.wav" is taken in the folder, "take (2).wav", then "take (3).wav" and so
    // on are tried, up to 999. If every name is taken, the rename to the last one tried fails,
    // since QFile::rename does not overwrite.
    for (int n = 2; QFileInfo::exists(target) && n < 1000; ++n)
        target = QDir(folder).filePath(info.completeBaseName() + QStringLiteral(" (%1).").arg(n) + info.suffix());
    // 'moved' gets the chosen name even when the rename then fails, so callers look at the return
    // value first.
    if (moved)
        *moved = target;
    return QFile::rename(file, target);
}

// Sets a file that was not imported aside: into --failed with a note of why, or (without it,
// or when it cannot be moved) left where it is and not offered again until it changes.
void setAside(const QString& path, const QString& why, const ImportArguments& a, ImportFolderWatch& watch)
{
    QString moved;
    // Without --failed, or when the move fails, the watch remembers the path so the file is not
    // offered again until it changes.
    if (a.failed.isEmpty() || !moveInto(path, a.failed, &moved)) {
        watch.remember(path);
        return;
    }
    // The note sits beside the moved file with ".txt" appended, e.g. "take (2).wav.txt".
    QFile note(moved + QStringLiteral(".txt"));
    if (note.open(QIODevice::WriteOnly | QIODevice::Text))
        note.write((why + u'\n').toUtf8());
}

// The import of the files that arrive in a watched folder, each into a cart of its own.
class FolderImport {
public:
    // The give-up time defaults to ten times --settle but at least 60 s: --settle 5 gives 60,
    // --settle 10 gives 100. Sequential numbering needs --from, so the fallback cart 0 is never
    // used as a start.
    FolderImport(const ImportArguments& a, const ImportOptions& options, CartStore& store, QTextStream& out,
                 QTextStream& err)
        : m_args(a), m_options(options), m_store(store), m_out(out), m_err(err),
          m_watch(a.watch, a.settle, a.giveUp.value_or(std::max(60, 10 * a.settle))),
          m_nextCart(a.from.value_or(0))
    {
        // The watch is the connections' context, so the lambdas are disconnected when it is
        // destroyed, before 'this' is.
        QObject::connect(&m_watch, &ImportFolderWatch::fileReady, &m_watch, [this](const QString& path) { arrived(path, false); });
        QObject::connect(&m_watch, &ImportFolderWatch::fileStayedQuiet, &m_watch, [this](const QString& path) { arrived(path, true); });
    }

    void start() { m_watch.start(); }

private:
    // 'quiet': the file was not whole when it settled, and has not changed since for the give-up time.
    void arrived(const QString& path, bool quiet)
    {
        // Once an end has been requested, arriving files are left for a later run.
        if (g_terminate)
            return;
        // Held locked from the check to the end of its import and move.
        const ArrivedFile file(path);
        // A file that is locked, or one that is not whole and has not yet stayed quiet for the
        // give-up time, is looked at again when it changes; nothing is moved.
        if (file.state() == ArrivedFile::State::InUse || (file.state() == ArrivedFile::State::Incomplete && !quiet)) {
            m_err << "havrel import: " << path << " is not complete yet (" << file.problem()
                  << "): it is looked at again when it changes\n";
            m_err.flush();
            m_watch.waitForChange(path);
            return;
        }
        // The file is not whole and has not changed for the give-up time, so it is set aside with
        // the reason.
        if (file.state() == ArrivedFile::State::Incomplete) {
            const QString why = QStringLiteral("incomplete: ") + file.problem();
            m_err << path << ": " << why << '\n';
            m_err.flush();
            setAside(path, why, m_args, m_watch);
            return;
        }
        importArrived(path);
    }

    void importArrived(const QString& path)
    {
        // Numbering in sequence goes on from the cart after the last one given, as one run would.
        ImportOptions options = m_options;
        // options is copied for each file, so m_options keeps its own first cart while each file
        // starts at m_nextCart.
        if (options.sequential)
            options.initialCart = QString::number(m_nextCart);
        const ImportResult result = importFiles({path}, m_args, options, m_store, m_out, m_err);
        // Only a file that was given a cart moves the sequence on, to CartStore::nextCartNumber()
        // of the highest cart given.
        if (options.sequential && result.lastCart > 0)
            m_nextCart = CartStore::nextCartNumber(result.lastCart);
        // A failed file is set aside with the last reason. An imported file is remembered in place
        // when there is no --done, or else moved into --done; a failed move is only reported and
        // the import stands.
        if (result.exitCode != 0)
            setAside(path, result.problem, m_args, m_watch);
        else if (m_args.done.isEmpty())
            m_watch.remember(path);
        else if (!moveInto(path, m_args.done))
            m_err << "havrel import: " << path << " was imported but could not be moved to " << m_args.done << '\n';
        m_err.flush();
    }

    // References to the caller's arguments and options, which watchFolder() keeps alive for the
    // whole event loop.
    const ImportArguments& m_args;
    const ImportOptions& m_options;
    CartStore& m_store;
    QTextStream& m_out;
    QTextStream& m_err;
    ImportFolderWatch m_watch;
    int m_nextCart;
};

// --watch: imports each file once it has settled and is whole, until SIGTERM (or SIGINT).
int watchFolder(const ImportArguments& a, const ImportOptions& options, CartStore& store, QTextStream& out,
                QTextStream& err)
{
    // Reset so that an end request from an earlier watch does not end this one at once. Both
    // signals only set the flag.
    g_terminate = 0;
    std::signal(SIGTERM, requestEnd);
    std::signal(SIGINT, requestEnd);
    FolderImport folder(a, options, store, out, err);
    QEventLoop loop;
    // Polled every 100 ms, since the handler does no more than set the flag; the loop is quit from
    // inside the event loop once the flag is set.
    QTimer ending;
    QObject::connect(&ending, &QTimer::timeout, &loop, [&loop] {
        if (g_terminate)
            loop.quit();
    });
    ending.start(100);
    folder.start();
    loop.exec();
    // The default handlers are restored after the loop, so a later signal ends the process as
    // usual.
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGINT, SIG_DFL);
    return 0;
}

int runImport(const QStringList& args, QTextStream& out, QTextStream& err)
{
    // --help or -h anywhere prints the import usage followed by the format help, with exit 0.
    if (args.contains("--help") || args.contains("-h")) {
        out << kUsage << AudioCodecOptions::formatHelp(false);
        return 0;
    }
    ImportArguments a;
    if (const QString problem = parseImportWords(args, a); !problem.isEmpty())
        return wrongUsage(err, problem);
    QString problem;
    const QString profile = chooseCliProfile(a.profile, problem);
    if (profile.isEmpty())
        return wrongUsage(err, problem);
    // In watch mode the paths are empty, so 'files' is empty too and nothing is checked.
    const QStringList files = expandPaths(a.paths, problem);
    if (!problem.isEmpty())
        return wrongUsage(err, problem);
    // Every file must be linkable before the station is opened, and the first one that is not ends
    // the command.
    if (a.link)
        for (const QString& file : files)
            if (!ImportRun::linkable(file))
                return wrongUsage(err, ImportRun::linkOnlyWav() + QStringLiteral(": ") + file);

    ErrorStreamPrompter streamPrompter(err);
    PrompterScope scope(&streamPrompter);
    CliStation station;
    // The station database is opened first and the carts second; each failure is reported with its
    // reason as a failure, not as wrong usage.
    if (const QString why = station.open(profile); !why.isEmpty())
        return failed(err, why);
    if (const QString why = station.openCarts(profile); !why.isEmpty())
        return failed(err, why);
    PlayoutGeneral& general = station.general();
    CartStore& store = station.carts();

    ImportOptions options;
    // Sequential numbering is used exactly when --from was given; otherwise the number is read
    // from the file's name, using the digit count the station sets.
    options.sequential = a.from.has_value();
    options.initialCart = a.from ? QString::number(*a.from) : QString();
    options.overwrite = a.overwrite;
    options.numberFromDigits = general.numberFromFileNameDigits();
    options.stationFormat = converterFormat(general.mainAudioFormat());
    // Any format option means Convert to the chosen format whatever --format said, since parsing
    // already refused a format option together with leave.
    options.format = a.codec.formatGiven ? ImportOptions::Format::Convert
                     : a.format == "leave" ? ImportOptions::Format::Leave
                                           : ImportOptions::Format::Default;
    options.chosenFormat = a.codec.format;
    options.normalise = a.codec.normalise.has_value();
    options.normalisePercent = a.codec.normalise.value_or(63);
    options.link = a.link;
    // A linked cart plays the original file, so --delete-original is ignored with --link.
    options.deleteOriginal = a.deleteOriginal && !a.link;
    options.jobs = a.jobs;
    // --loudness default takes the station's target, or PlayoutGeneral::DefaultLoudnessTarget when
    // it has none; otherwise the number given, or none at all.
    options.loudness = a.stationLoudness ? general.loudnessTarget().value_or(PlayoutGeneral::DefaultLoudnessTarget)
                                         : a.loudness;
    options.truePeakCeiling = general.truePeakCeiling();

    // With --watch the command runs until a signal ends it; otherwise it imports the listed files
    // once.
    if (!a.watch.isEmpty())
        return watchFolder(a, options, store, out, err);
    return importFiles(files, a, options, store, out, err).exitCode;
}

// Names the command, gives its one-line summary and ties it to runImport() as its handler.
const CliRegistration registration{
    {QStringLiteral("import"), QStringLiteral("import audio files into carts by the import wizard's rules"), runImport}};

}  // namespace
