#include "cli/CliCommand.h"
#include "cli/CliStation.h"
#include "cli/PlayLogCommands.h"
#include "cli/StreamPrompter.h"

#include "components/ComponentDialogs.h"
#include "components/DayNumber.h"
#include "components/HavrelLibrary.h"
#include "components/PlayoutGeneral.h"
#include "components/PlayoutInterface.h"
#include "components/SettingsProfile.h"
#include "core/Prompter.h"
#include "reports/CopyrightReport.h"
#include "reports/CopyrightReturn.h"
#include "reports/Report_FN.h"

#include <QEventLoop>
#include <QTextStream>

#include <memory>
#include <optional>

namespace {

// Shown for --help, when no report is named, and after every wrong-usage message.
const char* const kUsage =
    "Usage: havrel report playlog [OPTIONS]   (the play logs report as CSV; havrel report playlog --help)\n"
    "       havrel report copyright (--from DATE --to DATE | --month YYYY-MM) [--carts A-B] [--computer N]\n"
    "                               [--collate] [--saved NAME] --format prs|imro|imro-music|csv\n"
    "                               [--output FILE] [--profile NAME]\n\n"
    "Writes the copyright return of the plays in a period, as the copyright report's export writes it.\n"
    "  --from DATE, --to DATE  the first and last day (YYYY-MM-DD), whole days\n"
    "  --month YYYY-MM         every day of a month\n"
    "  --carts A-B             the cart range (either end may be left open: 100- or -200)\n"
    "  --computer N            only the plays of computer N\n"
    "  --collate               one row per cart with its number of plays\n"
    "  --saved NAME            start from a saved copyright report's settings\n"
    "  --format                prs: UK PRS; imro: IMRO commercials and idents; imro-music: IMRO\n"
    "                          music; csv: every column of the list\n"
    "  --output FILE           the file to write (replaced whole); standard output without it\n"
    "  --profile NAME          the settings profile (needed when the workstation has several)\n";

int wrongUsage(QTextStream& err, const QString& why)
{
    return cliWrongUsage(err, QStringLiteral("report"), why, QString::fromUtf8(kUsage));
}

int failed(QTextStream& err, const QString& why) { return cliFailed(err, QStringLiteral("report"), why); }

// Exact, case-sensitive match, so "PRS" gives nothing and parse refuses it.
std::optional<CopyrightReturn::Layout> layoutOf(const QString& format)
{
    if (format == QLatin1String("prs"))
        return CopyrightReturn::Layout::UkPrs;
    if (format == QLatin1String("imro"))
        return CopyrightReturn::Layout::ImroCommercials;
    if (format == QLatin1String("imro-music"))
        return CopyrightReturn::Layout::ImroMusic;
    if (format == QLatin1String("csv"))
        return CopyrightReturn::Layout::GridCopy;
    return std::nullopt;
}

// What the command line asked for, before the saved settings it starts from are known.
struct Request {
    std::optional<QDate> from, to;
    // Set only by --carts, and then both are set; an end left open is an empty string, so "100-"
    // gives "100" and "".
    std::optional<QString> fromCart, toCart;
    // Zero is accepted; parse refuses negatives and non-numbers.
    std::optional<int> computer;
    // Can only turn collation on, never off a saved report's.
    bool collate = false;
    // format stays empty when --format is missing, and parse then refuses it with an empty quoted
    // value.
    QString saved, format, output, profile;
};

// Parses the arguments; an empty text when they are usable, else why not.
QString parse(const QStringList& args, Request& r)
{
    // Built once; --collate is the one option without a value and is handled before this list is
    // consulted.
    static const QStringList withValue{"--from", "--to", "--month", "--carts", "--computer",
                                       "--saved", "--format", "--output", "--profile"};
    for (int i = 0; i < args.size(); ++i) {
        const QString& option = args[i];
        if (option == QLatin1String("--collate")) {
            r.collate = true;
            continue;
        }
        if (!withValue.contains(option))
            return "unknown argument '" + option + "'";
        if (i + 1 >= args.size())
            return option + " needs a value";
        const QString value = args[++i];
        if (option == QLatin1String("--from") || option == QLatin1String("--to")) {
            const QDate day = QDate::fromString(value, Qt::ISODate);
            if (!day.isValid())
                return option + " needs a date YYYY-MM-DD, not '" + value + "'";
            if (const QString early = earlyDayRefusal(option, day); !early.isEmpty())
                return early;
            (option == QLatin1String("--from") ? r.from : r.to) = day;
        } else if (option == QLatin1String("--month")) {
            // Appending "-01" turns the month into its first day, so a month that does not exist,
            // such as YYYY-13, fails as an invalid date.
            const QDate first = QDate::fromString(value + QStringLiteral("-01"), Qt::ISODate);
            if (!first.isValid())
                return "--month needs a month YYYY-MM, not '" + value + "'";
            if (const QString early = earlyDayRefusal(option, first); !early.isEmpty())
                return early;
            r.from = first;
            // The first of the next month less one day, so a 30-day month ends on its 30th and
            // February on its 28th or 29th.
            r.to = first.addMonths(1).addDays(-1);
        } else if (option == QLatin1String("--carts")) {
            // Splits at the first dash: "100-" gives from "100" and to "", "-200" gives "" and
            // "200", and any later dashes stay in the to end.
            const int dash = int(value.indexOf(u'-'));
            if (dash < 0)
                return "--carts needs a range A-B, not '" + value + "'";
            r.fromCart = value.left(dash).trimmed();
            r.toCart = value.mid(dash + 1).trimmed();
        } else if (option == QLatin1String("--computer")) {
            bool ok = false;
            // toInt clears ok for anything that is not a whole number; the value is stored before
            // the check, but a refusal ends parsing anyway.
            r.computer = value.toInt(&ok);
            if (!ok || *r.computer < 0)
                return "--computer needs a computer number, not '" + value + "'";
        } else if (option == QLatin1String("--saved")) {
            r.saved = value;
        } else if (option == QLatin1String("--format")) {
            r.format = value;
        } else if (option == QLatin1String("--output")) {
            r.output = value;
        } else {
            r.profile = value;
        }
    }
    // --from, --to and --month fill the same fields, so a later one overrides an earlier one, and
    // --month with --to can mix two periods.
    if (!r.from || !r.to)
        return QStringLiteral("give the period with --from and --to, or --month");
    if (*r.to < *r.from)
        return QStringLiteral("the period ends before it starts");
    if (!layoutOf(r.format))
        return "--format must be prs, imro, imro-music or csv, not '" + r.format + "'";
    return {};
}

// The saved settings named, applied under what the command line asks for.
std::optional<CopyrightReportSettings> settingsOf(const Request& r, const QString& reportsFolder, QString& problem)
{
    QString saved;
    if (!r.saved.isEmpty()) {
        // Names are compared trimmed and case-insensitively; the first match wins and later
        // reports of the same name are skipped.
        bool found = false;
        for (const Report_FN::SavedReport& report :
             Report_FN::LoadReportSettings(reportsFolder, Report_FN::rkCopyrightReports))
            if (!found && report.Name.trimmed().compare(r.saved.trimmed(), Qt::CaseInsensitive) == 0) {
                saved = report.Settings;
                found = true;
            }
        if (!found) {
            problem = "there is no saved copyright report '" + r.saved + "'";
            return std::nullopt;
        }
    }
    CopyrightReportSettings s = CopyrightReportSettings::fromString(saved, QDate::currentDate());
    // The command line's period always replaces the saved one: from the start of the first day to
    // EndOfDay of the last.
    s.startDay = DayNumber::fromDate(*r.from);
    s.startTime = 0.0;
    s.endDay = DayNumber::fromDate(*r.to);
    s.endTime = CopyrightReportSettings::EndOfDay;
    // Cart ends and computer replace the saved ones only when given; an open end given as "" still
    // replaces the saved end.
    if (r.fromCart)
        s.fromCart = *r.fromCart;
    if (r.toCart)
        s.toCart = *r.toCart;
    if (r.computer)
        s.computer = *r.computer;
    s.collate = s.collate || r.collate;
    return s;
}

int runCopyright(const QStringList& args, QTextStream& out, QTextStream& err)
{
    if (args.contains(QStringLiteral("--help")) || args.contains(QStringLiteral("-h"))) {
        out << kUsage;
        return 0;
    }
    Request request;
    if (const QString why = parse(args, request); !why.isEmpty())
        return wrongUsage(err, why);
    QString why;
    // chooseCliProfile gives an empty name, with why, when no profile can be chosen.
    request.profile = chooseCliProfile(request.profile, why);
    if (request.profile.isEmpty())
        return wrongUsage(err, why);

    ErrorStreamPrompter streamPrompter(err);
    PrompterScope scope(&streamPrompter);
    CliStation station;
    if (const QString problem = station.open(request.profile); !problem.isEmpty())
        return failed(err, problem);
    PlayoutGeneral& general = station.general();
    PlayoutInterface& playout = *station.playout();

    QString problem;
    const std::optional<CopyrightReportSettings> settings =
        settingsOf(request, Report_FN::ReportsFolder(station.library().dataLocation()), problem);
    if (!settings)
        return wrongUsage(err, problem);

    CopyrightReport report;
    if (!report.setStation(playout))
        return failed(err, QStringLiteral("the Station Database cannot be searched"));
    // The model gets each computer's name keyed by its number, as the station's settings list
    // them.
    QHash<int, QString> names;
    for (const StationComputer& computer : general.computers())
        names.insert(computer.Number, computer.Name);
    report.model().setComputerNames(names);
    QEventLoop loop;
    // The loop quits when the report reports it has stopped running; connected before run so a
    // stop during the search is not missed.
    QObject::connect(&report, &CopyrightReport::runningChanged, &loop, [&loop](bool running) {
        if (!running)
            loop.quit();
    });
    bool searchFailed = false;
    // The loop is the connection's context, so the flag is only set while the loop exists.
    QObject::connect(&report, &CopyrightReport::failed, &loop, [&searchFailed] { searchFailed = true; });
    if (!report.run(*settings))
        return 1;  // the refusal was written to the error stream
    // When run finished before returning, the loop is never entered; otherwise it runs until
    // runningChanged(false).
    if (report.isRunning())
        loop.exec();
    // The search's error is on the error stream already; a return of the plays found before
    // it would pass for the period's, so none is written and the one there stays.
    if (searchFailed)
        return failed(err, QStringLiteral("the play logs could not be searched, so no return was written"));

    const QList<CopyrightRow> rows = report.model().copyrightRows();
    // Cannot be empty here, since parse refused any other format.
    const CopyrightReturn::Layout layout = *layoutOf(request.format);
    if (request.output.isEmpty()) {
        // The whole return is built in memory and written at once; a failed write makes the
        // command fail.
        if (!cliWriteStandardOutput(out, CopyrightReturn::fileBytes(layout, rows)))
            return failed(err, QStringLiteral("the return could not be written to the standard output"));
        return 0;
    }
    CopyrightReturn writer;
    // save replaces the whole file; its error text explains a failure.
    if (!writer.save(layout, rows, request.output))
        return failed(err, writer.lastError());
    // The count goes to the error stream, as a message rather than report data.
    err << rows.size() << " rows written to " << request.output << '\n';
    return 0;
}

int runReport(const QStringList& args, QTextStream& out, QTextStream& err)
{
    // No arguments at all is wrong usage (exit 2); asking for help is not (exit 0).
    if (args.isEmpty() || args.first() == QLatin1String("--help") || args.first() == QLatin1String("-h")) {
        out << kUsage;
        return args.isEmpty() ? 2 : 0;
    }
    if (args.first() == QLatin1String("playlog"))
        return runPlayLogReport(args.mid(1), out, err);
    if (args.first() != QLatin1String("copyright"))
        return wrongUsage(err, "unknown report '" + args.first() + "'");
    return runCopyright(args.mid(1), out, err);
}

const CliRegistration registration{
    {QStringLiteral("report"), QStringLiteral("write a report for a period: copyright (its returns) or playlog (CSV)"), runReport}};

}  // namespace
