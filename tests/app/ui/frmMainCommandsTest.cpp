/*
 * Tests main-window menu commands and the window limits through the fixture's scripted prompts and
 * dialogs, which give queued answers in order and record what was shown. The commands covered are
 * removing the scheduled log behind two confirmations, the contact and total window caps, menus
 * that follow the user's rights, the View menu's web pages and live-read scripts, and the audio
 * settings notices. Also covered are the password change retry, the directory settings storage,
 * the Customise dialog and the /nologo switch.
 */
#include "app/MainWindowSettings.h"
#include "core/ScriptedPrompter.h"
#include "app/ui/LogoMdiArea.h"
#include "components/AudioSettings.h"
#include "components/DirectoryInterface.h"
#include "components/HavrelLibrary.h"
#include "components/PlayRecord.h"
#include "components/PlayoutInterface.h"
#include "components/PlayoutLogging.h"
#include "components/SettingsProfile.h"
#include "support/ui/MainWindowFixture.h"
#include "support/ui/ModalDriver.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTest>

namespace {

using frmMainCommandsTest = MainWindowTest;

const QString kFirstQuestion =
    "Are you sure you want to remove ALL items from the Scheduled Log in the 'Havrel3' Station Database?";

// Opens the station database in the data location, then adds count items one hour apart (3600
// seconds times i), with carts 1000 + i, each 180 seconds long.
void addScheduledItems(frmMain& w, int count)
{
    PlayoutInterface& playout = w.components().playoutLogging->playout();
    ASSERT_EQ(playout.openStationFile(PlayoutInterface::stationDatabaseFile(w.components().havrel->dataLocation()), true),
              0);
    QList<ScheduledItem> items;
    for (int i = 0; i < count; ++i)
        items << ScheduledItem{46000, 3600.0 * i, 1000 + i, 1, "Item " + QString::number(i), 180.0, {}};
    ASSERT_EQ(w.components().playoutLogging->addScheduledItems(items), 0);
}

TEST_F(frmMainCommandsTest, RemovingTheScheduledLogAsksTwiceAndEitherNoKeepsIt)
{
    frmMain& w = loggedOnWindow();
    addScheduledItems(w, 3);

    // With noAt 1, the No comes at the first question and one prompt is shown. With noAt 2, a Yes
    // comes first and the No at the second question. Either way all 3 items remain.
    for (const int noAt : {1, 2}) {
        SCOPED_TRACE(noAt);
        prompts.clear();
        if (noAt == 2)
            prompts.answer(PromptAnswer::Yes);
        prompts.answer(PromptAnswer::No);
        w.mnuLogRemoveAll->trigger();
        EXPECT_EQ(prompts.records().size(), noAt);
        EXPECT_EQ(w.components().playoutLogging->scheduledItemCount(), 3);
    }
    const ScriptedPrompter::Record second = prompts.records()[1];
    EXPECT_EQ(second.text, "Are you REALLY sure you want to remove ALL items from the Scheduled Log in the 'Havrel3' "
                           "Station Database?\n\nThis will leave out WITHOUT any scheduled items such as Music, "
                           "Adverts and Links!");
    // The second, stronger question defaults to No, so pressing Enter keeps the log.
    EXPECT_EQ(second.defaultButton, PromptAnswer::No);

    prompts.clear();
    // Answers are chained in the order the three prompts come: two confirmations and the closing
    // notice.
    prompts.answer(PromptAnswer::Yes).answer(PromptAnswer::Yes).answer(PromptAnswer::Ok);
    w.mnuLogRemoveAll->trigger();
    EXPECT_EQ(prompts.texts(), QStringList({kFirstQuestion, second.text,
                                            "All items have been removed from the Scheduled Log"}));
    EXPECT_EQ(w.components().playoutLogging->scheduledItemCount(), 0);
}

TEST_F(frmMainCommandsTest, TheEleventhContactAndAnyWindowPastFortyAreRefused)
{
    frmMain& w = loggedOnWindow();
    using Havrel3_Manager_FN::LimitedWindow;
    const auto plain = [] { return new QWidget; };

    // Ten contact windows open; the eleventh is refused with an exclamation prompt.
    for (int i = 0; i < 10; ++i)
        ASSERT_NE(w.openLimitedWindow(LimitedWindow::Contact, plain), nullptr) << i;
    prompts.answer(PromptAnswer::Ok);
    EXPECT_EQ(w.openLimitedWindow(LimitedWindow::Contact, plain), nullptr);
    ASSERT_EQ(prompts.records().size(), 1);
    EXPECT_EQ(prompts.records()[0].text, "You cannot have more than 10 Contact windows open simultaneously");
    EXPECT_EQ(prompts.records()[0].icon, PromptIcon::Exclamation);

    // Up to 41 loaded windows (the main window, the hidden audio browser, the contacts and
    // more) every window opens; with 41 none does.
    while (w.windows().loadedCount() < 41)
        ASSERT_NE(w.openChildWindow("Report", plain), nullptr) << w.windows().loadedCount();
    EXPECT_EQ(w.windows().loadedCount(), 41);
    prompts.clear();
    prompts.answer(PromptAnswer::Ok).answer(PromptAnswer::Ok);
    // At 41 windows, both a limited window and a plain child window are refused with the same
    // information prompt.
    EXPECT_EQ(w.openLimitedWindow(LimitedWindow::Website, plain), nullptr);
    EXPECT_EQ(w.openChildWindow("Report", plain), nullptr);
    EXPECT_EQ(prompts.texts(), QStringList({"You must close some windows first", "You must close some windows first"}));
    EXPECT_EQ(prompts.records()[0].icon, PromptIcon::Information);

    // Closing one makes room again.
    w.mdiArea->subWindowList().constLast()->close();
    // The closed window is deleted later, so the count drops to 40 only once the deferred
    // deletions run.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(w.windows().loadedCount(), 40);
    EXPECT_NE(w.openLimitedWindow(LimitedWindow::Website, plain), nullptr);
}

TEST_F(frmMainCommandsTest, MenusFollowTheLoggedOnUsersRights)
{
    frmMain& w = loggedOnWindow();
    for (QAction* item : {w.mnuSettings->menuAction(), w.mnuLog->menuAction(), w.mnuTools->menuAction(),
                          w.mnuView->menuAction(), w.mnuAudioSetup, w.mnuLogout})
        EXPECT_TRUE(item->isEnabled()) << item->objectName().toStdString();

    // This user has only the view-menu and change-password rights, which are the only rights the
    // later checks expect to remain enabled.
    DirectoryUser presenter{"presenter", "Pat Presenter", RightViewMenu | RightChangePassword};
    ASSERT_TRUE(w.components().directory->addUser(presenter, "microphone check")) << w.components().directory->lastError().toStdString();
    dialogs.answerLogon(Credentials{"presenter", "microphone check"});
    // Logon(false) takes the queued credentials and switches user without restarting the window.
    w.Logon(false);
    ASSERT_EQ(w.mnuLogin->text(), "(Logged in as Pat Presenter)");
    EXPECT_TRUE(w.mnuView->menuAction()->isEnabled());
    EXPECT_TRUE(w.mnuLogout->isEnabled());
    for (QAction* item : {w.mnuSettings->menuAction(), w.mnuLog->menuAction(), w.mnuTools->menuAction(),
                          w.mnuDatabaseTools->menuAction(), w.mnuDirectoryLog, w.mnuAudioSetup})
        EXPECT_FALSE(item->isEnabled()) << item->objectName().toStdString();

    // After logout even the View menu and Logout are disabled, and the main tabs are hidden.
    w.mnuLogout->trigger();
    EXPECT_EQ(w.mnuLogin->text(), "&Login");
    EXPECT_FALSE(w.picMainTabs->isVisible());
    EXPECT_FALSE(w.mnuView->menuAction()->isEnabled());
    EXPECT_FALSE(w.mnuLogout->isEnabled());
}

TEST_F(frmMainCommandsTest, TheViewMenuListsWebPagesAndLiveReadScripts)
{
    frmMain& w = loggedOnWindow();
    // Emitting aboutToShow directly rebuilds the menus; with no scripts there is one disabled
    // placeholder entry.
    w.mnuView->aboutToShow();
    QList<QAction*> scripts = w.mnuScripts->actions();
    ASSERT_EQ(scripts.size(), 1);
    EXPECT_EQ(scripts[0]->text(), "(No Live Read Scripts available)");
    EXPECT_FALSE(scripts[0]->isEnabled());

    const QString folder = QDir(w.components().havrel->dataLocation()).filePath("Scripts");
    writeFile(folder + "/Weather.txt", "Sunny");
    writeFile(folder + "/Bakery advert.rtf", "{\\rtf1 Fresh bread}");
    MainWindowSettings settings;
    settings.webPages = {{"Traffic", "https://traffic.example/"}, {"News desk", "https://news.example/"}};
    ASSERT_TRUE(settings.save(station.profile));
    // LoadSettings rereads the profile so the new web pages and the script files show up on the
    // next aboutToShow.
    w.LoadSettings();
    w.mnuView->aboutToShow();

    QStringList captions;
    // Web-page entries are the actions named mnuViewItem, and their tag property holds the
    // address.
    for (QAction* item : w.mnuView->actions())
        if (item->objectName() == "mnuViewItem")
            captions << item->text() + '=' + item->property("tag").toString();
    EXPECT_EQ(captions, QStringList({"Traffic=https://traffic.example/", "News desk=https://news.example/"}));
    scripts = w.mnuScripts->actions();
    ASSERT_EQ(scripts.size(), 2);
    EXPECT_EQ(scripts[0]->text(), "Bakery advert.rtf");
    // A script entry shows the file name but tags the full path, so opening it does not depend on
    // the current directory.
    EXPECT_EQ(scripts[1]->property("tag").toString(), folder + "/Weather.txt");
}

TEST_F(frmMainCommandsTest, AudioSettingsChangedTellWhenTheyTakeEffect)
{
    frmMain& w = loggedOnWindow();
    const int players = w.components().audioSettings->configuredNumberPlayers();
    // An unchanged choice raises no prompt; a changed player count is saved and announced as
    // taking effect at the next start.
    dialogs.answerAudioSettings(AudioSettingsChoice{players, 0});  // unchanged: nothing said
    w.mnuAudioSetup->trigger();
    EXPECT_TRUE(prompts.records().isEmpty());

    dialogs.answerAudioSettings(AudioSettingsChoice{players + 2, 1});
    prompts.answer(PromptAnswer::Ok);
    w.mnuAudioSetup->trigger();
    EXPECT_EQ(prompts.texts(), QStringList({"Any changes made to your Player Sound Cart Assignments will take effect "
                                            "the next time you start Havrel"}));
    AudioSettings reread;
    ASSERT_TRUE(reread.loadProfile(station.profile));
    EXPECT_EQ(reread.configuredNumberPlayers(), players + 2);

    // While a cart plays the user is warned first; No changes nothing.
    w.setPlayingPlayersCounter([] { return 1; });
    prompts.clear();
    prompts.answer(PromptAnswer::No);
    w.mnuAudioSetup->trigger();
    EXPECT_EQ(prompts.records()[0].text, "You should avoid changing any Audio Settings while a cart is playing\n\n"
                                         "Are you sure you want to continue?");
    prompts.answer(PromptAnswer::Ok);
    w.mnuAudiowallFileLocations->trigger();
    EXPECT_EQ(prompts.records()[1].text, "You cannot change the Reredurid File Locations while a cart is playing!");
}

TEST_F(frmMainCommandsTest, ChangingThePasswordAsksAgainAfterAWrongOldOne)
{
    frmMain& w = loggedOnWindow();
    // The first answer has a wrong old password, so the dialog shows the problem and is answered
    // again, this time with the right one.
    dialogs.answerPasswordChange(PasswordChange{"not it", "a brand new password"})
        .answerPasswordChange(PasswordChange{station.adminPassword, "a brand new password"});
    prompts.answer(PromptAnswer::Ok);
    w.mnuUsersChangePassword->trigger();
    EXPECT_EQ(dialogs.problems().constLast(), "The old password is not correct.");
    EXPECT_EQ(prompts.texts(), QStringList({"Your password has been changed"}));
    EXPECT_TRUE(w.components().directory->authenticate(station.adminLogin, "a brand new password").has_value());
}

TEST_F(frmMainCommandsTest, DirectorySettingsAreStoredForTheNextStartAndRefusedOnesAskedAgain)
{
    frmMain& w = loggedOnWindow();
    const QString folder = path("shared-directory");
    // The first choice carries a password in its connect string, which is refused and shown again
    // with a problem. The second choice is stored with an empty server.
    dialogs.answerDirectorySettings(DirectorySettingsChoice{folder, "DRIVER={PostgreSQL};PWD=secret", "Directory"})
        .answerDirectorySettings(DirectorySettingsChoice{folder, {}, "Directory"});
    const qsizetype before = dialogs.problems().size();
    w.mnuDirectorySettings->trigger();
    const QStringList problems = dialogs.problems().mid(before);
    ASSERT_EQ(problems.size(), 2);
    EXPECT_TRUE(problems[0].isEmpty());
    EXPECT_FALSE(problems[1].isEmpty());  // the password in the connect string is refused
    SettingsProfile profile;
    ASSERT_TRUE(profile.load(station.profile));
    EXPECT_EQ(profile.text("Directory", "Location"), folder);
    EXPECT_TRUE(profile.text("Directory", "Server").isEmpty());
}

TEST_F(frmMainCommandsTest, CustomiseStoresThePriorityAndTheScriptsFolder)
{
    frmMain& w = loggedOnWindow();
    const QString scripts = path("scripts");
    writeFile(scripts + "/Competition.txt", "Call now");
    // The modal driver picks the priority by its data value rather than its index, sets the folder
    // and presses OK.
    whenModalShown([&scripts](QWidget* dialog) {
        auto* priority = dialog->findChild<QComboBox*>("cmbPriority");
        priority->setCurrentIndex(priority->findData(MainWindowSettings::BelowNormalPriority));
        setText(dialog, "txtScriptsFolder", scripts);
        click(dialog, "cmdOK");
    });
    w.mnuCustomise->trigger();
    const MainWindowSettings stored = MainWindowSettings::load(station.profile);
    EXPECT_EQ(stored.scriptsFolder, scripts);
    EXPECT_EQ(stored.processPriority, MainWindowSettings::BelowNormalPriority);
    // The View menu reads the scripts from the new folder right away.
    w.mnuView->aboutToShow();
    ASSERT_EQ(w.mnuScripts->actions().size(), 1);
    EXPECT_EQ(w.mnuScripts->actions()[0]->text(), "Competition.txt");
}

TEST_F(frmMainCommandsTest, TheLogoIsPaintedUnlessNoLogoIsGiven)
{
    EXPECT_TRUE(loggedOnWindow().mdiArea->logoShown());
    // The first window is dropped so a second one starts with /nologo; queued logon answers must
    // all be used up.
    window.reset();
    dialogs.answerLogon(Credentials{station.adminLogin, station.adminPassword});
    frmMain& plain = makeWindow("/Profile=" + station.profile + " /nologo");
    ASSERT_TRUE(plain.Load());
    EXPECT_FALSE(plain.mdiArea->logoShown());
    EXPECT_TRUE(QTest::qWaitFor([&] { return dialogs.pending() == 0; }));
}

}  // namespace
