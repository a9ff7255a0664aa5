/*
 * Starts the desktop manager program. Help and version switches are answered, and a missing
 * display is refused, before any Qt object exists, so these work on a machine with no display.
 * Qt's settings are then pointed at the chosen configuration root. The shared library gets the
 * program's name and command line, and a dialog-based prompter is installed. The main window is
 * built around the component dialogs and loaded, and the event loop runs until that window closes.
 * The prompter is uninstalled before it goes out of scope.
 */
#include "core/DiagnosticLog.h"
#include "app/TerminationSignals.h"
#include "core/ui/QtPrompter.h"
#include "app/ui/LogoMdiArea.h"
#include "app/ui/frmMain.h"
#include "core/ConfigRoot.h"
#include "components/GeneralLibrary.h"
#include "components/ui/QtComponentDialogs.h"
#include "setup/ui/frmSetupWizard.h"

#include <QApplication>
#include <QSettings>

#include <cstdio>
#include <cstring>

namespace {

// Printed only for --help or -h. main handles just those and --version itself; the other switches
// reach the library through setCommandLine.
const char* const kUsage =
    "Usage: havrel-manager [SWITCHES]\n"
    "\n"
    "The Havrel Manager: carts, imports, reports, cart players and the Directory.\n"
    "\n"
    "Switches (case does not matter):\n"
    "  /NOPREVCHECK          start even when Havrel is already running for you\n"
    "  /DEBUG[=level]        diagnostic log: MAX, NORMAL, MEDIUM, NONE or OFF\n"
    "  /Profile=name         use this settings profile without offering a choice\n"
    "  /SETUPWIZARD          show the setup wizard at this start\n"
    "  /PLAYERS=n            number of cart players for this run\n"
    "  /VELVETDEBUG, /VELVETDEBUGMEDIUM, /VELVETDEBUGFULL   audio engine debug mode\n"
    "  /NOLOGO               no logo on the main window's background\n"
    "\n"
    "  --help                show this text\n"
    "  --version             show the version\n"
    "\n"
    "HAVREL_CONFIG_ROOT, when set, is the folder of every setting, profile and default log.\n";

bool hasDisplay()
{
    // Any one of these variables counts as a display. Setting QT_QPA_PLATFORM alone, for example
    // to a platform that needs no screen, is enough to pass.
    return qEnvironmentVariableIsSet("DISPLAY") || qEnvironmentVariableIsSet("WAYLAND_DISPLAY")
        || qEnvironmentVariableIsSet("QT_QPA_PLATFORM");
}

// Qt's own dialogs remember their state in the user's settings; a chosen configuration
// root keeps those too, so nothing is written to the user's real configuration.
void keepQtSettingsUnderConfigRoot()
{
    // With no override, Qt keeps its default settings locations.
    if (!ConfigRoot::isOverridden())
        return;
    // Both formats and both scopes are redirected to the same "qt" folder under the root.
    // QSettings::setPath only affects QSettings objects made afterwards, so main calls this right
    // after QApplication is constructed.
    for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
        for (const QSettings::Scope scope : {QSettings::UserScope, QSettings::SystemScope})
            QSettings::setPath(format, scope, ConfigRoot::path() + "/qt");
}

}  // namespace

int main(int argc, char** argv)
{
    // These switches are scanned before QApplication is built. They need no display, and the first
    // of them found ends the program with exit code 0.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("havrel-manager %s\n", HAVREL_VERSION);
            return 0;
        }
    }
    if (!hasDisplay()) {
        std::fputs("The Havrel Manager is a desktop program and needs a display.\n"
                   "On a machine without one, start it under a virtual display: xvfb-run -a ./run\n",
                   stderr);
        return 1;
    }

    QApplication app(argc, argv);
    keepQtSettingsUnderConfigRoot();
    QApplication::setApplicationName(QStringLiteral("Havrel Manager"));
    QApplication::setApplicationVersion(QStringLiteral(HAVREL_VERSION));
    QApplication::setWindowIcon(LogoMdiArea::programIcon());
    QApplication::setOrganizationName(QStringLiteral("Brindle"));

    GeneralLibrary& library = GeneralLibrary::instance();
    library.setProgramName(QStringLiteral("havrel-manager"));
    // mid(1) drops the program's own path, so only the switches reach the library.
    library.setCommandLine(brGeneral::CommandLineFromArguments(app.arguments().mid(1)));

    QtPrompter prompter;
    setPrompter(&prompter);
    QtComponentDialogs dialogs;
    frmMain mainWindow(dialogs);
    dialogs.setParent(&mainWindow);
    // A new wizard is built each time the main window asks for one.
    mainWindow.setSetupWizard([](const QString& profile) { return frmSetupWizard().DisplaySetupWizard(profile); });
    // If loading fails, the program exits with 1 without entering the event loop.
    if (!mainWindow.Load())
        return 1;
    // From now on SIGTERM and SIGINT close the program through its closing steps; an
    // editor whose changes the user keeps can still refuse.
    TerminationSignals termination;
    // The application ends as a user's quit ends it, when the main window has closed.
    QObject::connect(&termination, &TerminationSignals::received, &mainWindow, &frmMain::closeForSignal);
    const int result = QApplication::exec();
    setPrompter(nullptr);
    return result;
}
