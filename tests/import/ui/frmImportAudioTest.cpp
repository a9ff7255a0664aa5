/*
 * Drives the audio import wizard page by page, as a user would, and checks the page it lands on,
 * the prompts it raises and the carts it writes to the store. The fixture builds each wizard over
 * its own store and general settings, with linking allowed. Prompt answers, including file and
 * folder dialog results, are queued before the clicks that use them and read back afterwards as
 * records of text, icon and buttons. So each test queues exactly as many answers as its clicks
 * will use. DisplayWizard(0) opens on the welcome page, and DisplayWizard(2), given a
 * bar-separated file list or none, opens on the files page.
 */
#include "../ImportFixture.h"
#include "core/Registry.h"
#include "import/ImportWizardLogic.h"
#include "import/ui/frmImportAudio.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>

namespace {

using Page = ImportWizardLogic::Page;

// Every test starts with linking allowed in the station's general settings, so the link choices on
// the files and audio format pages can be tried.
class frmImportAudioTest : public ImportStationTest {
protected:
    void SetUp() override
    {
        ImportStationTest::SetUp();
        // The test stops here unless the setter returns 0, before any wizard is built.
        ASSERT_EQ(general->setLinkAllowed(true), 0);
    }

    std::unique_ptr<frmImportAudio> makeWizard()
    {
        // The context holds non-owning pointers to the fixture's store and general settings, so
        // each wizard must be destroyed before the fixture tears down; the unique_ptr held at test
        // scope ensures that.
        frmImportAudio::Context context;
        context.store = store.get();
        context.general = general.get();
        auto wizard = std::make_unique<frmImportAudio>(context);
        wizard->show();
        return wizard;
    }

