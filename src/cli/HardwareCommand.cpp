/*
 * Runs the "hardware" command, which either lists the station's I/O lines as CSV or applies one
 * action to a single line. runHardware() checks the arguments, the line and the action before
 * opening anything, and only then does Station::open() load the profile's station database, Audio
 * Settings and line table. fireLine() builds a LineTable from the lines and the card settings and
 * sets the line. For a pulse or a flash it then keeps servicing the table every kServiceMs until
 * the line is off again, checking the card for failure both after setting the line and at the end.
 */
#include "cli/CliCommand.h"
#include "cli/CliStation.h"
#include "cli/StreamPrompter.h"

#include "components/AudioSettings.h"
#include "components/ComponentDialogs.h"
#include "components/HavrelLibrary.h"
#include "components/PlayoutGeneral.h"
#include "components/PlayoutInterface.h"
#include "components/hardware/Hardware3_FN.h"
#include "components/hardware/HardwareLineStore.h"
#include "components/hardware/HardwareSetup.h"

#include <QDateTime>
#include <QTextStream>
#include <QThread>

#include <functional>
#include <memory>
#include <optional>

namespace {

using namespace Hardware3_FN;

const char* const kUsage =
    "Usage: havrel hardware lines [--profile NAME]\n"
    "       havrel hardware fire LINE ACTION [--seconds N] [--profile NAME]\n\n"
    "lines  lists the station's I/O lines as CSV on standard output: each line wired on a card,\n"
    "       its name, mode and trigger, and how this workstation drives its card (empty when\n"
    "       it does not)\n"
    "fire   applies an action to one line (1 to 300) on a card this workstation drives:\n"
    "       clear, set, flash or pulse (or 0 to 3). A pulse holds the line on for a second\n"
    "       and a flash flashes it for --seconds (5 by default); both then turn it off before\n"
    "       the command ends. The card's other lines are off while the command drives it.\n"
    "  --profile NAME  the settings profile (needed when the workstation has several)\n";

// Flash length when --seconds is not given.
constexpr int kDefaultFlashSeconds = 5;
// How often serviceUntil() calls the table's service while a pulse or flash runs.
constexpr int kServiceMs = 10;

int wrongUsage(QTextStream& err, const QString& why)
{
    return cliWrongUsage(err, QStringLiteral("hardware"), why, QString::fromUtf8(kUsage));
}

// Failures go through the CLI's common helper under the command's name; unlike wrongUsage(), it
// does not print the usage.
int failed(QTextStream& err, const QString& why) { return cliFailed(err, QStringLiteral("hardware"), why); }

// The profile's Station Database, Audio Settings and line table, opened for one command.
struct Station {
    CliStation cli;
    AudioSettings audio;
    StationLines lines;

