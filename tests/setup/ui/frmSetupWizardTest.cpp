/*
 * Drives the frmSetupWizard dialog while DisplaySetupWizard runs modally. whenModalShown callbacks
 * click named buttons and fill named fields. One walk visits every page, including a refused Next
 * and a Back, and checks what Finish wrote. Another test cancels from each page and expects
 * nothing written. A WizardFrame subclass checks that pageChanging can cancel or redirect a move.
 */
#include "core/ui/WizardFrame.h"
#include "core/Registry.h"
#include "components/SettingsProfile.h"
#include "setup/ui/frmSetupWizard.h"
#include "support/TestEnvironment.h"
#include "support/ui/ModalDriver.h"

#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTest>

namespace {

const QString kProfile = QStringLiteral("Studio");

class frmSetupWizardTest : public HavrelTest {
protected:
    // Casts the modal widget back to the form to read its page index.
    static int pageOf(QWidget* d) { return static_cast<frmSetupWizard*>(d)->currentPage(); }
    static QString heading(QWidget* d) { return d->findChild<QLabel*>("lblHeading")->text(); }
};

TEST_F(frmSetupWizardTest, WalksThePagesAndAppliesOnTheSummary)
{
    // Prompts answer Ok, and the folder picker returns 'chosen data', so Browse sets the data
    // location.
    prompts.answer(PromptAnswer::Ok).answerFolder(path("chosen data"));
    whenModalShown([this](QWidget* d) {
        EXPECT_EQ(heading(d), "General Information");
        EXPECT_EQ(d->findChild<QLabel*>("lblQuestion")->text(), "What is the name of your Station?");
        EXPECT_FALSE(d->findChild<QPushButton*>("cmdBack")->isEnabled());
        // Refused because the station name is empty, so the wizard stays on page 0 and shows the
        // message.
        click(d, "cmdNext");  // no station name yet
        EXPECT_EQ(pageOf(d), 0);
        EXPECT_EQ(prompts.records().last().text, "You must enter the name of your Station");
        setText(d, "txtStationName", "Radio Brindle");
        setText(d, "txtComputerName", "Studio A");
        click(d, "cmdNext");
        EXPECT_EQ(heading(d), "Data Location");
        click(d, "cmdBrowseData");
        // Back returns to page 0. The two Next presses then pass Data Location again and reach
        // Role Selection, with the browsed folder kept.
        click(d, "cmdBack");
        EXPECT_EQ(pageOf(d), 0);
        click(d, "cmdNext");
        click(d, "cmdNext");
        EXPECT_EQ(heading(d), "Role Selection");
        // Multi station is chosen here, and the profile later records StationDatabaseChoice 2.
        click(d, "optMultiStation");
        click(d, "optOnAirExclusive");
        EXPECT_EQ(d->findChild<QLabel*>("lblRoleDescription")->text(),
                  "This is the only Studio that is live 'On-Air' - other studios are used for production/show prep.");
        click(d, "cmdNext");
        EXPECT_EQ(heading(d), "Summary");
        EXPECT_TRUE(d->findChild<QPlainTextEdit*>("txtSummary")->toPlainText().contains(
            "The main Havrel System files will be stored: \t" + path("chosen data")));
        // Nothing is written while the Summary is on screen.
        EXPECT_FALSE(QFileInfo::exists(SettingsProfile::fileOf(kProfile)));
        // Next on the Summary applies. The finished page then disables Back and Cancel.
        click(d, "cmdNext");
        EXPECT_EQ(heading(d), "Finished Setting up Havrel v3");
        EXPECT_FALSE(d->findChild<QPushButton*>("cmdBack")->isEnabled());
        EXPECT_FALSE(d->findChild<QPushButton*>("cmdCancel")->isEnabled());
        click(d, "cmdFinish");
    });
    frmSetupWizard wizard;
    EXPECT_TRUE(wizard.DisplaySetupWizard(kProfile));
    // Prompt 0 is the empty-name refusal and prompt 1 is the folder picker's title.
    EXPECT_EQ(prompts.records()[1].text, "Select the Data Location folder");

    QSettings profile(SettingsProfile::fileOf(kProfile), QSettings::IniFormat);
    EXPECT_EQ(profile.value("Havrel/StationDatabaseChoice").toInt(), 2);
    EXPECT_EQ(profile.value("Havrel/DataLocation").toString(), path("chosen data"));
    EXPECT_EQ(Registry::readText(Hive::LocalMachine, SetupWizard::registryKey(kProfile), "ComputerName"), "Studio A");
    EXPECT_TRUE(QFileInfo::exists(path("chosen data/Havrel3.mdb")));
}

// Cancel on each of the first four pages must return false, create no profile and no Brindle
// folder, and leave the hive exactly as seeded.
TEST_F(frmSetupWizardTest, CancellingOnAnyPageWritesNothing)
{
    Registry::writeText(Hive::LocalMachine, SetupWizard::registryKey(kProfile), "StationName", "Radio Brindle");
    Registry::writeText(Hive::LocalMachine, SetupWizard::registryKey(kProfile), "ComputerName", "Studio A");
    // Seeding role 3 makes the form start with optProduction checked, as the callback checks.
    Registry::writeNumber(Hive::LocalMachine, SetupWizard::registryKey(kProfile) + "\\SetupWizard", "Role", 3);
    const QByteArray registry = readFile(Registry::hiveFile(Hive::LocalMachine));
    for (int page = 0; page < 4; ++page) {
        SCOPED_TRACE(page);
        whenModalShown([page](QWidget* d) {
            EXPECT_TRUE(d->findChild<QRadioButton*>("optProduction")->isChecked());
            for (int i = 0; i < page; ++i)
                click(d, "cmdNext");
            EXPECT_EQ(pageOf(d), page);
            click(d, "cmdCancel");
        });
        frmSetupWizard wizard;
        EXPECT_FALSE(wizard.DisplaySetupWizard(kProfile));
        EXPECT_FALSE(QFileInfo::exists(SettingsProfile::fileOf(kProfile)));
        EXPECT_FALSE(QFileInfo::exists(home() + "/Brindle"));
        EXPECT_EQ(readFile(Registry::hiveFile(Hive::LocalMachine)), registry);
    }
}

// The frame lets its owner refuse or redirect a move.
class SkippingWizard : public WizardFrame {
public:
    // Three pages titled one, two and three. Each is parented to the frame, which owns it.
    SkippingWizard()
    {
        for (const char* name : {"one", "two", "three"})
            addPage(new QWidget(this), QString::fromLatin1(name), QStringLiteral("?"));
    }
    // While true, every move is cancelled.
    bool refuse = false;

protected:
    // Cancels every move while refuse is set, and turns Next from page 0 into a jump to page 2.
    void pageChanging(int from, int to, bool& cancel, int& redirect) override
    {
        cancel = refuse;
        if (from == 0 && to == 1)
            redirect = 2;
    }
};

// Next from 0 lands on 2, where Next is off and Finish on. A refused Back stays on 2. An allowed
// Back goes to 1, since only 0 to 1 is redirected.
TEST(WizardFrame, OwnerRefusesOrRedirectsAMove)
{
    SkippingWizard w;
    EXPECT_EQ(w.currentPage(), 0);
    EXPECT_TRUE(w.cmdNext->isEnabled());
    EXPECT_FALSE(w.cmdFinish->isEnabled());
    w.cmdNext->click();
    EXPECT_EQ(w.currentPage(), 2);
    EXPECT_EQ(w.lblHeading->text(), "three");
    EXPECT_FALSE(w.cmdNext->isEnabled());
    EXPECT_TRUE(w.cmdFinish->isEnabled());
    w.refuse = true;
    w.cmdBack->click();
    EXPECT_EQ(w.currentPage(), 2);
    w.refuse = false;
    w.cmdBack->click();
    EXPECT_EQ(w.currentPage(), 1);
    EXPECT_TRUE(w.cmdBack->isEnabled());
}

}  // namespace

namespace {

TEST_F(frmSetupWizardTest, StationNameBoxDropsKeysTheCharacterSetCannotHold)
{
    frmSetupWizard wizard;
    wizard.txtStationName->clear();
    QTest::keyClicks(wizard.txtStationName, "Radio #1! North-East_FM@home");
    // '#' and '!' are dropped, while letters, digits, spaces, '-', '_' and '@' are kept.
    EXPECT_EQ(wizard.txtStationName->text(), "Radio 1 North-East_FM@home");
}

}  // namespace