    // Presses Next and answers the one message the move shows; the page it stands on after.
    int nextRefused(frmImportAudio& w, const QString& expected, PromptIcon icon = PromptIcon::Exclamation)
    {
        // Clearing first makes texts() hold only what this one click raised, so the single-item
        // comparison fails when no message appears and also when more than one does; one Ok is
        // queued because a refusal shows one message.
        prompts.clear();
        prompts.answer(PromptAnswer::Ok);
        w.cmdNext->click();
        EXPECT_EQ(prompts.texts(), QStringList{expected});
        // The guard lets a missing prompt fail only the text expectation above rather than index
        // an empty list.
        if (!prompts.records().isEmpty())
            EXPECT_EQ(prompts.records()[0].icon, icon);
        // Callers compare this with the page they were on, so a refusal is shown both by its
        // message and by the wizard staying put.
        return w.currentPage();
    }
};

TEST_F(frmImportAudioTest, OpensWithItsInitialChoicesAndTheStationsNormaliseLevel)
{
    // With cart 1 taken, the first cart number the wizard offers is expected to be 2.
    fillCart(1);
    // A normalise level of 0 is expected to leave normalising unticked while the level box still
    // shows 63.
    ASSERT_EQ(general->setNormaliseLevel(0), 0);
    auto w = makeWizard();
    w->DisplayWizard(0);
    EXPECT_EQ(w->windowTitle(), "Import Audio");
    EXPECT_EQ(w->currentPage(), Page::Welcome);
    EXPECT_EQ(w->lblHeading->text(), "Import Audio Wizard");
    EXPECT_EQ(w->comboFilesTitleProcessing->currentText(), "Use embedded information");
    EXPECT_TRUE(w->optAssignHDRefs->isChecked());
    EXPECT_EQ(w->txtInitialHDRef->text(), "2");
    EXPECT_TRUE(w->optAudioFormatDefault->isChecked());
    EXPECT_FALSE(w->chkNormalise->isChecked());
    EXPECT_EQ(w->txtNormalise->text(), "63");
    EXPECT_FALSE(w->comboFileNameSeparator1->isEnabled());
    // The default title processing leaves the first separator disabled; the entry at index 2 is
    // expected to enable it.
    w->comboFilesTitleProcessing->setCurrentIndex(2);
    EXPECT_TRUE(w->comboFileNameSeparator1->isEnabled());
}

TEST_F(frmImportAudioTest, EachPageRefusesWhatItMust)
{
    const QString song = wav("Song.wav");
    // An MP3 beside the WAV lets the test show that linking refuses a non-WAV file only while that
    // file is ticked.
    const QString mp3 = encoded("Other.mp3", AudioFormatNCT::TypeMp3);
    auto w = makeWizard();
    w->DisplayWizard(0);
    w->cmdNext->click();
    ASSERT_EQ(w->currentPage(), Page::Choose);
    EXPECT_EQ(w->lblHeading->text(), "Source Audio Location");

    // Copying from optCopyAudiowall and ripping a CD are each refused with their own message, and
    // both keep the wizard on the Choose page.
    w->optCopyAudiowall->setChecked(true);
    EXPECT_EQ(nextRefused(*w, "You must select where to import the audio from"), Page::Choose);
    w->optRipCD->setChecked(true);
    EXPECT_EQ(nextRefused(*w, "CD ripping is not available yet"), Page::Choose);
    w->optImportFiles->setChecked(true);
    w->cmdNext->click();
    ASSERT_EQ(w->currentPage(), Page::ImportFiles);

    EXPECT_EQ(nextRefused(*w, "You must select at least one file to be imported"), Page::ImportFiles);
    // The queued file answer stands in for the dialog that cmdFilesAddFiles opens, so the click
    // adds both files.
    prompts.answerFiles({song, mp3});
    w->cmdFilesAddFiles->click();
    ASSERT_EQ(w->lvwFiles->topLevelItemCount(), 2);
    w->chkFilesCreateLink->setChecked(true);
    EXPECT_EQ(nextRefused(*w, "You can only 'Link' carts to WAV Files, not other audio formats"), Page::ImportFiles);
    // An unticked mp3 does not matter.
    w->lvwFiles->topLevelItem(1)->setCheckState(0, Qt::Unchecked);
    // With only the WAV ticked, the link check passes and the wizard moves on.
    w->cmdNext->click();
    ASSERT_EQ(w->currentPage(), Page::HDRefs);

    // An empty first cart number is refused. Choosing optReadHDRefs instead lets Next pass with
    // the box still empty.
    w->txtInitialHDRef->clear();
    EXPECT_EQ(nextRefused(*w, "You must enter the first Cart Number to import into"), Page::HDRefs);
    w->optReadHDRefs->setChecked(true);
    w->cmdNext->click();
    ASSERT_EQ(w->currentPage(), Page::AudioFormat);
    // Linking: only the leave option.
    EXPECT_TRUE(w->optAudioFormatLeave->isChecked());
    // Because linking was ticked, the format page forces Leave and disables Default. setChecked
    // still ticks the disabled radio, which is how the test reaches the conversion refusal.
    EXPECT_FALSE(w->optAudioFormatDefault->isEnabled());
    w->optAudioFormatDefault->setChecked(true);
    EXPECT_EQ(nextRefused(*w, "You cannot convert the Audio if you are linking to the original file"), Page::AudioFormat);

    w->cmdBack->click();
    EXPECT_EQ(w->currentPage(), Page::HDRefs);
    w->cmdBack->click();
    EXPECT_EQ(w->currentPage(), Page::ImportFiles);
    // Back is never refused and steps one page at a time. No pending answers shows that each
    // queued Ok was used by exactly one refusal.
    EXPECT_EQ(prompts.pendingAnswers(), 0);
}

TEST_F(frmImportAudioTest, PageFiveTakesTheStationsLoudnessLevelsAndRefusesABadTarget)
{
    // A target the ceiling does not let the loud tone reach: the ceiling decides its gain.
    ASSERT_EQ(general->setLoudnessTarget(-2.0), 0);
    ASSERT_EQ(general->setTruePeakCeiling(-4), 0);
    // A loud generated tone gives the loudness target something the true-peak ceiling has to cap.
    const QString loud = generated::writeTone(path("in/loud.wav"), 22050, 1, 3.0, 0.9);
    auto w = makeWizard();
    // The tone is passed in directly, so the wizard opens on the files page with it listed.
    // Setting the first cart to 1000 then gets the wizard through the cart number page to the
    // audio format page.
    w->DisplayWizard(2, loud);
    w->cmdNext->click();
    w->txtInitialHDRef->setText("1000");
    w->cmdNext->click();
    ASSERT_EQ(w->currentPage(), Page::AudioFormat);
    // The loudness tick and its -2 come from the station setting, and the tooltip is expected to
    // quote the -4 true-peak ceiling.
    EXPECT_TRUE(w->chkLoudness->isChecked());
    EXPECT_EQ(w->txtLoudness->text(), "-2");
    EXPECT_TRUE(w->chkLoudness->toolTip().endsWith("kept at or below -4 dBTP")) << w->chkLoudness->toolTip().toStdString();

    // Text, a value above 0 and an empty box are each refused with the range message, and the
    // wizard stays on the format page.
    for (const char* bad : {"loud", "3", ""}) {
        SCOPED_TRACE(bad);
        w->txtLoudness->setText(bad);
        EXPECT_EQ(nextRefused(*w, "The loudness target must be a number from -70 to 0 LUFS"), Page::AudioFormat);
    }
    w->txtLoudness->setText("-2");
    w->cmdNext->click();
    ASSERT_EQ(w->currentPage(), Page::Summary);
    // On the summary page, Next asks for confirmation, answered Yes here, and runs the import. If
    // the finish page is not reached, the results text is printed.
    prompts.answer(PromptAnswer::Yes);
    w->cmdNext->click();
    ASSERT_EQ(w->currentPage(), Page::Finish) << w->txtResults->toPlainText().toStdString();
    // ffmpegLoudness gives the integrated loudness and true peak of the imported file. The peak
    // should sit at the -4 ceiling within 0.3 dB, while the loudness stays under -3, short of the
    // -2 target, because the ceiling limits the gain.
    const auto [integrated, truePeak] = ffmpegLoudness(store->lookUp(1000)->FileName);
    EXPECT_NEAR(truePeak, -4.0, 0.3);
    EXPECT_LT(integrated, -3.0);  // well short of the target
}

TEST_F(frmImportAudioTest, ATransportFileInTheListIsNotedOnceWhenConverting)
{
    // A .zip of two bytes is listed as a transport file, and column 5 is expected to show "..."
    // for it.
    const QString pack = writeFile(path("in/pack.zip"), "PK");
    auto w = makeWizard();
    w->DisplayWizard(2, wav("a.wav") + "|" + pack);
    ASSERT_EQ(w->currentPage(), Page::ImportFiles);
    EXPECT_EQ(w->lvwFiles->topLevelItem(1)->text(5), "...");
    w->cmdNext->click();
    ASSERT_EQ(w->currentPage(), Page::HDRefs);
    w->cmdNext->click();
    ASSERT_EQ(w->currentPage(), Page::AudioFormat);
    // With the default format option still chosen, Next is expected to raise one information
    // message about the transport file and then reach the summary. One queued Ok and one record
    // show the note is not repeated.
    prompts.answer(PromptAnswer::Ok);
    w->cmdNext->click();
    EXPECT_EQ(w->currentPage(), Page::Summary);
    ASSERT_EQ(prompts.records().size(), 1);
    EXPECT_EQ(prompts.records()[0].text,
              "Audio imported from Transport Files cannot be converted and will be left in it's original format");
    EXPECT_EQ(prompts.records()[0].icon, PromptIcon::Information);
}

TEST_F(frmImportAudioTest, AFolderWithCompanionCsvFilesIsImportedToTheFinishPage)
{
    // The first file's name holds a " - " separator. The second has a companion CSV with the same
    // base name, whose row gives title, artist line, composer and an intro time.
    wav("Anna Holt - Blue River.wav", 1.0);
    wav("Night.wav", 2.0);
    writeFile(path("in/Night.CSV"), "Title,Interpret,Composer,Intro\nNight Line,Ben Brook,Carla,0'01.5\n");
    // Cart 1001 is taken beforehand, so numbering from 1000 skips it: the second file lands on
    // 1002, and 1001 keeps its description.
    fillCart(1001);
    auto w = makeWizard();
    w->DisplayWizard(2);
    // The folder answer is queued for the folder dialog. The test then waits up to 20 s for
    // isReadingFolder to clear and processes events before counting the list.
    prompts.answerFolder(path("in"));
    w->cmdFilesAddFolder->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w->isReadingFolder(); }, 20000));
    QCoreApplication::processEvents();
    ASSERT_EQ(w->lvwFiles->topLevelItemCount(), 2);
    // Index 3 with " - " is expected to title the first file by the part after the separator.
    // Index 1 is expected to title the second file from its CSV.
    w->comboFilesTitleProcessing->setCurrentIndex(3);
    w->comboFileNameSeparator1->setCurrentText(" - ");
    EXPECT_EQ(w->lvwFiles->topLevelItem(0)->text(2), "Blue River");
    w->comboFilesTitleProcessing->setCurrentIndex(1);
    EXPECT_EQ(w->lvwFiles->topLevelItem(1)->text(2), "Night Line");

    w->cmdNext->click();
    w->txtInitialHDRef->setText("1000");
    w->cmdNext->click();
    w->optAudioFormatLeave->setChecked(true);
    w->chkNormalise->setChecked(false);
    w->cmdNext->click();
    ASSERT_EQ(w->currentPage(), Page::Summary);
    // The summary shows cart numbers in column 1 and the artist line in column 3; 1001 is passed
    // over because it is occupied.
    ASSERT_EQ(w->lvwSummary->topLevelItemCount(), 2);
    EXPECT_EQ(w->lvwSummary->topLevelItem(0)->text(1), "1000");
    EXPECT_EQ(w->lvwSummary->topLevelItem(1)->text(1), "1002");
    EXPECT_EQ(w->lvwSummary->topLevelItem(1)->text(3), "Ben Brook");

    // Answering No to the confirmation keeps the wizard on the summary without importing; the Yes
    // that follows runs the import.
    prompts.answer(PromptAnswer::No);
    w->cmdNext->click();
    EXPECT_EQ(w->currentPage(), Page::Summary);
    prompts.answer(PromptAnswer::Yes);
    w->cmdNext->click();
    ASSERT_EQ(w->currentPage(), Page::Finish) << w->txtResults->toPlainText().toStdString();
    EXPECT_EQ(prompts.records().last().text, "Are you sure you want to import this audio");
    EXPECT_EQ(prompts.records().last().buttons, PromptButtons::YesNo);
    EXPECT_EQ(w->lblHeading->text(), "Finished Importing");
    EXPECT_TRUE(w->lblFinish->text().startsWith(
        "Your files have now been imported into Havrel using the cart numbers given earlier.\n\n"));
    const CartRecord night = *store->lookUp(1002);
    EXPECT_EQ(night.Description, "Night Line");
    EXPECT_EQ(night.descriptionLine(2), "Ben Brook");
    EXPECT_EQ(night.descriptionLine(3), "Carla");
    EXPECT_FLOAT_EQ(night.IntroEnd, 1.5f);
    // With processing left at index 1, the first file has no CSV and is stored under its whole
    // base name.
    EXPECT_EQ(store->lookUp(1000)->Description, "Anna Holt - Blue River");
    EXPECT_EQ(store->lookUp(1001)->Description, "Already here");
    EXPECT_EQ(w->lvwFiles->topLevelItem(0)->checkState(0), Qt::Unchecked);
}

