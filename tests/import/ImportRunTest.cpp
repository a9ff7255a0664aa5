/*
 * Drives ImportRun end to end against a prepared station. The member list gathers files,
 * ImportPlan::allocate gives each ticked row a cart through the CartStore, and ImportRun::run
 * imports the rows. A Listener records status and result lines and unticks each imported row.
 * SetUp numbers carts sequentially from 1000, leaves formats as they are, and sets a 22050 Hz mono
 * station format matching the generated tones, so those WAVs need no conversion. Setting
 * stopOnStatus makes the status callback call requestStop, which ends a run in the middle of the
 * step whose status begins with that text.
 */
#include "ImportFixture.h"
#include "import/ImportFileList.h"
#include "import/ImportPlan.h"
#include "import/ImportRun.h"

#include <functional>

namespace {

class ImportRunTest : public ImportStationTest {
protected:
    void SetUp() override
    {
        ImportStationTest::SetUp();
        options.sequential = true;
        options.initialCart = "1000";
        options.format = ImportOptions::Format::Leave;
        StationAudioFormat pcm;
        pcm.SampleRate = 22050;
        pcm.Channels = 1;
        // Matching the tones written by wav() is what lets a plain WAV go into its cart byte for
        // byte.
        options.stationFormat = converterFormat(pcm);
        run = std::make_unique<ImportRun>(*store);
    }

    // The list keeps the files of earlier calls in the same test. Rows still ticked, such as ones
    // that failed, are allocated again together with the new files.
    QList<SummaryRow> plan(const QStringList& files)
    {
        for (const QString& file : files)
            list.addFile(file);
        return ImportPlan::allocate(list.tickedRows(), options, *store);
    }

    ImportRun::Outcome runImport(const QList<SummaryRow>& rows)
    {
        ImportRun::Listener listener;
        listener.status = [this](const QString& text) {
            statuses << text;
            // Stopping from inside the status callback ends the run while that step is under way,
            // not between rows.
            if (!stopOnStatus.isEmpty() && text.startsWith(stopOnStatus))
                run->requestStop();
        };
        listener.addResult = [this](const QString& text) { results << text; };
        // Outcomes are appended to the line that began the step, e.g. "Importing 'x'..." plus "OK"
        // gives "Importing 'x'... OK".
        listener.appendResult = [this](const QString& text) { results.last() += ' ' + text; };
        // Unticking imported rows keeps a later plan from the same list from importing them twice.
        listener.rowImported = [this](const QString& key) { list.untick(key); };
        // list.size() is the number of files listed; when it is 0 the run refuses with "There are
        // no Files to import!".
        return run->run(rows, list.size(), options, listener);
    }

    ImportOptions options;
    ImportFileList list;
    std::unique_ptr<ImportRun> run;
    QStringList statuses;
    QStringList results;
    QString stopOnStatus;
};

TEST_F(ImportRunTest, SequentialNumbersSkipCartsWithAudioUnlessOverwriting)
{
    // Cart 1001 now holds audio, so sequential numbering from 1000 gives 1000, 1002, 1003. With
    // overwrite on it gives 1000, 1001, 1002.
    fillCart(1001);
    const QList<SummaryRow> rows = plan({wav("a.wav"), wav("b.wav"), wav("c.wav")});
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].cart, 1000);
    EXPECT_EQ(rows[1].cart, 1002);
    EXPECT_EQ(rows[2].cart, 1003);

    options.overwrite = true;
    // The same ticked rows are allocated again with overwrite on, without adding files.
    const QList<SummaryRow> over = ImportPlan::allocate(list.tickedRows(), options, *store);
    EXPECT_EQ(over[1].cart, 1001);
    EXPECT_EQ(over[2].cart, 1002);
}

