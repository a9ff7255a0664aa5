/*
 * Tests how the main window opens and feeds the import wizard through feature requests. Each test
 * builds a logged-on main window with given carts, and scripted dialogs and prompt answers stand
 * in for the user. wizardsOf finds open wizards among the MDI subwindows, so a test can count them
 * and reach their fields. The tests cover a single wizard per window and its proposed starting
 * cart, the CD action, refusal for a user without the right to add carts, and import levels set in
 * the audio settings that the wizard then offers.
 */
#include "components/AudioSettings.h"
#include "components/CartRecord.h"
#include "components/DirectoryInterface.h"
#include "components/ImportLevels.h"
#include "components/PlayoutGeneral.h"
#include "components/FeatureRequests.h"
#include "import/ImportWizardLogic.h"
#include "import/ui/frmImportAudio.h"
#include "support/ui/MainWindowFixture.h"

#include "app/ui/LogoMdiArea.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>
#include <QTest>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTreeWidget>

namespace {

using ImportWindowsTest = MainWindowTest;

// Keeps only subwindows whose widget is an frmImportAudio, so other MDI windows are ignored.
QList<frmImportAudio*> wizardsOf(frmMain& w)
{
    QList<frmImportAudio*> found;
    for (QMdiSubWindow* frame : w.mdiArea->subWindowList())
        if (auto* wizard = qobject_cast<frmImportAudio*>(frame->widget()))
            found << wizard;
    return found;
}

TEST_F(ImportWindowsTest, TheTreeOpensOneWizardAndTheBrowsersCartBecomesItsStart)
{
    // A cart whose audio file is there holds audio; the first empty cart is proposed.
    QDir().mkpath(path("station/audio"));
    const QString audio = writeFile(path("station/audio/1.wav"), QByteArray("RIFF"));
    CartRecord taken;
    taken.CartNumber = 1;
    taken.Description = "Taken";
    taken.Length = 10.0f;
    taken.FileName = audio;
    frmMain& w = loggedOnWindowWithCarts({taken});
    w.requests().request(FeatureRequest{Feature::ImportWizard, QStringLiteral("files")});
    ASSERT_EQ(wizardsOf(w).size(), 1);
    frmImportAudio* wizard = wizardsOf(w).first();
    EXPECT_EQ(wizard->currentPage(), ImportWizardLogic::ImportFiles);
    // Cart 1 holds audio, so the first empty cart, 2, is proposed as the start.
    EXPECT_EQ(wizard->txtInitialHDRef->text(), "2");

    FeatureRequest fromBrowser{Feature::ImportWizard, QStringLiteral("files")};
    fromBrowser.cart = 4321;
    // A second request carrying a cart reuses the open wizard and sets its start to that cart
    // instead of opening another.
    w.requests().request(fromBrowser);
    ASSERT_EQ(wizardsOf(w).size(), 1);
    EXPECT_EQ(wizard->txtInitialHDRef->text(), "4321");

    wizard->cmdCancel->click();
    QCoreApplication::processEvents();
    // The subwindow goes away only after events run, so the test polls for up to 5 s.
    EXPECT_TRUE(QTest::qWaitFor([&] { return wizardsOf(w).isEmpty(); }, 5000));
}

TEST_F(ImportWindowsTest, TheCdRequestSaysRippingIsNotAvailableAndOpensAtTheStart)
{
    frmMain& w = loggedOnWindowWithCarts({});
    prompts.answer(PromptAnswer::Ok);
    // The "cd" action warns and still opens the wizard, on its Welcome page.
    w.requests().request(FeatureRequest{Feature::ImportWizard, QStringLiteral("cd")});
    EXPECT_EQ(prompts.texts(), QStringList{"CD ripping is not available yet"});
    ASSERT_EQ(wizardsOf(w).size(), 1);
    EXPECT_EQ(wizardsOf(w).first()->currentPage(), ImportWizardLogic::Welcome);
}

TEST_F(ImportWindowsTest, AUserWithoutTheRightToAddCartsIsToldSoAndGetsNoWizard)
{
    frmMain& w = loggedOnWindowWithCarts({});
    // The presenter's rights cover the view menu and password changes only, not adding carts.
    DirectoryUser presenter{"presenter", "Pat Presenter", RightViewMenu | RightChangePassword};
    ASSERT_TRUE(w.components().directory->addUser(presenter, "microphone check"))
        << w.components().directory->lastError().toStdString();
    dialogs.answerLogon(Credentials{"presenter", "microphone check"});
    w.Logon(false);
    ASSERT_EQ(w.mnuLogin->text(), "(Logged in as Pat Presenter)");

    // Both an empty action and "files" are checked, and each must warn once and open no wizard.
    for (const char* action : {"", "files"}) {
        SCOPED_TRACE(action);
        prompts.clear();
        prompts.answer(PromptAnswer::Ok);
        w.requests().request(FeatureRequest{Feature::ImportWizard, QString::fromLatin1(action)});
        ASSERT_EQ(prompts.records().size(), 1);
        EXPECT_EQ(prompts.records()[0].text,
                  "You do not have the correct permissions to add carts to the Reredurid - you will need to contact "
                  "your System Administrator to have the correct permissions granted to you");
        EXPECT_EQ(prompts.records()[0].icon, PromptIcon::Exclamation);
        EXPECT_TRUE(wizardsOf(w).isEmpty());
    }
}

TEST_F(ImportWindowsTest, TheAudioSettingsSetTheStationsImportLevelsThatTheWizardOffers)
{
    frmMain& w = loggedOnWindowWithCarts({});
    const int players = w.components().audioSettings->configuredNumberPlayers();
    PlayoutGeneral& general = *w.components().playoutGeneral;

    // A level out of its range is refused with its reason, and nothing is stored.
    dialogs.answerAudioSettings(AudioSettingsChoice{players + 1, 0, ImportLevelsChoice{75, 3.0, -2}});
    // The loudness target of 3.0 is above 0 LUFS. The whole choice is refused, so neither the
    // levels nor the player count change.
    prompts.answer(PromptAnswer::Ok);
    w.mnuAudioSetup->trigger();
    EXPECT_EQ(prompts.texts(), QStringList{"The loudness target must be a number from -70 to 0 LUFS"});
    // Reading back shows the untouched defaults: 0, no loudness target and -1.
    EXPECT_EQ(ImportLevels::read(general), (ImportLevelsChoice{0, std::nullopt, -1}));
    EXPECT_EQ(w.components().audioSettings->configuredNumberPlayers(), players);

    // Only the station's levels changed: stored at once, nothing to say about the next start.
    prompts.clear();
    // Player count and the other setting stay as they were, so only the levels differ and no
    // restart message is due.
    dialogs.answerAudioSettings(AudioSettingsChoice{players, 0, ImportLevelsChoice{75, -16.0, -2}});
    w.mnuAudioSetup->trigger();
    EXPECT_TRUE(prompts.records().isEmpty()) << prompts.texts().join('|').toStdString();
    EXPECT_EQ(ImportLevels::read(general), (ImportLevelsChoice{75, -16.0, -2}));
    EXPECT_EQ(dialogs.calls().constLast(), "editAudioSettings: " + QString::number(players) + ",0");

    w.requests().request(FeatureRequest{Feature::ImportWizard, QStringLiteral("files")});
    ASSERT_EQ(wizardsOf(w).size(), 1);
    frmImportAudio* wizard = wizardsOf(w).first();
    // The wizard takes its normalise percent, loudness target and the -2 dBTP ceiling from the
    // levels just stored.
    EXPECT_TRUE(wizard->chkNormalise->isChecked());
    EXPECT_EQ(wizard->txtNormalise->text(), "75");
    EXPECT_TRUE(wizard->chkLoudness->isChecked());
    EXPECT_EQ(wizard->txtLoudness->text(), "-16");
    EXPECT_TRUE(wizard->chkLoudness->toolTip().endsWith("-2 dBTP"));
}

}  // namespace