// With the station normalising (page 5's default), linking a WAV file takes every conversion
// and normalising control away, so the cart is linked to the user's own file.
TEST_F(frmImportAudioTest, LinkingOnTheDefaultPathNormalisesNothingAndLinksTheFileItself)
{
    // Station normalising at 80 and a -23 target would both change the audio. The test shows that
    // linking disables and unticks them.
    ASSERT_EQ(general->setNormaliseLevel(80), 0);
    ASSERT_EQ(general->setLoudnessTarget(-23.0), 0);
    const QString song = wav("Song.wav");
    auto w = makeWizard();
    w->DisplayWizard(2, song);
    w->chkFilesCreateLink->setChecked(true);
    w->cmdNext->click();
    w->txtInitialHDRef->setText("1000");
    w->cmdNext->click();
    ASSERT_EQ(w->currentPage(), Page::AudioFormat);
    EXPECT_TRUE(w->optAudioFormatLeave->isChecked());
    // Each conversion and level control must be disabled; SCOPED_TRACE names any failing one by
    // its objectName.
    for (QWidget* control : std::initializer_list<QWidget*>{w->optAudioFormatDefault, w->optAudioFormatConvert,
                                                            w->chkNormalise, w->txtNormalise, w->cmdNormaliseDefault,
                                                            w->chkLoudness, w->txtLoudness}) {
        SCOPED_TRACE(control->objectName().toStdString());
        EXPECT_FALSE(control->isEnabled());
    }
    EXPECT_FALSE(w->chkNormalise->isChecked());
    EXPECT_FALSE(w->chkLoudness->isChecked());
    // Ticked behind the page's back, normalising is still refused.
    w->chkNormalise->setChecked(true);
    EXPECT_EQ(nextRefused(*w, "You cannot convert the Audio if you are linking to the original file"), Page::AudioFormat);
    w->chkNormalise->setChecked(false);

    w->cmdNext->click();
    ASSERT_EQ(w->currentPage(), Page::Summary);
    prompts.answer(PromptAnswer::Yes);
    w->cmdNext->click();
    ASSERT_EQ(w->currentPage(), Page::Finish) << w->txtResults->toPlainText().toStdString();
    // The cart's LinkedFile is expected to be the source path itself.
    EXPECT_EQ(store->lookUp(1000)->LinkedFile, song);
}

