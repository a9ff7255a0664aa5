/*
 * Parses the reconcile command's arguments, opens the station through PlayLogStation and writes
 * one reconciliation file a day from a play logs search. The search settings start from a saved
 * play logs report when one is named. They get whole days when a day or range was given, and
 * always have collation turned off. The listed plays are turned into lines, sorted, and handed
 * with the station's reconciliation settings to ReconciliationFiles::write. Each file written is
 * listed on standard output, one a line, and a static CliRegistration makes the command known as
 * "reconcile".
 */
#include "cli/CliCommand.h"
#include "cli/PlayLogCommands.h"

#include "core/SettingsString.h"
#include "reports/PlayLogsModel.h"
#include "reports/ReconciliationFiles.h"

#include <QDir>

#include <algorithm>
#include <tuple>

namespace {

using AdvertLog_FN::ReconciliationLine;

// Printed for --help and appended to every wrong-usage message.
const char* const kUsage =
    "Usage: havrel reconcile [--day DATE | --from DATE --to DATE] [--saved NAME] [--profile NAME]\n\n"
    "Writes the station's reconciliation files, one a day, for the advert sales system: every\n"
    "play of each day (yesterday without a day), or the plays a saved play logs report lists.\n"
    "The plays are written by time, then cart, so the same days give the same files again.\n"
    "  --day DATE             one day, DATE as yyyy-MM-dd\n"
    "  --from DATE --to DATE  every day from the first to the last\n"
    "  --saved NAME           the cart range and computers of a saved play logs report (and\n"
    "                         its period when no day is given)\n"
    "  --profile NAME         the settings profile (needed when the workstation has several)\n";

int wrongUsage(QTextStream& err, const QString& why)
{
    // The message names the command and carries the whole usage text; the exit code is whatever
    // cliWrongUsage returns.
    return cliWrongUsage(err, QStringLiteral("reconcile"), why, QString::fromUtf8(kUsage));
}

int failed(QTextStream& err, const QString& why) { return cliFailed(err, QStringLiteral("reconcile"), why); }

// The command line as parsed; once parse succeeds, from and to are either both set or both empty,
// and an empty saved or profile means the option was not given.
struct Request {
    std::optional<QDate> from;
    std::optional<QDate> to;
    QString saved;
    QString profile;
};

// Returns an empty text when the arguments can be used, else why not; a repeated option overwrites
// its earlier value.
QString parse(const QStringList& args, Request& r)
{
    bool oneDay = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString& option = args[i];
        // Every option here takes a value; --help never gets this far because runReconcile answers
        // it before parsing.
        if (!QStringList{"--day", "--from", "--to", "--saved", "--profile"}.contains(option))
            return "unknown argument '" + option + "'";
        if (i + 1 >= args.size())
            return option + " needs a value";
        const QString value = args[++i];
        if (option == "--saved" || option == "--profile") {
            (option == "--saved" ? r.saved : r.profile) = value;
            continue;
        }
        // A date is refused as soon as it is read, both for its form and for being earlier than
        // the play logs can hold.
        const std::optional<QDate> date = commandLineDate(value);
        if (!date)
            return option + " needs a date as yyyy-MM-dd, not '" + value + "'";
        if (const QString early = earlyDayRefusal(option, *date); !early.isEmpty())
            return early;
        if (option == "--day") {
            oneDay = true;
            // One day sets both ends, so --day D reconciles just D.
            r.from = r.to = date;
        } else {
            (option == "--from" ? r.from : r.to) = date;
        }
    }
    // Checked on the raw arguments because --day fills from and to itself, so --day with --from or
    // --to is refused in either order.
    if (oneDay && (args.contains("--from") || args.contains("--to")))
        return QStringLiteral("give either --day or --from and --to");
    // Only one end of a range was given.
    if (r.from.has_value() != r.to.has_value())
        return QStringLiteral("--from and --to go together");
    // r.to is set whenever r.from is, by the check above.
    if (r.from && *r.to < *r.from)
        return QStringLiteral("--to is before --from");
    return {};
}

