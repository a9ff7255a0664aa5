/*
 * Implements "report playlog": it parses the options into a Request and opens the station through
 * PlayLogStation. It starts from a saved report's settings string when --saved names one and
 * writes the options over it with WriteSettingValue. It then runs a PlayLogsRun inside a local
 * event loop until it ends. The resulting model is written as CSV, either to --output or to
 * standard output through a temporary file, so both outputs come from the same writer.
 * commandLineDate, earlyDayRefusal and withWholeDays are shared helpers outside the anonymous
 * namespace.
 */
#include "cli/PlayLogCommands.h"
#include "cli/CliCommand.h"
#include "cli/CliStation.h"

#include "components/CartRecord.h"
#include "components/DayNumber.h"
#include "components/SettingsProfile.h"
#include "core/SettingsString.h"
#include "reports/PlayLogsCsv.h"
#include "reports/PlayLogsModel.h"
#include "reports/PlayLogsRun.h"
#include "reports/Report_FN.h"

#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>


namespace {

using SettingsString::WriteSettingValue;

const char* const kUsage =
    "Usage: havrel report playlog [--from DATE --to DATE | --recent HOURS] [--carts A-B]\n"
    "                             [--computers 3,7] [--collate] [--saved NAME] [--output FILE]\n"
    "                             [--profile NAME]\n\n"
    "The play logs report as CSV: the headings, then one line per play (or per cart with\n"
    "--collate), as the report window exports it; to standard output without --output.\n"
    "  --from DATE --to DATE  whole days, DATE as yyyy-MM-dd (both needed)\n"
    "  --recent HOURS         from HOURS before today's midnight up to now\n"
    "                         (without a period: yesterday)\n"
    "  --carts A-B            the cart range; either end may be left out (100-, -200)\n"
    "  --computers 3,7        only the plays of these computers\n"
    "  --collate              one line per cart with its number of plays, most played first\n"
    "  --saved NAME           start from a saved play logs report's settings\n"
    "  --profile NAME         the settings profile (needed when the workstation has several)\n";

int wrongUsage(QTextStream& err, const QString& why)
{
    return cliWrongUsage(err, QStringLiteral("report playlog"), why, QString::fromUtf8(kUsage));
}

int failed(QTextStream& err, const QString& why) { return cliFailed(err, QStringLiteral("report playlog"), why); }

// from and to are optional so parse can tell whether each was given; carts and computers stay as
// raw text until settingsOf checks them.
struct Request {
    QString profile;
    QString saved;
    QString output;
    std::optional<QDate> from;
    std::optional<QDate> to;
    QString recent;
    QString carts;
    QString computers;
    bool collate = false;
};

// The options; empty when they are usable, else why not.
QString parse(const QStringList& args, Request& r)
{
    // Each of these options takes a value; --collate is the only option that stands alone.
    const QStringList valued{"--from", "--to", "--recent", "--carts", "--computers", "--saved", "--output", "--profile"};
    for (int i = 0; i < args.size(); ++i) {
        const QString& option = args[i];
        if (option == "--collate") {
            r.collate = true;
            continue;
        }
        if (!valued.contains(option))
            return "unknown argument '" + option + "'";
        if (i + 1 >= args.size())
            return option + " needs a value";
        const QString value = args[++i];
        if (option == "--from" || option == "--to") {
            // A date must be valid ISO text and no earlier than the first day the logs can hold,
            // or parsing stops with the reason.
            const std::optional<QDate> date = commandLineDate(value);
            if (!date)
                return option + " needs a date as yyyy-MM-dd, not '" + value + "'";
            if (const QString early = earlyDayRefusal(option, *date); !early.isEmpty())
                return early;
            (option == "--from" ? r.from : r.to) = date;
        } else if (option == "--recent") {
            bool ok = false;
            // Anything below one hour is refused, as is text that is not a number, so "0", "-3"
            // and "abc" all fail.
            if (value.toInt(&ok) < 1 || !ok)
                return "--recent needs a number of hours, not '" + value + "'";
            r.recent = value;
        } else {
            // The last branch can only be --profile, because it is the one valued option not
            // matched before it.
            QString& target = option == "--carts"       ? r.carts
                              : option == "--computers" ? r.computers
                              : option == "--saved"     ? r.saved
                              : option == "--output"    ? r.output
                                                        : r.profile;
            target = value;
        }
    }
    // The two dates must come together; once they do, r.from implies r.to, so *r.to can be read
    // below. Equal dates select a single day.
    if (r.from.has_value() != r.to.has_value())
        return QStringLiteral("--from and --to go together");
    if (r.from && *r.to < *r.from)
        return QStringLiteral("--to is before --from");
    if (r.from && !r.recent.isEmpty())
        return QStringLiteral("give either --from and --to or --recent");
    return {};
}

// The settings string the options make, on top of a saved set's.
QString settingsOf(const Request& r, QString settings, QString& why)
{
    // Only from is tested here because parse has already made from and to go together.
    if (r.from)
        settings = withWholeDays(settings, *r.from, *r.to);
    if (!r.recent.isEmpty()) {
        // A start day of "0" goes with the recent-hours setting, while withWholeDays sets
        // PlayedRec to "0"; parse never lets both apply.
        settings = WriteSettingValue(settings, "PlayedRec", r.recent);
        settings = WriteSettingValue(settings, "PlayedStartD", "0");
    }
    if (!r.carts.isEmpty()) {
        // Splitting on '-' turns "100-" into "100" and "" and "-200" into "" and "200", so an open
        // end is written as an empty value. Text such as "100" or "1-2-3" does not give exactly
        // two parts and is refused.
        const QStringList ends = r.carts.split(u'-');
        if (ends.size() != 2) {
            why = "--carts needs a range A-B, not '" + r.carts + "'";
            return {};
        }
        settings = WriteSettingValue(settings, "HDStart", ends[0].trimmed());
        settings = WriteSettingValue(settings, "HDEnd", ends[1].trimmed());
    }
    if (!r.computers.isEmpty()) {
        QStringList numbers;
        // Each comma-separated part must be a non-negative integer, so "3,,7" is refused because
        // of the empty part. The numbers are rewritten, so " 3, 07" is stored as "3|7".
        for (const QString& part : r.computers.split(u',')) {
            bool ok = false;
            const int number = part.trimmed().toInt(&ok);
            if (!ok || number < 0) {
                why = "--computers needs computer numbers joined by commas, not '" + r.computers + "'";
                return {};
            }
            numbers << QString::number(number);
        }
        settings = WriteSettingValue(settings, "Computers", numbers.join(u'|'));
    }
    if (r.collate)
        settings = WriteSettingValue(settings, "Collate", "1");
    return settings;
}

// Writes to the named file and reports the model's row count, or otherwise streams the CSV to
// standard output; a failed flush or write to standard output counts as a failure.
int writeReport(const PlayLogsModel& model, const QString& output, QTextStream& out, QTextStream& err)
{
    QString error;
    if (!output.isEmpty()) {
        if (!PlayLogsCsv::write(model, {}, output, &error))
            return failed(err, "writing " + output + ": " + error);
        out << model.rowCount() << " lines written to " << output << '\n';
        return cliFlushed(out) ? 0 : failed(err, QStringLiteral("writing to standard output"));
    }
    // The same bytes as a file: made by the same writer, then copied out.
    QTemporaryDir folder;
    // The folder and the file in it are removed when folder goes out of scope at the end of this
    // function.
    const QString file = folder.filePath(QStringLiteral("playlog.csv"));
    if (!folder.isValid() || !PlayLogsCsv::write(model, {}, file, &error))
        return failed(err, "making the report: " + error);
    QFile made(file);
    if (!made.open(QIODevice::ReadOnly))
        return failed(err, "making the report: " + made.errorString());
    // The whole CSV is read into memory and then written out in a single call.
    return cliWriteStandardOutput(out, made.readAll()) ? 0 : failed(err, QStringLiteral("writing to standard output"));
}

int runReport(const QStringList& args, QTextStream& out, QTextStream& err)
{
    if (args.contains("--help") || args.contains("-h")) {
        out << kUsage;
        return 0;
    }
    Request request;
    if (const QString why = parse(args, request); !why.isEmpty())
        return wrongUsage(err, why);
    // err is passed in so the station's prompter writes to it.
    PlayLogStation station(err);
    QString why;
    // An unusable profile is reported as wrong usage, not as a failure.
    if (!station.open(request.profile, why))
        return wrongUsage(err, why);
    QString settings;
    // The saved settings are the base that the command-line options are written over, so any
    // option given overrides the saved value.
    if (!request.saved.isEmpty()) {
        const std::optional<QString> saved = station.savedSettings(request.saved);
        if (!saved)
            return wrongUsage(err, "there is no saved play logs report '" + request.saved + "'");
        settings = *saved;
    }
    // why is still empty here, because a successful open leaves it empty, so anything in it now
    // comes from settingsOf.
    settings = settingsOf(request, settings, why);
    if (!why.isEmpty())
        return wrongUsage(err, why);
    PlayLogsModel model;
    if (!station.run(model, settings, why))
        return failed(err, why);
    return writeReport(model, request.output, out, err);
}

}  // namespace

