/*
 * Drives each modal dialog of QtComponentDialogs through the fixture's whenModalShown hook. The
 * callback is given before the call that opens the dialog, and it works the dialog's named child
 * widgets. The test then checks what the call returned or wrote back into the argument it was
 * passed by reference. Pressing OK with bad input is expected to keep the dialog visible and put a
 * message in lblProblem, so one callback can fix the input and press OK again. Answers to folder
 * prompts are queued on the scripted prompter before the dialog opens.
 */
#include "components/ui/QtComponentDialogs.h"
#include "support/TestEnvironment.h"
#include "support/ui/ModalDriver.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>

namespace {

class QtComponentDialogsTest : public HavrelTest {
protected:
    QtComponentDialogs dialogs;
};

// Every dialog checked with this helper must have a QLabel named lblProblem.
QString problemOf(QWidget* dialog) { return dialog->findChild<QLabel*>("lblProblem")->text(); }

TEST_F(QtComponentDialogsTest, ProfileChooserRefusesANameWithASlashAndAcceptsAGoodOne)
{
    whenModalShown([](QWidget* d) {
        auto* combo = d->findChild<QComboBox*>("comboProfile");
        ASSERT_NE(combo, nullptr);
        EXPECT_EQ(combo->count(), 2);
        EXPECT_EQ(combo->currentText(), "Studio");
        // A slash in the name makes OK refuse to close, so the same callback goes on to enter a
        // valid name.
        combo->setCurrentText("a/b");
        click(d, "cmdOK");
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(problemOf(d), "Enter a name for the profile (without slashes).");
        // The spaces around the name are expected to be trimmed, which is why chooseProfile
        // returns Night.
        combo->setCurrentText(" Night ");
        click(d, "cmdOK");
    });
    EXPECT_EQ(dialogs.chooseProfile({"Backup", "Studio"}, "Studio"), "Night");

    whenModalShown([](QWidget* d) { click(d, "cmdCancel"); });
    // Cancel gives an empty string, even when there are no profiles and the suggested name
    // differs.
    EXPECT_EQ(dialogs.chooseProfile({}, "Default"), "");
}

TEST_F(QtComponentDialogsTest, DataLocationComesFromTheFieldOrTheFolderDialog)
{
    // This queued answer is what the Browse button's folder prompt receives, and the first prompt
    // record confirms that a folder prompt was the one used.
    prompts.answerFolder(path("chosen"));
    whenModalShown([](QWidget* d) {
        click(d, "cmdBrowse");
        click(d, "cmdOK");
    });
    QString location = path("old");
    ASSERT_TRUE(dialogs.editDataLocation(location));
    EXPECT_EQ(location, path("chosen"));
    EXPECT_EQ(prompts.records().first().kind, ScriptedPrompter::Kind::Folder);

    whenModalShown([](QWidget* d) {
        // A field holding only spaces counts as empty. Cancel then makes editDataLocation return
        // false and leaves location as the previous call set it.
        setText(d, "txtDataLocation", "   ");
        click(d, "cmdOK");
        EXPECT_EQ(problemOf(d), "Enter the folder of the data location.");
        click(d, "cmdCancel");
    });
    EXPECT_FALSE(dialogs.editDataLocation(location));
    EXPECT_EQ(location, path("chosen"));
}

TEST_F(QtComponentDialogsTest, AudioLocationsNeedAtLeastOneFolder)
{
    // Removing the only folder leaves the list empty, and OK refuses that. Add then takes its
    // folder from this queued answer, so the result holds just the second path.
    prompts.answerFolder(path("second"));
    whenModalShown([](QWidget* d) {
        auto* list = d->findChild<QListWidget*>("lstLocations");
        ASSERT_NE(list, nullptr);
        list->setCurrentRow(0);
        click(d, "cmdRemove");
        click(d, "cmdOK");
        EXPECT_EQ(problemOf(d), "Add at least one folder for the audio.");
        click(d, "cmdAdd");
        click(d, "cmdOK");
    });
    QStringList folders{path("first")};
    ASSERT_TRUE(dialogs.editAudioLocations(folders));
    EXPECT_EQ(folders, QStringList{path("second")});
}

TEST_F(QtComponentDialogsTest, FirstAdministratorPasswordsMustMatchAndLogonCanBeCancelled)
{
    whenModalShown([](QWidget* d) {
        // The text passed to askFirstAdministrator is already in the problem label when the dialog
        // opens.
        EXPECT_EQ(problemOf(d), "Earlier problem");
        // The login name is trimmed in the result, while the password is kept exactly as typed.
        setText(d, "txtLoginName", " chief ");
        setText(d, "txtPassword", "one password");
        setText(d, "txtConfirmPassword", "another");
        click(d, "cmdOK");
        EXPECT_EQ(problemOf(d), "The passwords do not match.");
        setText(d, "txtConfirmPassword", "one password");
        click(d, "cmdOK");
    });
    const auto admin = dialogs.askFirstAdministrator("Earlier problem");
    ASSERT_TRUE(admin.has_value());
    EXPECT_EQ(admin->loginName, "chief");
    EXPECT_EQ(admin->password, "one password");

    whenModalShown([](QWidget* d) { click(d, "cmdCancel"); });
    // Cancelling the logon dialog gives an empty optional.
    EXPECT_FALSE(dialogs.askLogon("chief", {}).has_value());
}

TEST_F(QtComponentDialogsTest, AudioSettingsShowTheStationsImportLevelsAndRefuseABadOne)
{
    whenModalShown([](QWidget* d) {
        auto* group = d->findChild<QWidget*>("fraImportLevels");
        ASSERT_NE(group, nullptr);
        EXPECT_EQ(d->findChild<QLineEdit*>("txtNormaliseLevel")->text(), "89.5");
        // No loudness target is set in the settings, so the box starts unchecked and its field
        // disabled, yet the field still shows -23.
        EXPECT_FALSE(d->findChild<QCheckBox*>("chkLoudness")->isChecked());
        EXPECT_EQ(d->findChild<QLineEdit*>("txtLoudnessTarget")->text(), "-23");
        EXPECT_FALSE(d->findChild<QLineEdit*>("txtLoudnessTarget")->isEnabled());
        EXPECT_EQ(d->findChild<QLineEdit*>("txtTruePeakCeiling")->text(), "-1");

        click(d, "chkLoudness");
        EXPECT_TRUE(d->findChild<QLineEdit*>("txtLoudnessTarget")->isEnabled());
        // +6 lies above the 0 LUFS end of the allowed range, so OK keeps the dialog open with the
        // range message.
        setText(d, "txtLoudnessTarget", "+6");
        click(d, "cmdOK");
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(problemOf(d), "The loudness target must be a number from -70 to 0 LUFS");
        setText(d, "txtLoudnessTarget", "-16");
        setText(d, "txtTruePeakCeiling", "-1.5");
        click(d, "cmdOK");
    });
    // The third member holds the import levels. Its nullopt loudness target matches the unchecked
    // box, and after OK it holds -16 and a ceiling of -1.5.
    AudioSettingsChoice settings{4, 0, ImportLevelsChoice{89.5, std::nullopt, -1}};
    ASSERT_TRUE(dialogs.editAudioSettings(settings));
    EXPECT_EQ(settings, (AudioSettingsChoice{4, 0, ImportLevelsChoice{89.5, -16.0, -1.5}}));

    // Without a Station Database the dialog has no levels to show.
    whenModalShown([](QWidget* d) {
        EXPECT_EQ(d->findChild<QWidget*>("fraImportLevels"), nullptr);
        click(d, "cmdOK");
    });
    // With nullopt for the import levels, the whole levels group is left out of the dialog and OK
    // returns the settings unchanged.
    AudioSettingsChoice workstationOnly{2, 1, std::nullopt};
    ASSERT_TRUE(dialogs.editAudioSettings(workstationOnly));
    EXPECT_EQ(workstationOnly, (AudioSettingsChoice{2, 1, std::nullopt}));
}

// The player keys' table: the standard keys follow the number of players until a row is
// changed; a key that cannot be a player's keeps the dialog open.
TEST_F(QtComponentDialogsTest, AudioSettingsEditThePlayerKeysInATable)
{
    // Collects each row of the key table as key=player, taken from the first two columns.
    const auto rows = [](QWidget* d) {
        auto* table = d->findChild<QTableWidget*>("tblPlayerKeys");
        QStringList texts;
        for (int row = 0; row < table->rowCount(); ++row)
            texts << table->item(row, 0)->text() + '=' + table->item(row, 1)->text();
        return texts;
    };
    const auto setCell = [](QWidget* d, int row, int column, const QString& text) {
        d->findChild<QTableWidget*>("tblPlayerKeys")->item(row, column)->setText(text);
    };
    whenModalShown([&](QWidget* d) {
        EXPECT_EQ(rows(d), (QStringList{"F1=1", "F2=2"}));
        // The third column describes what the key does for its player.
        EXPECT_EQ(d->findChild<QTableWidget*>("tblPlayerKeys")->item(1, 2)->text(),
                  "Plays or stops Player 2; Shift+F2 loads the selected cart");
        // While the keys are standard, raising the number of players adds a row for the new
        // player's key.
        d->findChild<QSpinBox*>("txtNumberPlayers")->setValue(3);
        EXPECT_EQ(rows(d), (QStringList{"F1=1", "F2=2", "F3=3"}));
        click(d, "cmdOK");
    });
    // Only the first two members are given, so playerKeys starts at its default. After OK it must
    // still be standard, even though the player count rose to 3.
    AudioSettingsChoice standard{2, 0};
    ASSERT_TRUE(dialogs.editAudioSettings(standard));
    EXPECT_TRUE(standard.playerKeys.isStandard());

    whenModalShown([&](QWidget* d) {
        // Each case breaks the table in one way. The first uses a key no player can have. The
        // second repeats the F4 already in row 1, with the case ignored. The third gives the added
        // row player 0, outside 1 to 32.
        const struct {
            const char* firstKey;
            const char* addedPlayer;
            const char* problem;
        } edits[] = {
            {"Ctrl", "7", "Player key \"Ctrl\" is not a key a player can have: F1 to F24, a letter or a digit"},
            {"f4", "7", "F4 is given to more than one player"},
            {"p", "0", "F9 is given player 0; players are numbered from 1 to 32"},
        };
        // The added third row gets the key F9, while the loop varies the first row's key and this
        // row's player.
        click(d, "cmdAddPlayerKey");
        setCell(d, 2, 0, "F9");
        for (const auto& e : edits) {
            SCOPED_TRACE(e.firstKey);
            setCell(d, 0, 0, e.firstKey);
            setCell(d, 2, 1, e.addedPlayer);
            click(d, "cmdOK");
            EXPECT_TRUE(d->isVisible());
            EXPECT_EQ(problemOf(d), e.problem);
        }
        // Player 7 is restored and row 1 (F4) is removed, leaving only valid keys that differ from
        // one another.
        setCell(d, 2, 1, "7");
        d->findChild<QTableWidget*>("tblPlayerKeys")->setCurrentCell(1, 0);
        click(d, "cmdRemovePlayerKey");
        EXPECT_EQ(rows(d), (QStringList{"p=1", "F9=7"}));
        click(d, "cmdOK");
    });
    // With its own map, the table starts from F3 and F4 rather than the standard keys, even with
    // three players.
    AudioSettingsChoice own{3, 0, std::nullopt, {}, PlayerKeyMap({{Qt::Key_F3, 1}, {Qt::Key_F4, 2}})};
    ASSERT_TRUE(dialogs.editAudioSettings(own));
    EXPECT_EQ(own.playerKeys, PlayerKeyMap({{Qt::Key_P, 1}, {Qt::Key_F9, 7}}));

    // "Standard Keys" goes back to the standard map.
    whenModalShown([&](QWidget* d) {
        // Standard Keys rebuilds the map for the three players of own, replacing the edited rows.
        click(d, "cmdStandardPlayerKeys");
        EXPECT_EQ(rows(d), (QStringList{"F1=1", "F2=2", "F3=3"}));
        click(d, "cmdOK");
    });
    ASSERT_TRUE(dialogs.editAudioSettings(own));
    EXPECT_TRUE(own.playerKeys.isStandard());
}

}  // namespace