    // Empty when open; else why not.
    QString open(const QString& profile)
    {
        // Each step depends on the one before: the line store reads through the playout that cli
        // opened, so a failed step returns its reason at once.
        if (const QString problem = cli.open(profile); !problem.isEmpty())
            return problem;
        if (!audio.loadProfile(profile))
            return "the profile '" + profile + "' could not be read";
        const HardwareLineStore store(*cli.playout());
        const std::optional<StationLines> loaded = store.load();
        if (!loaded)
            return store.lastError();
        lines = *loaded;
        return {};
    }
};

QString driverText(const HardwareCardSetting& setting)
{
    // A GPIO card shows its chip and whether it is active-low, e.g. "gpio CHIP active-low". Any
    // other driver kind shows its kind name, and Kind::None shows an empty field.
    if (setting.kind != HardwareCardSetting::Kind::Gpio)
        return setting.kind == HardwareCardSetting::Kind::None ? QString() : HardwareCardSettings::kindName(setting.kind);
    return QStringLiteral("gpio ") + setting.chip + (setting.activeLow ? QStringLiteral(" active-low") : QString());
}

int listLines(Station& station, QTextStream& out)
{
    const HardwareCards cards = station.audio.hardwareCards();
    out << "Line,Card,Position,Name,Mode,TriggerType,Trigger1,Trigger2,Trigger3,Trigger4,Driver\n";
    // Cards are numbered from 1 while lineCounts is indexed from 0, so card N reads
    // lineCounts[N-1]. lineAt() turns card and position into the station-wide line number.
    for (int card = 1; card <= CardCount; ++card) {
        for (int position = 1; position <= station.lines.lineCounts[std::size_t(card - 1)]; ++position) {
            const int line = lineAt(card, position);
            const LineDefinition defined = station.lines.lines.value(line);
            QStringList values{QString::number(line), QString::number(card), QString::number(position),
                               csvValue(defined.name), QString::number(defined.mode),
                               QString::number(defined.trigger.eventType)};
            // Every trigger value becomes a column of its own, which the header names Trigger1 to
            // Trigger4.
            for (int value : defined.trigger.values)
                values << QString::number(value);
            values << csvValue(driverText(cards[std::size_t(card - 1)]));
            out << values.join(u',') << '\n';
        }
    }
    return 0;
}

// Runs the table's service until 'done', as the program's ticker would.
void serviceUntil(LineTable& table, const std::function<bool()>& done)
{
    // 'done' is checked before each sleep, so a condition that is already met returns without
    // servicing; otherwise the table is serviced every kServiceMs.
    while (!done()) {
        QThread::msleep(kServiceMs);
        table.service();
    }
}

int fireLine(Station& station, int line, LineAction action, int flashSeconds, QTextStream& out, QTextStream& err)
{
    LineTable table;
    HardwareSetup::configure(table, station.lines, station.audio.hardwareCards());
    // runHardware() has already checked the line with addressOf(), so the optional holds a value
    // here.
    const LineAddress address = *addressOf(line);
    // The card must be one that this workstation's Audio Settings set up a driver for; otherwise
    // nothing is touched.
    if (!table.isPresent(address.card))
        return failed(err, QStringLiteral("line %1 is on card %2, which this workstation does not drive (see its "
                                          "Audio Settings)")
                               .arg(line)
                               .arg(address.card));
    const auto cannotDrive = [&] {
        return failed(err, QStringLiteral("card %1 cannot be driven: %2").arg(address.card).arg(table.failure(address.card)));
    };
    // The action is applied first and the card's failure is checked right after, so a card that
    // cannot be driven is reported before any waiting.
    table.setLine(line, action);
    if (table.isFailing(address.card))
        return cannotDrive();
    out << table.lineName(line) << ": " << actionName(action) << " (card " << address.card << ", position "
        << address.position << ", " << table.driver(address.card)->description() << ")\n";
    out.flush();
    // A pulse is turned off by the table's service, and the loop waits until the line reads off. A
    // flash runs until its deadline and is then cleared here.
    if (action == LineAction::Pulse) {
        serviceUntil(table, [&] { return !table.state(line).on; });
    } else if (action == LineAction::Flash) {
        const QDateTime end = QDateTime::currentDateTime().addSecs(flashSeconds);
        serviceUntil(table, [&] { return QDateTime::currentDateTime() >= end; });
        table.setLine(line, LineAction::Clear);
    }
    if (action == LineAction::Pulse || action == LineAction::Flash)
        out << table.lineName(line) << ": off\n";
    // The card is checked again after the waiting, since driving it may have failed during the
    // pulse or flash.
    return table.isFailing(address.card) ? cannotDrive() : 0;
}

int runHardware(const QStringList& args, QTextStream& out, QTextStream& err)
{
    if (args.isEmpty())
        return wrongUsage(err, QStringLiteral("say what to do: lines or fire"));
    if (args.first() == "--help" || args.first() == "-h") {
        out << kUsage;
        return 0;
    }
    const QString what = args.first();
    if (what != "lines" && what != "fire")
        return wrongUsage(err, "unknown action '" + what + "'");
    QStringList positional;
    QString profile;
    int flashSeconds = kDefaultFlashSeconds;
    // Options may come anywhere after the action, and every other word is positional. --seconds is
    // accepted with lines too, but only a flash uses it.
    for (int i = 1; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (arg == "--profile" || arg == "--seconds") {
            if (i + 1 >= args.size())
                return wrongUsage(err, arg + " needs a value");
            const QString value = args[++i];
            bool ok = true;
            if (arg == "--profile")
                profile = value;
            else if (flashSeconds = value.toInt(&ok); !ok || flashSeconds < 1)
                return wrongUsage(err, "--seconds needs a whole number of seconds, not '" + value + "'");
        } else if (arg.startsWith("--")) {
            return wrongUsage(err, "unknown argument '" + arg + "'");
        } else {
            positional << arg;
        }
    }
    // fire takes exactly LINE and ACTION, and lines takes none, so for lines the first extra word
    // is named in the error.
    const int wanted = what == "fire" ? 2 : 0;
    if (positional.size() != wanted)
        return wrongUsage(err, what == "fire" ? QStringLiteral("fire needs a LINE and an ACTION")
                                              : "unexpected argument '" + positional.value(0) + "'");
    std::optional<LineAction> action;
    int line = 0;
    if (what == "fire") {
        bool ok = false;
        line = positional[0].toInt(&ok);
        // addressOf() gives no value for a number outside 1..MaxLine, so such a line is refused
        // here before any station is opened.
        if (!ok || !addressOf(line))
            return wrongUsage(err, QStringLiteral("LINE is a line number from 1 to %1, not '%2'").arg(MaxLine).arg(positional[0]));
        action = actionFromText(positional[1]);
        if (!action)
            return wrongUsage(err, "ACTION is clear, set, flash or pulse (or 0 to 3), not '" + positional[1] + "'");
    }

    QString why;
    profile = chooseCliProfile(profile, why);
    if (profile.isEmpty())
        return wrongUsage(err, why);
    ErrorStreamPrompter streamPrompter(err);
    PrompterScope scope(&streamPrompter);
    Station station;
    if (const QString problem = station.open(profile); !problem.isEmpty())
        return failed(err, problem);
    // An action is set only for fire; lines leaves it empty.
    return action ? fireLine(station, line, *action, flashSeconds, out, err) : listLines(station, out);
}

const CliRegistration registration{
    {QStringLiteral("hardware"), QStringLiteral("list the station's I/O lines, or fire one"), runHardware}};

}  // namespace