TEST_F(frmImportAudioTest, ARunWithACartInUseStaysOnItsPageWithTheResults)
{
    auto w = makeWizard();
    // With optReadHDRefs chosen below, the two files are expected to go to carts 1000 and 1001.
    w->DisplayWizard(2, wav("1000.wav") + "|" + wav("1001.wav"));
    w->cmdNext->click();
    w->optReadHDRefs->setChecked(true);
    w->cmdNext->click();
    w->optAudioFormatLeave->setChecked(true);
    w->cmdNext->click();
    ASSERT_EQ(w->currentPage(), Page::Summary);
    fillCart(1000);  // taken meanwhile, as by another workstation
    // The answers are used in order: Yes for the confirmation, then Ok for the message that some
    // files were not imported.
    prompts.answer(PromptAnswer::Yes).answer(PromptAnswer::Ok);
    w->cmdNext->click();
    EXPECT_EQ(w->currentPage(), Page::Results);
    EXPECT_EQ(prompts.records().last().text, "Some files were not imported");
    EXPECT_TRUE(w->txtResults->toPlainText().contains("into cart 1000 because the cart is in use"));
    EXPECT_TRUE(w->cmdBack->isEnabled());
    EXPECT_FALSE(w->cmdNext->isEnabled());
    // Calling next() directly, past the disabled button, still leaves the wizard on the results
    // page.
    w->next();  // the finish page follows a successful run only
    EXPECT_EQ(w->currentPage(), Page::Results);
    // The file whose cart was free is still imported.
    EXPECT_TRUE(store->lookUp(1001).has_value());
}

