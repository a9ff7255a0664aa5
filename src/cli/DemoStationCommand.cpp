/*
 * Implements the "demo-station" command, which builds a complete demo station in a new or empty
 * folder. It checks the arguments and their ranges, and refuses a non-empty folder. It then
 * creates the folder and makes it the configuration root through the environment variable.
 * DemoStation::make is run with a callback that prints its progress. On failure the folder is
 * removed, and on success the start command and administrator are printed.
 */
#include "cli/CliCommand.h"
#include "setup/DemoStation.h"

#include <QDir>
#include <QFileInfo>
#include <QTextStream>

namespace {

const char* const kUsage =
    "Usage: havrel demo-station DIR [--admin-password PASSWORD] [--carts N] [--days N]\n"
    "Makes a complete demo station with DIR as its configuration root; start it with\n"
    "HAVREL_CONFIG_ROOT=DIR havrel-manager. DIR must be new or empty.\n";

int run(const QStringList& args, QTextStream& out, QTextStream& err)
{
    DemoStationOptions options;
    QString root;
    // The first argument without "--" becomes DIR. A second such argument, an unknown option or an
    // option with no value after it falls to the else branch and prints the usage with exit code
    // 2.
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args.at(i);
        const bool hasValue = i + 1 < args.size();
        // Also serves as the "argument accepted" flag, and toInt clears it for a non-number such
        // as "--carts x".
        bool number = true;
        if (a == "--admin-password" && hasValue)
            options.adminPassword = args.at(++i);
        else if (a == "--carts" && hasValue)
            options.carts = args.at(++i).toInt(&number);
        else if (a == "--days" && hasValue)
            options.days = args.at(++i).toInt(&number);
        else if (!a.startsWith("--") && root.isEmpty())
            root = a;
        else
            number = false;
        if (!number) {
            err << kUsage;
            return 2;
        }
    }
    // Carts must be 0 to 90000 and days 0 to 3660. A given password needs at least 8 characters,
    // while an empty one is allowed.
    if (root.isEmpty() || options.carts < 0 || options.days < 0 || options.carts > 90000 || options.days > 3660
        || (!options.adminPassword.isEmpty() && options.adminPassword.size() < 8)) {
        err << kUsage << "The administrator's password needs at least 8 characters.\n";
        return 2;
    }
    // An absolute, cleaned path, so the printed start command works from any directory.
    root = QDir::cleanPath(QFileInfo(root).absoluteFilePath());
    QDir dir(root);
    // Hidden and system entries count too, so a folder holding only dotfiles is refused.
    if (dir.exists() && !dir.isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
        err << "havrel demo-station: " << root << " is not empty\n";
        return 1;
    }
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(root)) {
        err << "havrel demo-station: " << root << " cannot be created\n";
        return 1;
    }
    // Set for this process, so DemoStation::make writes the station's settings under DIR.
    qputenv("HAVREL_CONFIG_ROOT", root.toUtf8());
    // Each progress line is flushed at once, so progress shows while the station is being made.
    options.progress = [&out](const QString& text) { out << text << '\n' << Qt::flush; };
    const DemoStationResult result = DemoStation::make(options);
    if (!result.ok) {
        QDir(root).removeRecursively();  // nothing half-made is left to be mistaken for a station
        err << "havrel demo-station: " << result.error << '\n';
        return 1;
    }
    out << "The demo station is in " << root << "\n"
        << "Start it with: HAVREL_CONFIG_ROOT=" << root << " havrel-manager\n"
        << "Administrator: " << result.adminLogin << " (logged on by the computer account)\n";
    // Only a generated password is printed. One given with --admin-password is not echoed.
    if (result.passwordGenerated)
        out << "Administrator's password (shown only now): " << result.adminPassword << '\n';
    return 0;
}

const CliRegistration registration{{QStringLiteral("demo-station"),
                                    QStringLiteral("make a complete demo station in a new folder"), run}};

}  // namespace