// By day, time and cart; plays alike in those by the rest of their line, so that however
// the database hands them over the files come out the same.
void sortForFiles(QList<ReconciliationLine>& lines)
{
    // std::tie gives a tuple of references compared field by field, so day decides first, then
    // time, then cart; stable_sort leaves lines equal in all six fields in the order they came.
    const auto key = [](const ReconciliationLine& l) {
        return std::tie(l.day, l.time, l.cart, l.reference, l.playedSeconds, l.description);
    };
    std::stable_sort(lines.begin(), lines.end(),
                     [&key](const ReconciliationLine& a, const ReconciliationLine& b) { return key(a) < key(b); });
}

int runReconcile(const QStringList& args, QTextStream& out, QTextStream& err)
{
    if (args.contains("--help") || args.contains("-h")) {
        out << kUsage;
        return 0;
    }
    Request request;
    if (const QString why = parse(args, request); !why.isEmpty())
        return wrongUsage(err, why);
    PlayLogStation station(err);
    QString why;
    // An empty profile name asks for the workstation's only profile; a profile that cannot be used
    // counts as wrong usage.
    if (!station.open(request.profile, why))
        return wrongUsage(err, why);
    const std::optional<ReconciliationSettings> settings = ReconciliationFiles::stationSettings(station.general());
    // Without reconciliation settings there is nowhere to write, so the command stops before
    // searching; an empty file name means the station names none, otherwise the named file could
    // not be read.
    if (!settings) {
        const QString file = station.general().reconciliationSettingsFile();
        return failed(err, file.isEmpty() ? QStringLiteral("the station has no reconciliation settings")
                                          : "the station's reconciliation settings " + QDir::toNativeSeparators(file) +
                                                " are missing or cannot be read");
    }
    QString reportSettings;
    // A saved report supplies its cart range, computers and period; without one the settings start
    // empty.
    if (!request.saved.isEmpty()) {
        const std::optional<QString> saved = station.savedSettings(request.saved);
        if (!saved)
            return wrongUsage(err, "there is no saved play logs report '" + request.saved + "'");
        reportSettings = *saved;
    }
    // A day or range replaces the period; with none given, the period stays as the saved settings
    // have it.
    if (request.from)
        reportSettings = withWholeDays(reportSettings, *request.from, *request.to);
    // Every play is reconciled: a collated list has none.
    reportSettings = SettingsString::WriteSettingValue(reportSettings, "Collate", "0");
    PlayLogsModel model;
    if (!station.run(model, reportSettings, why))
        return failed(err, why);
    QList<ReconciliationLine> lines = ReconciliationFiles::linesOf(model);
    sortForFiles(lines);
    const ReconciliationOutcome outcome = ReconciliationFiles::write(*settings, lines);
    for (const QString& file : outcome.files)
        out << QDir::toNativeSeparators(file) << '\n';
    // Nothing listed is not a failure: its message goes to standard output and the command can
    // still return 0.
    if (outcome.kind == ReconciliationOutcome::NothingListed)
        out << outcome.message << '\n';
    // Flushed before the outcome is judged, so the files already written are listed even when the
    // outcome is a failure.
    const bool told = cliFlushed(out);
    // Any outcome other than Generated or NothingListed fails with the outcome's own message.
    if (outcome.kind != ReconciliationOutcome::Generated && outcome.kind != ReconciliationOutcome::NothingListed)
        return failed(err, outcome.message);
    // The files are written; a script reading which ones from the standard output learns nothing.
    return told ? 0 : failed(err, QStringLiteral("the files written could not be listed on the standard output"));
}

// Built during static initialisation; the anonymous namespace keeps this file's usage, helpers and
// registration apart from the same-named ones in the other commands.
const CliRegistration registration{
    {QStringLiteral("reconcile"), QStringLiteral("write the station's reconciliation files for a day or days"),
     runReconcile}};

}  // namespace