int runPlayLogReport(const QStringList& args, QTextStream& out, QTextStream& err)
{
    return runReport(args, out, err);
}

// m_scope is given the address of m_prompter, which is built from the caller's error stream.
PlayLogStation::PlayLogStation(QTextStream& err) : m_prompter(err), m_scope(&m_prompter) {}

bool PlayLogStation::open(const QString& profile, QString& why)
{
    const QString chosen = chooseCliProfile(profile, why);
    if (chosen.isEmpty())
        return false;
    why = m_station.open(chosen);
    return why.isEmpty();
}

QString PlayLogStation::reportsFolder() const { return Report_FN::ReportsFolder(m_station.library().dataLocation()); }

std::optional<QString> PlayLogStation::savedSettings(const QString& name) const
{
    // Names are matched ignoring case and surrounding spaces, and the first saved report that
    // matches is used.
    const QString wanted = name.trimmed().toLower();
    for (const Report_FN::SavedReport& saved :
         Report_FN::LoadReportSettings(reportsFolder(), Report_FN::rkPlayLogReports)) {
        if (saved.Name.trimmed().toLower() == wanted)
            return saved.Settings;
    }
    return std::nullopt;
}

// The computer numbers are mapped to names before the run so the model can show them. The call
// then blocks in a local event loop until the run finishes, stops or fails. Only a failure sets
// why, so why must be empty on entry for the result to mean anything, and a stopped run counts as
// success.
bool PlayLogStation::run(PlayLogsModel& model, const QString& settings, QString& why)
{
    QHash<int, QString> names;
    for (const StationComputer& computer : m_station.general().computers())
        names.insert(computer.Number, computer.Name);
    model.setComputerNames(names);
    PlayLogsRun run(model);
    // Because of short-circuit evaluation, start is never called when setStation fails.
    if (!run.setStation(*m_station.playout()) || !run.start(settings)) {
        why = run.lastError();
        return false;
    }
    QEventLoop loop;
    QObject::connect(&run, &PlayLogsRun::finished, &loop, &QEventLoop::quit);
    QObject::connect(&run, &PlayLogsRun::stopped, &loop, &QEventLoop::quit);
    QObject::connect(&run, &PlayLogsRun::failed, &loop, [&](const QString& message) {
        why = message;
        loop.quit();
    });
    loop.exec();
    return why.isEmpty();
}