TEST_F(ImportRunTest, NumbersFromNamesFollowTheNumberingOption)
{
    struct Case {
        const char* name;
        bool digits;
        int cart;
    };
    // With digits on, the first run of digits anywhere in the name counts ("Take 7 of 9" gives 7).
    // With digits off, only a name that is all digits counts ("456" gives 456, "123 Song" gives
    // none).
    const Case cases[] = {{"123 Song.wav", true, 123}, {"123 Song.wav", false, 0}, {"456.wav", false, 456},
                          {"No number.wav", true, 0},  {"Take 7 of 9.wav", true, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<int> number = ImportPlan::numberFromName("/in/" + QString(c.name), c.digits);
        EXPECT_EQ(number.value_or(0), c.cart);
    }
    fillCart(123);
    options.sequential = false;
    options.numberFromDigits = true;
    const QList<SummaryRow> rows = plan({wav("123 Song.wav"), wav("124 Other.wav")});
    // Cart 123 already holds audio and overwrite is off, so its row has no destination and shows
    // "?".
    EXPECT_EQ(rows[0].dest(), "?");
    EXPECT_EQ(rows[1].dest(), "124");
}

TEST_F(ImportRunTest, AMatchingWavIsImportedAsItIsAndAnMp3IsConvertedEvenWhenLeft)
{
    const QString song = wav("Song.wav", 2.0);
    const QString mp3 = encoded("Other.mp3", AudioFormatNCT::TypeMp3, 1.5);
    QList<SummaryRow> rows = plan({song, mp3});
    // A 60-character title is cut to the first 50 characters in the cart description.
    rows[0].title = QString(60, 'T');
    rows[0].artist = "Artist";
    rows[0].introEnd = 1.0f;
    // An extro of 5 s lies beyond the 2 s of audio, so the cart's Extro stays 0.
    rows[0].extro = 5.0f;  // past the end: not set
    ASSERT_EQ(runImport(rows), ImportRun::Outcome::Imported);
    // The MP3 is normalised to WAV even with Format::Leave, while the matching WAV goes straight
    // in.
    EXPECT_EQ(results, QStringList({"Importing '" + song + "'... OK", "Normalising '" + mp3 + "'... OK",
                                    "Importing '" + mp3 + "'... OK", "Finished!"}));
    EXPECT_TRUE(prompts.records().isEmpty());

    const CartRecord first = *store->lookUp(1000);
    EXPECT_EQ(first.Description, QString(50, 'T'));
    EXPECT_EQ(first.descriptionLine(2), "Artist");
    EXPECT_FLOAT_EQ(first.IntroEnd, 1.0f);
    EXPECT_FLOAT_EQ(first.Extro, 0.0f);
    EXPECT_NEAR(first.Length, 2.0, 0.01);
    // Identical bytes show the WAV was copied without re-encoding.
    EXPECT_EQ(readFile(first.FileName), readFile(song));
    const CartRecord second = *store->lookUp(1001);
    EXPECT_TRUE(second.FileName.endsWith("1001.wav"));
    qint64 samples = 0;
    EXPECT_EQ(MultimediaNCTAdditions::GetAudioFileFormatNCT(second.FileName, samples)->FormatType,
              AudioFormatNCT::TypeWav);
    EXPECT_FALSE(list.rows()[0].ticked);
    // Only the two cart files remain, so no work file from the MP3 step is left in the location.
    EXPECT_EQ(locationFiles(), QStringList({"1000.wav", "1001.wav"}));
}

TEST_F(ImportRunTest, TheStationFormatIsWrittenWhenConvertingToTheDefault)
{
    StationAudioFormat mp2;
    mp2.FormatTag = 0x50;
    mp2.SampleRate = 44100;
    mp2.Channels = 2;
    mp2.BitRate = 256000;
    // The station format here differs from the tones in rate, channels and codec, so
    // Format::Default forces a conversion to it.
    options.stationFormat = converterFormat(mp2);
    options.format = ImportOptions::Format::Default;
    ASSERT_EQ(runImport(plan({wav("Song.wav")})), ImportRun::Outcome::Imported);
    const CartRecord cart = *store->lookUp(1000);
    ASSERT_TRUE(cart.FileName.endsWith("1000.mp2")) << cart.FileName.toStdString();
    qint64 samples = 0;
    const auto format = MultimediaNCTAdditions::GetAudioFileFormatNCT(cart.FileName, samples);
    ASSERT_TRUE(format);
    EXPECT_EQ(format->FormatType, AudioFormatNCT::TypeMp2);
    EXPECT_EQ(format->SampleRate, 44100);
    EXPECT_EQ(format->Channels, 2);
    // The station format gives 256000 but the file reports 256, so the reader counts bit rate in
    // thousands.
    EXPECT_EQ(format->BitRate, 256);
}

TEST_F(ImportRunTest, ARowWithoutCartEndsTheRunAfterTheRowsBefore)
{
    options.sequential = false;
    // Without sequential numbering each cart comes from the file name, and "none" yields no cart.
    QList<SummaryRow> rows = plan({wav("1000.wav"), wav("none.wav"), wav("1002.wav")});
    ASSERT_EQ(rows[1].dest(), "?");
    // Queues the Ok answer for the single "Some files were not imported" prompt that closes a
    // partial run.
    prompts.answer(PromptAnswer::Ok);
    ASSERT_EQ(runImport(rows), ImportRun::Outcome::SomeNotImported);
    EXPECT_EQ(prompts.texts(), QStringList({"Some files were not imported"}));
    EXPECT_EQ(prompts.records()[0].icon, PromptIcon::Exclamation);
    EXPECT_TRUE(store->lookUp(1000).has_value());
    EXPECT_FALSE(store->lookUp(1002).has_value());
    EXPECT_TRUE(results.contains("Couldn't import " + path("in/none.wav") + " because no cart number"));
    // Row 2 is never attempted, because the row without a cart ends the run before it.
    EXPECT_EQ(run->report()[2].state, ImportRun::RowState::NotTried);
}

TEST_F(ImportRunTest, ACartInUseIsSkippedAndTheRunGoesOnButDoesNotEndAsASuccess)
{
    options.sequential = false;
    QList<SummaryRow> rows = plan({wav("1000.wav"), wav("1001.wav")});
    // The plan gave 1000 while it was empty. Filling it afterwards tests the check made at import
    // time, which skips this row but carries on with 1001.
    fillCart(1000);  // filled after the summary was made
    prompts.answer(PromptAnswer::Ok);
    ASSERT_EQ(runImport(rows), ImportRun::Outcome::SomeNotImported);
    EXPECT_EQ(results[0], "Couldn't import '" + path("in/1000.wav") + "' into cart 1000 because the cart is in use");
    EXPECT_EQ(store->lookUp(1000)->Description, "Already here");
    EXPECT_TRUE(store->lookUp(1001).has_value());
    EXPECT_EQ(prompts.texts(), QStringList({"Some files were not imported"}));
}

TEST_F(ImportRunTest, TwoFilesForOneCartFillItOnceEvenWithOverwrite)
{
    options.sequential = false;
    options.numberFromDigits = true;
    options.overwrite = true;
    const QString first = wav("77 first.wav", 1.0);
    const QString second = wav("77 second.wav", 2.0);
    QList<SummaryRow> rows = plan({first, second});
    ASSERT_EQ(rows[0].cart, 77);
    ASSERT_EQ(rows[1].cart, 77);
    prompts.answer(PromptAnswer::Ok);
    // Overwrite covers audio found before the run, but a cart filled earlier in the same run
    // counts as in use. So the 1 s file stays and the 2 s file is refused.
    ASSERT_EQ(runImport(rows), ImportRun::Outcome::SomeNotImported);
    EXPECT_NEAR(store->lookUp(77)->Length, 1.0, 0.01);
    EXPECT_EQ(results[1], "Couldn't import '" + second + "' into cart 77 because the cart is in use");
}

TEST_F(ImportRunTest, AConversionEndingMidwayKeepsTheCartsOldAudioAndLeavesNoWorkFile)
{
    fillCart(1000);
    const QString before = store->lookUp(1000)->FileName;
    const QByteArray oldAudio = readFile(before);
    options.overwrite = true;
    options.format = ImportOptions::Format::Default;
    // 44100 Hz differs from the 22050 Hz tone, so the file must be converted. Its 20 s length
    // keeps the conversion running long enough to be stopped.
    options.stationFormat.SampleRate = 44100;  // a conversion is needed
    stopOnStatus = "Converting";
    prompts.answer(PromptAnswer::Ok);
    ASSERT_EQ(runImport(plan({wav("long.wav", 20.0)})), ImportRun::Outcome::SomeNotImported);
    ASSERT_EQ(results.size(), 2);
    EXPECT_TRUE(results[0].startsWith("Converting '" + path("in/long.wav") + "'... Failed! ")) << results[0].toStdString();
    const CartRecord after = *store->lookUp(1000);
    EXPECT_EQ(after.Description, "Already here");
    EXPECT_EQ(after.FileName, before);
    EXPECT_EQ(readFile(before), oldAudio);
    // The stopped conversion removed its work file and left the cart's old audio and record
    // untouched.
    EXPECT_EQ(locationFiles(), QStringList({QFileInfo(before).fileName()}));
}

TEST_F(ImportRunTest, ABrokenFileFailsItsRowAndTouchesNoCart)
{
    // Bytes that are not audio, under an MP3 name, fail on the Importing step. The planned cart
    // 1000 stays empty while the next file still takes 1001.
    const QString junk = writeFile(path("in/junk.mp3"), QByteArray(4000, 'x'));
    prompts.answer(PromptAnswer::Ok);
    ASSERT_EQ(runImport(plan({junk, wav("good.wav")})), ImportRun::Outcome::SomeNotImported);
    EXPECT_TRUE(results[0].startsWith("Importing '" + junk + "'... Failed! - ")) << results[0].toStdString();
    EXPECT_FALSE(store->lookUp(1000).has_value());
    EXPECT_TRUE(store->lookUp(1001).has_value());
}

TEST_F(ImportRunTest, TheOriginalIsDeletedUnlessItIsInTheReredurid)
{
    options.deleteOriginal = true;
    options.sequential = false;
    const QString outside = wav("500.wav");
    // This file already sits in the location under a cart's name, so cart 501 takes it as its file
    // and the run refuses to delete it.
    const QString inside = generated::writeTone(station.audioLocation + "/501.wav", 22050, 1, 1.0);
    list.addFile(outside);
    list.addFile(inside);
    const QList<SummaryRow> rows = ImportPlan::allocate(list.tickedRows(), options, *store);
    ASSERT_EQ(runImport(rows), ImportRun::Outcome::Imported);
    EXPECT_FALSE(QFileInfo::exists(outside));
    EXPECT_TRUE(QFileInfo::exists(inside));
    EXPECT_EQ(store->lookUp(501)->FileName, inside);
    EXPECT_TRUE(results.contains("Deleting '" + inside + "'... Failed! - The file is in the Reredurid and may be a cart's audio"));
}

TEST_F(ImportRunTest, ALinkKeepsTheAudioInTheSourceAndNeverDeletesIt)
{
    options.link = true;
    options.deleteOriginal = true;
    const QString song = wav("Linked.wav");
    ASSERT_EQ(runImport(plan({song})), ImportRun::Outcome::Imported);
    // The cart points at the source file, and deleteOriginal does not remove a linked source.
    EXPECT_EQ(store->lookUp(1000)->LinkedFile, song);
    EXPECT_TRUE(QFileInfo::exists(song));
}

// A link always points at the user's own file: a run that would convert or normalise on
// the way is refused (the cart would be linked to a work file that the next run removes),
// and a file that is not WAV is refused on its row.
TEST_F(ImportRunTest, ALinkIsNeverMadeToAConvertedFile)
{
    options.link = true;
    const QString song = wav("Linked.wav");
    SummaryRow row;
    row.source = song;
    row.cart = 1000;
    struct Case {
        const char* what;
        std::function<void(ImportOptions&)> choose;
    };
    const Case cases[] = {
        {"normalise", [](ImportOptions& o) { o.normalise = true; }},
        {"loudness", [](ImportOptions& o) { o.loudness = -23.0; }},
        {"the Reredurid's format", [](ImportOptions& o) { o.format = ImportOptions::Format::Default; }},
        {"a chosen format", [](ImportOptions& o) { o.format = ImportOptions::Format::Convert; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        prompts.clear();
        prompts.answer(PromptAnswer::Ok);
        ImportOptions chosen = options;
        c.choose(chosen);
        // Each of the four options would send the file through a conversion. The run is refused
        // before any row, with an empty Listener and one listed file.
        EXPECT_EQ(run->run({row}, 1, chosen, {}), ImportRun::Outcome::Refused);
        EXPECT_EQ(prompts.texts(), QStringList{"You cannot convert the Audio if you are linking to the original file"});
        EXPECT_FALSE(store->lookUp(1000).has_value());
    }

    prompts.clear();
    prompts.answer(PromptAnswer::Ok);
    const QString mp3 = encoded("Other.mp3", AudioFormatNCT::TypeMp3);
    // Sequential numbering gives the MP3 cart 1000 and the WAV cart 1001. Only the MP3 row fails,
    // so the outcome is partial.
    ASSERT_EQ(runImport(plan({mp3, song})), ImportRun::Outcome::SomeNotImported);
    EXPECT_EQ(results[0], "Importing '" + mp3 + "'... Failed! - You can only 'Link' carts to WAV Files, not other audio formats");
    EXPECT_FALSE(store->lookUp(1000).has_value());
    EXPECT_EQ(store->lookUp(1001)->LinkedFile, song);
    // The next run's clean-up leaves the linked file alone.
    options.link = false;
    ASSERT_EQ(runImport(plan({wav("Next.wav")})), ImportRun::Outcome::Imported);
    EXPECT_EQ(store->lookUp(1001)->LinkedFile, song);
    EXPECT_TRUE(QFileInfo::exists(song));
}

TEST_F(ImportRunTest, ParallelConversionsGiveCartsAndResultLinesInRowOrder)
{
    QStringList files;
    // The six lengths run from 0.5 s to 1.75 s in 0.25 s steps, so conversions started together
    // finish at different times.
    for (int i = 0; i < 6; ++i)
        files << encoded(QString("song%1.mp3").arg(i), AudioFormatNCT::TypeMp3, 0.5 + 0.25 * i);
    options.format = ImportOptions::Format::Default;
    options.jobs = 3;
    QList<SummaryRow> rows = plan(files);
    ASSERT_EQ(runImport(rows), ImportRun::Outcome::Imported);
    QStringList expected;
    for (const QString& file : files)
        expected << "Converting '" + file + "'... OK" << "Importing '" + file + "'... OK";
    expected << "Finished!";
    // Even with three conversions at once, each file's Converting and Importing lines come in row
    // order.
    EXPECT_EQ(results, expected);
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(store->lookUp(1000 + i)->Length, 0.5 + 0.25 * i, 0.06) << i;
    // Six files for six carts means no work file from the parallel conversions remains.
    EXPECT_EQ(locationFiles().size(), 6);
}

TEST_F(ImportRunTest, AParallelRunEndingAtRowFiveWritesNoLaterCartAndLeavesNoWorkFile)
{
    QStringList files;
    for (int i = 0; i < 9; ++i)
        files << encoded(QString("song%1.mp3").arg(i), AudioFormatNCT::TypeMp3, 1.0);
    options.format = ImportOptions::Format::Default;
    options.jobs = 2;
    QList<SummaryRow> rows = plan(files);
    // Cart 0 marks row 4 as having no cart, which ends the run there.
    rows[4].cart = 0;
    prompts.answer(PromptAnswer::Ok);
    ASSERT_EQ(runImport(rows), ImportRun::Outcome::SomeNotImported);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(store->lookUp(rows[i].cart).has_value()) << i;
    for (int i = 5; i < 9; ++i)
        EXPECT_FALSE(store->lookUp(rows[i].cart).has_value()) << i;
    EXPECT_EQ(locationFiles(), QStringList({"1000.wav", "1001.wav", "1002.wav", "1003.wav"}));
    EXPECT_EQ(results.last(), "Finished!");
    EXPECT_EQ(results[results.size() - 2], "Couldn't import " + files[4] + " because no cart number");
}

TEST_F(ImportRunTest, LoudnessIsBroughtToTheTargetWithinTheTruePeakCeiling)
{
    options.format = ImportOptions::Format::Default;
    options.loudness = -23.0;
    // The last argument sets the tone's level: quiet, loud and silent.
    const QString quiet = generated::writeTone(path("in/quiet.wav"), 22050, 1, 5.0, 0.05);
    const QString loud = generated::writeTone(path("in/loud.wav"), 22050, 1, 5.0, 0.9);
    const QString silent = generated::writeTone(path("in/silent.wav"), 22050, 1, 5.0, 0.0);
    QList<SummaryRow> rows = plan({quiet, loud, silent});
    ASSERT_EQ(runImport(rows), ImportRun::Outcome::Imported);
    for (int cart : {1000, 1001}) {
        const auto [integrated, truePeak] = ffmpegLoudness(store->lookUp(cart)->FileName);
        EXPECT_NEAR(integrated, -23.0, 0.5) << cart;
        // The ceiling is -1 dBTP; 0.3 dB is allowed for differences between meters.
        EXPECT_LE(truePeak, -1.0 + 0.3) << cart;
    }
    // A silent file has no loudness to bring to a target, so it is imported unchanged and still
    // has zero peak.
    EXPECT_TRUE(results.contains("Converting '" + silent + "'... OK - silent: left as it is")) << results.join('\n').toStdString();
    EXPECT_EQ(generated::decode(store->lookUp(1002)->FileName).peakPercent, 0.0);

    // A target the ceiling does not allow: the true peak stops at -1 dBTP.
    options.loudness = -2.0;
    options.initialCart = "2000";
    results.clear();
    // Row 1 is loud.wav, planned alone from cart 2000.
    ASSERT_EQ(runImport(ImportPlan::allocate({list.rows()[1]}, options, *store)), ImportRun::Outcome::Imported);
    const auto [integrated, truePeak] = ffmpegLoudness(store->lookUp(2000)->FileName);
    EXPECT_NEAR(truePeak, -1.0, 0.3);
    // With the true peak held at -1 dBTP, the file cannot reach -2 LUFS, so its loudness ends
    // below -3.
    EXPECT_LT(integrated, -3.0);
}

TEST_F(ImportRunTest, TheRunRefusesWhatItCannotStart)
{
    struct Case {
        int listed;
        QString initial;
        bool rows;
        const char* message;
        PromptIcon icon;
    };
    // Each case breaks one condition: nothing listed, an empty or non-numeric starting cart, or no
    // rows selected. Only the first case uses the Information icon.
    const Case cases[] = {
        {0, "1000", true, "There are no Files to import!", PromptIcon::Information},
        {1, "", true, "You must set the initial Cart number to start importing to.", PromptIcon::Exclamation},
        {1, "abc", true, "You must set the initial Cart number to start importing to.", PromptIcon::Exclamation},
        {1, "1000", false, "You must select at least 1 file to be imported", PromptIcon::Exclamation},
    };
    SummaryRow row;
    row.source = wav("x.wav");
    row.cart = 1000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        prompts.clear();
        prompts.answer(PromptAnswer::Ok);
        options.initialCart = c.initial;
        EXPECT_EQ(run->run(c.rows ? QList<SummaryRow>{row} : QList<SummaryRow>{}, c.listed, options, {}),
                  ImportRun::Outcome::Refused);
        ASSERT_EQ(prompts.records().size(), 1);
        EXPECT_EQ(prompts.records()[0].text, c.message);
        EXPECT_EQ(prompts.records()[0].icon, c.icon);
    }
    EXPECT_FALSE(store->lookUp(1000).has_value());
}

}  // namespace
