/*
 * Brings the program up in one fixed sequence: it records the installation path and checks the
 * screen and any unfinished settings. It then creates the Havrel library, chooses and loads a
 * profile, may run the setup wizard, and checks the settings. After that it opens the directory,
 * loads the audio settings, creates the Reredurid and the three playout objects, and opens the
 * queue of plays. InitialiseHavrel builds a private Initialiser whose run method calls these steps
 * in order; each step fills a member of the caller's HavrelComponents that later steps read, so
 * the order cannot be changed freely. A step that ends start-up logs through finish, which closes
 * the log indent InitialiseHavrel opened and returns false. Interactive runs may ask the user;
 * non-interactive runs stop or carry on without asking.
 */
#include "app/Havrel3_Common_FN.h"

#include "components/CartStore.h"
#include "components/PlayQueue.h"

#include "core/ConfigRoot.h"
#include "core/DiagnosticLog.h"
#include "core/ErrorReport.h"
#include "components/HavrelComponents.h"
#include "core/LocalisationFN.h"
#include "core/Prompter.h"
#include "components/AudioSettings.h"
#include "components/ComponentDialogs.h"
#include "components/DirectoryInterface.h"
#include "components/FileUtility.h"
#include "components/GeneralLibrary.h"
#include "components/HavrelLibrary.h"
#include "components/PlayoutInterface.h"
#include "components/PlayoutGeneral.h"
#include "components/PlayoutAudio.h"
#include "components/PlayoutLogging.h"
#include "core/Registry.h"
#include "components/RereduridInterface.h"
#include "components/SettingsProfile.h"

#include <exception>

using namespace brGeneral;

namespace Havrel3_Common_FN {

namespace {

// Heights below this many pixels stop start-up; from here up to kLowHeight only a recommendation
// is shown.
constexpr int kVeryLowHeight = 590;
constexpr int kLowHeight = 700;
// A profile's setup wizard level below this makes the wizard due; answering No to showing it again
// stores this value.
constexpr double kSetupWizardDone = 3.0;

// One run of InitialiseHavrel: its context, and the log and caption helpers every step uses.
class Initialiser {
public:
    // Holds references to the caller's components and context, so it must not outlive the
    // InitialiseHavrel call that makes it.
    Initialiser(HavrelComponents& c, const StartupContext& ctx, const QString& key, bool interactive)
        : m_c(c), m_ctx(ctx), m_key(key), m_interactive(interactive)
    {
    }

    bool run();

private:
    // The caption callback may be empty, so it is called only when set.
    void caption(const QString& text) const
    {
        if (m_ctx.caption)
            m_ctx.caption(text);
    }
    static void log(const QString& text) { WriteDebugLine(text); }
    // Writes with brOutdent, closing the indent InitialiseHavrel opened, and returns false so a
    // step can end with return finish(...); run negates it where start-up still counts as done.
    static bool finish(const QString& text)
    {
        WriteDebugLine(text, dbmNormal, brOutdent);
        return false;
    }

    void readStartupOptions();
    bool chooseAndLoadProfile();
    bool runSetupWizardWhenDue();
    bool openDirectory();
    bool loadAudioSettings();
    void overrideNumberPlayers();
    bool createReredurid();
    void createPlayout();
    void startPlayQueue();
    bool stationDatabaseUsable() const;
    bool saveProfile(const std::function<bool()>& save, const QString& lost) const;

    // The settings-check pattern shared by the Havrel library and the Reredurid.
    struct SettingsCheckSteps {
        // The outcome of the component's own check, taken before settingsCheck looks at any other
        // step.
        SettingsCheck result;
        QString displayingCaption;
        std::function<bool()> showDialog;
        // Called after the dialog; an empty result ends start-up with noLocationText.
        std::function<QString()> essentialLocation;
        QString noLocationText;
        std::function<bool()> saveProfile;
        QString lostWhenNotSaved;
    };
    bool settingsCheck(const SettingsCheckSteps& steps);