std::optional<QDate> commandLineDate(const QString& text)
{
    // Surrounding spaces are dropped, and the text must then be an ISO date in yyyy-MM-dd form.
    const QDate date = QDate::fromString(text.trimmed(), Qt::ISODate);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

QString earlyDayRefusal(const QString& option, const QDate& day)
{
    // The first date the logs can hold is itself accepted.
    if (day >= DayNumber::firstDate())
        return {};
    return option + ' ' + day.toString(Qt::ISODate) + " is before " + DayNumber::firstDate().toString(Qt::ISODate) +
           ", the first day the play logs can hold";
}

// Sets the range from time 0 on the first day to EndOfDay on the last day, so both days are
// included in full. Setting PlayedRec to "0" switches off the recent-hours range.
QString withWholeDays(QString settings, const QDate& first, const QDate& last)
{
    settings = WriteSettingValue(settings, "PlayedRec", "0");
    settings = WriteSettingValue(settings, "PlayedStartD", QString::number(DayNumber::fromDate(first)));
    settings = WriteSettingValue(settings, "PlayedStartT", "0");
    settings = WriteSettingValue(settings, "PlayedEndD", QString::number(DayNumber::fromDate(last)));
    return WriteSettingValue(settings, "PlayedEndT", QString::number(PlaySearchCriteria::EndOfDay, 'g', 10));
}
