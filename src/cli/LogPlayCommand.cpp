/*
 * Implements the log-play command: it parses the options into a Request around a PlayRecord, opens
 * the station for the chosen profile and sets where the play was heard. It then queues the play in
 * a PlayQueue under a fresh id and waits, for at most --wait seconds, until it is stored. If the
 * Station Database refuses this play, that is reported ahead of a timeout. The exit code is 0 only
 * when the play is stored.
 */
#include "cli/CliCommand.h"
#include "cli/CliStation.h"

#include "components/CartRecord.h"
#include "components/DayNumber.h"
#include "components/PlayQueue.h"
#include "components/PlayoutLogging.h"
#include "core/ErrorReport.h"
#include "players/PlayerStation.h"

#include <QDateTime>
#include <QSysInfo>
#include <QTextStream>
#include <QUuid>

#include <cmath>

namespace {

const char* const kUsage =
    "Usage: havrel log-play --cart N [--at \"YYYY-MM-DD HH:MM:SS\"] [--duration SECONDS] [--computer N]\n"
    "                       [--player NAME] [--user NAME] [--reference TEXT] [--wait SECONDS] [--profile NAME]\n\n"
    "Logs a play of a cart as the cart players log theirs: written first to this workstation's\n"
    "queue of plays, then stored in the Station Database, tried again until it is stored (once,\n"
    "however often it is sent). Plays an earlier run left queued are sent first.\n"
    "  --at               when the play began (now when not given)\n"
    "  --duration         how long it played, in seconds (0 when not given)\n"
    "  --computer         where it was heard (this workstation's computer number when not given)\n"
    "  --wait             how long to wait for the Station Database (30 s when not given); a play\n"
    "                     still waiting then stays queued for the next run and the exit code is 1\n";

int wrongUsage(QTextStream& err, const QString& why)
{
    return cliWrongUsage(err, QStringLiteral("log-play"), why, QString::fromUtf8(kUsage));
}

int failed(QTextStream& err, const QString& why) { return cliFailed(err, QStringLiteral("log-play"), why); }

// Collects the parsed options; at takes the time the Request is built, and computerGiven separates
// an explicit "--computer 0" from no --computer at all.
struct Request {
    PlayRecord play;
    QDateTime at = QDateTime::currentDateTime();
    bool computerGiven = false;
    double waitSeconds = 30;
    QString profile;
};

// Returns an empty string when the options are usable, otherwise the reason. Every option takes a
// value, so any bare word is refused as unknown, and a repeated option keeps its last value.
QString parse(const QStringList& args, Request& r)
{
    const QStringList options{"--cart", "--at", "--duration", "--computer", "--player", "--user", "--reference",
                              "--wait", "--profile"};
    bool cartGiven = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString& option = args[i];
        if (!options.contains(option))
            return "unknown argument '" + option + "'";
        if (i + 1 >= args.size())
            return option + " needs a value";
        const QString value = args[++i];
        bool ok = true;
        if (option == "--cart") {
            r.play.CartNumber = CartStore::cartNumberFromText(value);
            // A cart number of 0 from cartNumberFromText is taken as text that names no cart.
            ok = r.play.CartNumber != 0;
            cartGiven = true;
        } else if (option == "--at") {
            // The value must match the format exactly, so a time given without seconds makes an
            // invalid date and is refused.
            r.at = QDateTime::fromString(value, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            ok = r.at.isValid();
        } else if (option == "--duration") {
            r.play.PlayedDuration = value.toDouble(&ok);
            // Non-finite and negative durations are refused; 0 is allowed.
            ok = ok && std::isfinite(r.play.PlayedDuration) && r.play.PlayedDuration >= 0;
        } else if (option == "--computer") {
            r.play.ComputerNumber = value.toInt(&ok);
            ok = ok && r.play.ComputerNumber >= 0;
            r.computerGiven = true;
        } else if (option == "--wait") {
            r.waitSeconds = value.toDouble(&ok);
            ok = ok && std::isfinite(r.waitSeconds) && r.waitSeconds >= 0;
        } else {
            (option == "--player" ? r.play.Player : option == "--user" ? r.play.User
                                                  : option == "--reference" ? r.play.PlayReference : r.profile) = value;
        }
        if (!ok)
            return option + " cannot be '" + value + "'";
    }
    if (!cartGiven)
        return QStringLiteral("name the cart with --cart");
    // The day and time are set after the loop so that --at counts wherever it appears. TimeOfDay
    // is in seconds since midnight, so 13:30:15 gives 48615.0; the current time can add a fraction
    // from its milliseconds.
    r.play.DayNumber = DayNumber::fromDate(r.at.date());
    r.play.TimeOfDay = r.at.time().msecsSinceStartOfDay() / 1000.0;
    return {};
}

int run(const QStringList& args, QTextStream& out, QTextStream& err)
{
    if (args.contains("--help") || args.contains("-h")) {
        out << kUsage;
        return 0;
    }
    Request r;
    if (const QString why = parse(args, r); !why.isEmpty())
        return wrongUsage(err, why);
    QString problem;
    const QString profile = chooseCliProfile(r.profile, problem);
    if (profile.isEmpty())
        return failed(err, problem);
    CliStation station;
    if (const QString why = station.open(profile); !why.isEmpty())
        return failed(err, why);
    // An explicit --computer wins; otherwise the number is looked up among the station's computers
    // by this host's name and the profile's location name.
    PlayoutLogging::setLocation(r.play, r.computerGiven ? r.play.ComputerNumber
                                                        : PlayerStation::computerNumberOf(station.general().computers(),
                                                                                          QSysInfo::machineHostName(),
                                                                                          PlayerStation::locationNameOf(profile)));

    PlayQueue queue;
    if (!queue.open())
        return failed(err, queue.lastError());
    queue.start(PlayQueue::stationOf(*station.playout()));
    // The fresh id tells this play apart from plays that earlier runs left queued, which is how
    // the refusal handler below finds it.
    r.play.PlayId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    if (queue.addPlay(r.play) != 0)
        return failed(err, brGeneral::currentError().description);
    QString refusal;
    // The lambda captures by reference and records a reason only for this run's play id.
    QObject::connect(&queue, &PlayQueue::playRefused, [&](const PlayRecord& play, const QString& reason) {
        if (play.PlayId == r.play.PlayId)
            refusal = reason;
    });
    // The wait is converted to milliseconds, so 2.5 seconds becomes 2500.
    const bool stored = queue.waitUntilStored(int(r.waitSeconds * 1000));
    queue.stop();
    // A refusal is checked first, so it is reported even when the wait also ran out.
    if (!refusal.isEmpty())
        return failed(err, "the Station Database refused the play of cart " + QString::number(r.play.CartNumber) + ": " +
                               refusal);
    if (!stored)
        return failed(err, QStringLiteral("%1 play(s) could not be stored yet; they stay queued for the next run")
                               .arg(queue.waiting()));
    out << "The play of cart " << r.play.CartNumber << " is logged\n";
    return 0;
}

const CliRegistration registration{
    {QStringLiteral("log-play"), QStringLiteral("log a play of a cart, stored once in the Station Database"), run}};

}  // namespace