TEST_F(frmImportAudioTest, WithoutTheReredurid_TheWizardSaysSoAndStops)
{
    prompts.answer(PromptAnswer::Ok);
    // A default Context, with no store or general settings, is expected to raise one Stop message
    // while the wizard is built; one Ok is queued for it.
    frmImportAudio w(frmImportAudio::Context{});
    ASSERT_EQ(prompts.records().size(), 1);
    EXPECT_EQ(prompts.records()[0].icon, PromptIcon::Stop);
    EXPECT_TRUE(prompts.records()[0].text.startsWith("The Reredurid Information has not been correctly initialised"));
}

TEST_F(frmImportAudioTest, TheFileDialogsOpenInTheRememberedFolder)
{
    const QString song = wav("Song.wav");
    auto w = makeWizard();
    w->DisplayWizard(2);
    prompts.answerFiles({song});
    // addFiles is called directly twice: once with a file chosen and once cancelled with an empty
    // answer. Both dialogs carry the same caption.
    w->addFiles();
    prompts.answerFiles({});
    w->addFiles();
    ASSERT_EQ(prompts.records().size(), 2);
    EXPECT_EQ(prompts.records()[0].text, "Select the files to import...");
    EXPECT_EQ(prompts.records()[1].text, "Select the files to import...");
    // The folder of the chosen file is stored in the current user's registry values under
    // ImportAudioWizardPath, and the cancelled second call leaves it in place.
    EXPECT_EQ(Registry::readText(Hive::CurrentUser, "Software\\Brindle\\Havrel v3", "ImportAudioWizardPath"), path("in"));
}

}  // namespace
