/*
 * Parses the setup options into SetupAnswers, gives them to a SetupWizard for the chosen profile,
 * lets the wizard name any problem with them, then applies them. Exit code 2 means a usage problem
 * or a wizard refusal, 1 a failed apply and 0 success.
 */
#include "cli/CliCommand.h"
#include "components/SettingsProfile.h"
#include "setup/SetupWizard.h"

#include <QTextStream>

// `havrel setup`: the setup wizard's Finish without its windows, for setting up many
// workstations by script.
namespace {

const char* const kUsage =
    "Usage: havrel setup --station NAME --computer NAME --role 1-4 --data DIR --directory DIR\n"
    "                    --reredurid DIR [--reredurid DIR ...] [--multi-station] [--profile NAME]\n"
    "\n"
    "Sets this workstation up as the setup wizard's Finish does.\n"
    "\n"
    "  --station NAME     the name of the station\n"
    "  --computer NAME    the name that describes this computer's location\n"
    "  --role N           1 On-Air Studio always on air, 2 On-Air Studio not always on air,\n"
    "                     3 Production, 4 Administration\n"
    "  --data DIR         the folder of the main Havrel files (Station Database)\n"
    "  --directory DIR    the folder of the Brindle Directory\n"
    "  --reredurid DIR    a Reredurid location; repeat for several, the primary first\n"
    "  --multi-station    this computer broadcasts to several stations or is used for training\n"
    "  --profile NAME     the settings profile (default \"Default\")\n";

// Prints the reason and then the full usage, flushed, and returns 2.
int usageError(QTextStream& err, const QString& text)
{
    err << "havrel setup: " << text << "\n\n" << kUsage;
    err.flush();
    return 2;
}

int runSetup(const QStringList& args, QTextStream& out, QTextStream& err)
{
    QString profile = QStringLiteral("Default");
    SetupAnswers answers;
    // One station unless --multi-station is given.
    answers.singleStation = true;
    for (int i = 0; i < args.size(); ++i) {
        const QString& option = args.at(i);
        // Answered where it stands, so an unknown option or missing value before --help is
        // reported instead.
        if (option == "--help" || option == "-h") {
            out << kUsage;
            return 0;
        }
        if (option == "--multi-station") {
            answers.singleStation = false;
            continue;
        }
        // Only --reredurid accumulates, in the order given so the primary comes first; every other
        // option overwrites its earlier value.
        const QStringList withValue = {"--station", "--computer", "--role", "--data", "--directory", "--reredurid", "--profile"};
        if (!withValue.contains(option))
            return usageError(err, "unknown option '" + option + "'");
        if (i + 1 >= args.size())
            return usageError(err, option + " needs a value");
        const QString value = args.at(++i);
        if (option == "--station")
            answers.stationName = value;
        else if (option == "--computer")
            answers.computerName = value;
        else if (option == "--data")
            answers.dataLocation = value;
        else if (option == "--directory")
            answers.directoryLocation = value;
        else if (option == "--reredurid")
            answers.rereduridLocations << value;
        else if (option == "--profile")
            profile = value;
        else {  // --role
            bool ok = false;
            const int role = value.trimmed().toInt(&ok);
            // A role that is not a number from 1 to RoleCount is stored as 0 rather than refused
            // here.
            answers.role = ok && role >= 1 && role <= SetupWizard::RoleCount ? role : 0;
        }
    }
    // Checked before the wizard is built for the profile.
    if (!SettingsProfile::isValidName(profile))
        return usageError(err, "'" + profile + "' is not a usable profile name");

    SetupWizard wizard(profile);
    wizard.answers() = answers;
    // The wizard's own problem text is printed without the usage.
    if (const QString problem = wizard.problem(); !problem.isEmpty()) {
        err << problem << '\n';
        return 2;
    }
    QString message;
    if (!wizard.apply(true, &message)) {
        err << message << '\n';
        return 1;
    }
    // The '&' characters are removed from the role caption so it prints as plain text.
    out << "Profile '" << profile << "' set up as: " << QString(SetupWizard::roleCaption(answers.role)).remove('&') << '\n';
    return 0;
}

// Built during static initialisation, making the command known as "setup".
const CliRegistration registration{{QStringLiteral("setup"),
                                    QStringLiteral("set this workstation up from a role, as the setup wizard does"),
                                    runSetup}};

}  // namespace