    HavrelComponents& m_c;
    const StartupContext& m_ctx;
    QString m_key;
    bool m_interactive;
    // The uppercased command line set by readStartupOptions; the setup wizard and /PLAYERS steps
    // read it, so readStartupOptions must run first.
    QString m_options;
};

// Components get the caller's dialogs, or one shared NoComponentDialogs when none was given; being
// static, it outlives every component that holds it.
ComponentDialogs& dialogsOf(const StartupContext& ctx)
{
    static NoComponentDialogs none;
    return ctx.dialogs ? *ctx.dialogs : none;
}

bool Initialiser::run()
{
    // Runs first: it sets the debug level that each component created later copies, and fills
    // m_options.
    readStartupOptions();
    // Written before the screen check, so the path is recorded even when start-up stops there.
    Registry::writeText(Hive::LocalMachine, m_key, QStringLiteral("InstallationPath"), m_ctx.programFolder);
    log("Written InstallationPath " + m_ctx.programFolder);
    LocalisationFN::Start();
    if (!CheckScreenResolution(m_ctx.screenHeight, m_key, m_interactive))
        return finish(QStringLiteral("Screen resolution too low so finished"));
    // A configuration root left part-made stops start-up in every mode; only interactive runs also
    // show the text.
    if (ConfigRoot::isUnfinished()) {
        const QString text = QStringLiteral("The settings in %1 are not complete: they were being made when that was "
                                            "cut off, or are being made now. Make them again, then start Havrel.")
                                 .arg(ConfigRoot::path());
        if (m_interactive)
            prompter().message(text, PromptButtons::Ok, PromptIcon::Stop);
        log(text);
        return finish(QStringLiteral("Unfinished settings so finished"));
    }

    caption(QStringLiteral("Creating Havrel Libraries"));
    log(QStringLiteral("Creating Havrel Libraries"));
    // The library must exist before the profile is chosen, because chooseAndLoadProfile asks it to
    // choose and load the profile.
    m_c.havrel = std::make_unique<HavrelLibrary>(dialogsOf(m_ctx));
    m_c.havrel->setDebugLevel(GeneralLibrary::instance().debugLevel());
    if (!chooseAndLoadProfile() || !runSetupWizardWhenDue())
        return false;

    caption(QStringLiteral("Checking Havrel Settings"));
    log(QStringLiteral("Havrel Library - CheckSettings"));
    HavrelLibrary& havrel = *m_c.havrel;
    if (!settingsCheck({havrel.checkSettings(), QStringLiteral("Displaying Havrel Settings"),
                        [&] { return havrel.showSettingsDialog(); }, [&] { return havrel.dataLocation(); },
                        QStringLiteral("No Data location so finished"), [&] { return havrel.saveProfile(); },
                        QStringLiteral("The settings just chosen, the data location among them, cannot be kept: make "
                                       "sure that the file can be written, then start Havrel again.")}))
        return false;

    // Audio settings must load before createPlayout, which hands them and the library to the
    // playout objects.
    if (!openDirectory() || !loadAudioSettings())
        return false;
    overrideNumberPlayers();
    if (!createReredurid())
        return false;
    createPlayout();
    startPlayQueue();
    // An unusable Station Database is reported and run still returns true (finish's false is
    // negated), but cut-off cart changes are then not settled.
    if (!stationDatabaseUsable())
        return !finish(QStringLiteral("Finished without the Station Database"));
    // A change of a cart's files that a killed run left half done is rolled forward or
    // back before anything reads the carts (only the locations' small journal folders are
    // read; the work files such runs left are removed by the next import, which reads the
    // whole folders).
    if (m_c.playoutAudio->playout().hasStationDatabase())
        CartStore(*m_c.reredurid, *m_c.playoutAudio).settleCutOffChanges();
    return !finish(QStringLiteral("Finished OK"));
}

void Initialiser::readStartupOptions()
{
    SetupDebugLevel();
    GeneralLibrary& library = GeneralLibrary::instance();
    // Uppercased with a space appended, so a switch such as /setupwizard typed in any case matches
    // the uppercase switches looked for later.
    m_options = library.setStartupOptions(library.commandLine().toUpper() + ' ');
    log("Read StartupOptions " + m_options);
}

bool Initialiser::chooseAndLoadProfile()
{
    // Read from the command line as given, not from the uppercased options, so a forced profile
    // name keeps its case.
    const QString forced = GetSwitchValue(GeneralLibrary::instance().commandLine(), QStringLiteral("/Profile"));
    log(forced.isEmpty() ? QStringLiteral("Getting Profile Name") : "Getting Profile Name (Forcing '" + forced + "')");
    const QString name = m_c.havrel->chooseProfile(forced);
    if (name.isEmpty())
        return finish(QStringLiteral("No Profile chosen so finished"));
    m_c.profileName = name;

    caption("Loading Profile '" + name + "'");
    log("Profile Chosen: '" + name + "'");
    log("Loading Profile '" + name + "' into Havrel Library");
    // A failed load ends only a non-interactive run; an interactive one goes on, and the settings
    // check then judges what was loaded.
    if (!m_c.havrel->loadProfile(name) && !m_interactive)
        return finish(QStringLiteral("Failed so finished"));
    return true;
}

bool Initialiser::runSetupWizardWhenDue()
{
    // When the wizard is not due, which is always so in a non-interactive run, nothing is asked.
    if (!SetupWizardDue(m_c.havrel->setupWizardLevel(), m_options, m_interactive))
        return true;
    // A missing wizard callback counts as not completed, so the user is still asked.
    const bool completed = m_ctx.displaySetupWizard && m_ctx.displaySetupWizard(m_c.profileName);
    if (completed)
        return true;
    const PromptAnswer answer = prompter().message(
        QStringLiteral("Do you want the Setup Wizard to be shown next time you start Havrel?"),
        PromptButtons::YesNoCancel, PromptIcon::Question);
    // Yes leaves the level as it is, so the wizard is due again at the next start. No stores
    // kSetupWizardDone and saves it; a failed save is only reported and start-up goes on.
    if (answer == PromptAnswer::Cancel)
        return finish(QStringLiteral("Setup Wizard cancelled so finished"));
    if (answer == PromptAnswer::No) {
        m_c.havrel->setSetupWizardLevel(kSetupWizardDone);
        saveProfile([this] { return m_c.havrel->saveProfile(); },
                    QStringLiteral("The Setup Wizard will be shown again at the next start."));
    }
    return true;
}

bool Initialiser::settingsCheck(const SettingsCheckSteps& s)
{
    // Good passes. Discovered means the component filled in settings itself, so they are saved
    // without asking. Bad falls through to the dialog, which only an interactive run can show.
    switch (s.result) {
    case SettingsCheck::Good:
        log(QStringLiteral("Settings OK"));
        return true;
    case SettingsCheck::Discovered:
        log(QStringLiteral("Discovered - Saving Profile"));
        if (!saveProfile(s.saveProfile, s.lostWhenNotSaved))
            return finish(QStringLiteral("Profile not saved so finished"));
        return true;
    case SettingsCheck::Bad:
        break;
    }
    if (!m_interactive)
        return finish(QStringLiteral("Failed so finished"));
    caption(s.displayingCaption);
    log(QStringLiteral("Failed - Displaying Settings"));
    if (!s.showDialog())
        return finish(QStringLiteral("Cancelled so finished"));
    // Checked after the dialog, since the user may have closed it without choosing the one
    // location the later steps cannot do without.
    if (s.essentialLocation().isEmpty())
        return finish(s.noLocationText);
    log(QStringLiteral("Saving Profile"));
    // The components that follow read the profile from its file: unsaved, they would fail
    // without saying why.
    if (!saveProfile(s.saveProfile, s.lostWhenNotSaved))
        return finish(QStringLiteral("Profile not saved so finished"));
    return true;
}

// A profile that cannot be written would lose what was just chosen without a word: the user
// is told what is lost.
bool Initialiser::saveProfile(const std::function<bool()>& save, const QString& lost) const
{
    // On failure both the log and ErrorText get it, naming the profile file and adding the
    // caller's text about what will not be kept.
    if (save())
        return true;
    log(QStringLiteral("Saving Profile failed"));
    ErrorText("saving the profile '" + m_c.profileName + "'",
              "The profile file " + SettingsProfile::fileOf(m_c.profileName) + " could not be written. " + lost,
              !m_interactive);
    return false;
}

bool Initialiser::openDirectory()
{
    caption(QStringLiteral("Creating Directory Interface"));
    log(QStringLiteral("Creating Brindle Directory Interface"));
    m_c.directory = std::make_unique<DirectoryInterface>(dialogsOf(m_ctx));
    m_c.directory->setDebugLevel(GeneralLibrary::instance().debugLevel());
    m_c.directory->setProfileName(m_c.profileName);
    m_c.directory->setProductName(kProductName);

    caption(QStringLiteral("Opening Brindle Directory"));
    log(QStringLiteral("Opening Default Directory"));
    // On failure the directory's own last error goes to the log before start-up ends.
    if (!m_c.directory->openDefaultDirectory(m_interactive)) {
        log("Directory: " + m_c.directory->lastError());
        return finish(QStringLiteral("Failed so finished"));
    }
    // A history that cannot start is only logged; the directory stays open and start-up goes on.
    if (!m_c.directory->startHistory(QStringLiteral("havrelv3")))
        log("Directory history: " + m_c.directory->lastError());
    // The library is given the directory only once it is open.
    m_c.havrel->setDirectory(m_c.directory.get());
    return true;
}

bool Initialiser::loadAudioSettings()
{
    caption(QStringLiteral("Creating Audio Settings Interface"));
    log(QStringLiteral("Creating Audio Settings Interface"));
    m_c.audioSettings = std::make_unique<AudioSettings>();
    m_c.audioSettings->setDebugLevel(GeneralLibrary::instance().debugLevel());

    caption(QStringLiteral("Loading Audio Settings Profile"));
    log("Loading Profile '" + m_c.profileName + "' into Audio Settings Interface");
    // As with the library's profile, a failed load stops only a non-interactive run.
    if (!m_c.audioSettings->loadProfile(m_c.profileName) && !m_interactive)
        return finish(QStringLiteral("Failed so finished"));
    return true;
}

void Initialiser::overrideNumberPlayers()
{
    // Example: a value of 4 with 2 players configured gives 4 for this run only; 0, a non-number
    // or the configured count itself leaves the settings unchanged.
    const QString value = GetSwitchValue(m_options, QStringLiteral("/PLAYERS"));
    bool whole = false;
    const int players = value.toInt(&whole);
    if (!whole || players < 1 || players == m_c.audioSettings->configuredNumberPlayers())
        return;
    log("Overriding NumberPlayers to " + QString::number(players));
    m_c.audioSettings->setNumberPlayersForRun(players);
}

bool Initialiser::createReredurid()
{
    caption(QStringLiteral("Creating Reredurid Interface"));
    log(QStringLiteral("Creating Reredurid Interface"));
    m_c.reredurid = std::make_unique<RereduridInterface>(dialogsOf(m_ctx));
    m_c.reredurid->setDebugLevel(GeneralLibrary::instance().debugLevel());

    caption(QStringLiteral("Loading Reredurid Profile"));
    log("Loading Profile '" + m_c.profileName + "' into Reredurid Interface");
    // The load's result is not checked here; checkSettings below judges what was loaded.
    m_c.reredurid->loadProfile(m_c.profileName);

    caption(QStringLiteral("Checking Reredurid Settings"));
    log(QStringLiteral("Reredurid Library - CheckSettings"));
    RereduridInterface& reredurid = *m_c.reredurid;
    // Audio location 1 is the one that must exist after the dialog; without it start-up ends.
    return settingsCheck({reredurid.checkSettings(), QStringLiteral("Displaying Reredurid Locations"),
                          [&] { return reredurid.showLocationsDialog(); }, [&] { return reredurid.audioLocation(1); },
                          QStringLiteral("No primary Audio location so finished"),
                          [&] { return reredurid.saveLocations(); },
                          QStringLiteral("The Reredurid locations just chosen cannot be kept: make sure that the file "
                                         "can be written, then start Havrel again.")});
}

void Initialiser::createPlayout()
{
    const int level = GeneralLibrary::instance().debugLevel();
    caption(QStringLiteral("Creating Playout Interfaces"));
    log(QStringLiteral("Creating Playout Interface"));
    // One playout object is shared by the general, audio and logging objects, so the later
    // hasStationDatabase checks made through any of them read the same object.
    auto playout = std::make_shared<PlayoutInterface>();

    caption(QStringLiteral("Creating Playout Interface (General)"));
    log(QStringLiteral("Creating Playout Interface (General)"));
    m_c.playoutGeneral = std::make_unique<PlayoutGeneral>(playout);
    m_c.playoutGeneral->setDebugLevel(level);
    m_c.playoutGeneral->setHavrelLibrary(m_c.havrel.get());

    caption(QStringLiteral("Creating Playout Interface (Audio)"));
    log(QStringLiteral("Creating Playout Interface (Audio)"));
    m_c.playoutAudio = std::make_unique<PlayoutAudio>(playout);
    m_c.playoutAudio->setDebugLevel(level);
    m_c.playoutAudio->setAudioSettings(m_c.audioSettings.get());
    // initialise runs after setAudioSettings, so it sees the settings loaded earlier.
    m_c.playoutAudio->initialise();

    caption(QStringLiteral("Creating Playout Interface (Logging)"));
    log(QStringLiteral("Creating Playout Interface (Logging)"));
    m_c.playoutLogging = std::make_unique<PlayoutLogging>(playout);
    m_c.playoutLogging->setDebugLevel(level);
}

// The plays this workstation hears go through its queue; plays a run left in it are sent
// now. Without a Station Database they wait in the queue.
void Initialiser::startPlayQueue()
{
    log(QStringLiteral("Opening the queue of plays"));
    auto queue = std::make_unique<PlayQueue>();
    // A queue that cannot open is reported and left out: m_c.playQueue is not set, and start-up
    // carries on.
    if (!queue->open()) {
        ErrorText(QStringLiteral("opening the queue of plays"), queue->lastError(), !m_interactive);
        return;
    }
    if (queue->waiting() > 0)
        log(QStringLiteral("%1 play(s) from an earlier run wait to be stored").arg(queue->waiting()));
    // Without a Station Database the queue stays open but is not started, so waiting plays stay in
    // it.
    if (m_c.playoutLogging->playout().hasStationDatabase())
        queue->start(PlayQueue::stationOf(m_c.playoutLogging->playout()));
    m_c.playQueue = std::move(queue);
}

// A Station Database file that is there but cannot be used is reported now, with what to
// do: without it there are no carts or play logs, and nothing later says why. (No file at
// all is a station not set up yet; a server's failure is in the log.)
bool Initialiser::stationDatabaseUsable() const
{
    const PlayoutInterface& playout = m_c.playoutGeneral->playout();
    // An open database, or one reached through a configured server, needs no check of the local
    // file.
    if (playout.hasStationDatabase() || !m_c.havrel->stationDatabaseServer().isEmpty())
        return true;
    const QString file = PlayoutInterface::stationDatabaseFile(m_c.havrel->dataLocation());
    // A file length of zero or less passes, as a station not set up yet.
    if (FileUtility::fileLength(file) <= 0)
        return true;
    ErrorText("opening the Station Database " + file,
              playout.lastError()
                  + QStringLiteral(". Carts and play logs cannot be used until it is mended: choose 'Compact/Repair any "
                                   "Database' (Tools, Database Tools) and pick this file, or run the setup wizard (start "
                                   "Havrel with /SETUPWIZARD) to make a new Station Database in another data location."),
              !m_interactive);
    return false;
}

}  // namespace

// Opens an indented log block for the whole run. Any std::exception from a step is reported
// through ErrorText, the block is closed and false is returned.
bool InitialiseHavrel(HavrelComponents& components, const StartupContext& context, const QString& programKey,
                      bool interactive)
{
    try {
        WriteDebugLine(QStringLiteral("Started InitialiseHavrel"), dbmNormal, brIndent);
        Initialiser initialiser(components, context, programKey, interactive);
        return initialiser.run();
    } catch (const std::exception& e) {
        ErrorText(QStringLiteral("initialising Havrel"), QString::fromLocal8Bit(e.what()), !interactive);
        WriteDebugLine(QStringLiteral("Failed so finished"), dbmNormal, brOutdent);
        return false;
    }
}

bool CheckScreenResolution(int screenHeightPixels, const QString& programKey, bool interactive)
{
    // Example: 580 pixels stops start-up, 650 gets the recommendation, and 768 passes silently.
    if (screenHeightPixels < kVeryLowHeight) {
        WriteDebugLine(QStringLiteral("VERY Low Screen resolution"));
        if (interactive)
            prompter().message("You must have your display set to at least 800x600 to use " + kProductName
                                   + "\n\nYou can change this in 'Display' in your Windows Control Panel\n\n"
                                     "Brindle strongly recommend you use a resolution of 1024x768 or higher",
                               PromptButtons::Ok, PromptIcon::Stop);
        return false;
    }
    // The recommendation is skipped once the user has answered No, which stores 1 under
    // ResolutionRecommendation for this user.
    if (screenHeightPixels >= kLowHeight
        || Registry::readNumber(Hive::CurrentUser, programKey, QStringLiteral("ResolutionRecommendation"), 0) != 0)
        return true;
    WriteDebugLine(QStringLiteral("Low Screen resolution"));
    // A low screen never stops start-up; when there is no user, nothing is asked.
    if (!interactive)
        return true;
    const PromptAnswer answer = prompter().message(
        "Brindle strongly recommend you use a resolution of 1024x768 or higher\n\n"
        "You can change this in 'Display' in your Windows Control Panel\n\n"
        "Do you want to see this message next time you start " + kProductName + "?",
        PromptButtons::YesNo, PromptIcon::Question);
    if (answer == PromptAnswer::No)
        Registry::writeNumber(Hive::CurrentUser, programKey, QStringLiteral("ResolutionRecommendation"), 1);
    return true;
}

bool SetupWizardDue(double setupWizardLevel, const QString& startupOptions, bool interactive)
{
    // Example: level 2.5 makes the wizard due; level 3.0 makes it due only when the options
    // contain /SETUPWIZARD; a non-interactive run never makes it due.
    return interactive && (setupWizardLevel < kSetupWizardDone || startupOptions.contains(QStringLiteral("/SETUPWIZARD")));
}

}  // namespace Havrel3_Common_FN
