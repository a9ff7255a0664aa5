/*
 * Tests how import rows get their title, artist, description, intro and length: from the file name
 * by a chosen split, from embedded chunk and tag values, from a companion CSV beside the audio, or
 * from an unreadable file that still keeps a row. The free tests call the parsing helpers
 * directly. The fixture tests build real files through helpers such as wav(), flac() and
 * encoded(), add them with ImportFileList::addFile, and check rows by position, so the order of
 * the adds matters. A prompts recorder must be given its answer before any add that raises a
 * message.
 */
#include "ImportFixture.h"
#include "core/SettingsString.h"
#include "components/codec/AudioCodecTags.h"
#include "import/CompanionCsv.h"
#include "import/ImportFileInfo.h"
#include "import/ImportFileList.h"

#include "../components/MultimediaAPITestFiles.h"

namespace {

using ImportFileListTest = ImportStationTest;

// Builds a row the way addFile's rows look (key "f" plus the path), with FileName written into the
// raw settings string so interpret can also read embedded values from raw.
ImportFileRow rowFor(const QString& path, const QString& raw = {})
{
    ImportFileRow row;
    row.fileName = path;
    row.key = "f" + path;
    row.raw = SettingsString::WriteSettingValue(raw, "FileName", path);
    return row;
}

TEST(ImportFileNames, TitleArtistAndDescriptionComeFromTheNameByTheChoice)
{
    // One name, the split choice and two separators handed to interpret, then the expected title,
    // artist and description.
    struct Case {
        const char* file;
        int choice;
        const char* separator1;
        const char* separator2;
        const char* title;
        const char* artist;
        const char* desc;
    };
    // "Artist_Name - Song Title" with choice 3 gives artist "ArtistName", so underscores are
    // dropped. "My Song" has no "-", so the second separator, written as {space} or {SPACE},
    // splits it, while "My Song-Other" splits on "-" alone. Choice 0 strips the quotes and
    // underscore.
    const Case cases[] = {
        {"/in/Artist_Name - Song Title.mp3", 3, " - ", "", "Song Title", "ArtistName", ""},
        {"/in/A-B-C-D.wav", 2, "-", "", "A", "B", "C"},
        {"/in/My Song.wav", 2, "-", "{space}", "My", "Song", ""},
        {"/in/My Song-Other.wav", 2, "-", "{SPACE}", "My Song", "Other", ""},
        {"/in/Say \"Hi\"_now.wav", 0, "", "", "Say Hinow", "", ""},
        {"/in/Plain.wav", 1, "", "", "Plain", "", ""},
    };
    for (const Case& c : cases) {
        // Tags any failure with the file name of its case.
        SCOPED_TRACE(c.file);
        ImportFileRow row = rowFor(c.file);
        ImportFileList::interpret(row, c.choice, c.separator1, c.separator2);
        EXPECT_EQ(row.title, c.title);
        EXPECT_EQ(row.artist, c.artist);
        EXPECT_EQ(row.desc, c.desc);
    }
}

TEST(ImportFileNames, EmbeddedInformationWinsInItsOrder)
{
    // Cart and bext values are both present, and the cart title and artist are expected.
    ImportFileRow row = rowFor("/in/x.wav", "CartChunkTitle=\"Cart Title\" CartChunkArtist=\"Cart Artist\" "
                                           "BextChunkDescription=\"Bext\" BextChunkOriginator=\"Orig\"");
    ImportFileList::interpret(row, ImportFileList::UseEmbedded, {}, {});
    EXPECT_EQ(row.title, "Cart Title");
    EXPECT_EQ(row.artist, "Cart Artist");

    // Without cart values, the bext description becomes the title and the originator the artist.
    row = rowFor("/in/x.wav", "BextChunkDescription=\"Bext\" BextChunkOriginator=\"Orig\"");
    ImportFileList::interpret(row, ImportFileList::UseEmbedded, {}, {});
    EXPECT_EQ(row.title, "Bext");
    EXPECT_EQ(row.artist, "Orig");

    // Item values come before cart values, and ItemAlbum fills the description.
    row = rowFor("/in/x.wav", "ItemTitle=\"Item\" ItemAlbum=\"Album\" CartChunkTitle=\"Cart\"");
    ImportFileList::interpret(row, ImportFileList::UseEmbedded, {}, {});
    EXPECT_EQ(row.title, "Item");
    EXPECT_EQ(row.desc, "Album");
}

TEST(ImportFileNames, IntroTimesAreReadFromTheRight)
{
    // Parts split on ' or : and count from the right, so "2'03'04.1" is 2*3600 + 3*60 + 4.1 =
    // 7384.1. Empty, non-numeric or four-part text gives no value.
    const std::pair<const char*, std::optional<double>> cases[] = {
        {"1'23", 83.0},   {"1'23.5", 83.5},      {"1:23.50", 83.5}, {"0:01:02.25", 62.25},
        {"45", 45.0},     {"2'03'04.1", 7384.1}, {"", std::nullopt}, {"1'x", std::nullopt},
        {"1:2:3:4", std::nullopt},
    };
    for (const auto& [text, seconds] : cases) {
        SCOPED_TRACE(text);
        const std::optional<double> parsed = CompanionCsv::parseTime(text);
        // ASSERT ends the case before *parsed would be read while empty.
        ASSERT_EQ(parsed.has_value(), seconds.has_value());
        if (seconds)
            EXPECT_NEAR(*parsed, *seconds, 1e-9);
    }
}

TEST(ImportFileNames, TagValuesLoseControlCharactersAndJoinSeveralValues)
{
    // A NUL inside one value splits it into parts joined with "; ". Other control characters are
    // simply removed, and a blank value is dropped.
    EXPECT_EQ(ImportFileInfo::cleanTagValue({QString("One") + QChar(0) + "Two"}), "One; Two");
    EXPECT_EQ(ImportFileInfo::cleanTagValue({"A", "B\x01", " "}), "A; B");
    EXPECT_EQ(ImportFileInfo::cleanTagValue({"Bell\aRing\t"}), "BellRing");
}

TEST_F(ImportFileListTest, AWavFileGivesItsChunksAndLengthAndTheCartTitleWins)
{
    using namespace wavfiles;
    const QByteArray data(22050 * 2, '\0');
    const QString file = writeFile(path("in/chunks.wav"),
                                   riffWave(chunk("fmt ", pcmFormat()) + chunk("bext", bextFixed("Bext Desc", "Bext Orig")) +
                                            chunk("cart", cartFixed("Cart Title", "Cart Artist")) + chunk("data", data)));
    const QString plain = wav("Plain Name.wav", 2.0);
    ImportFileList list;
    ASSERT_TRUE(list.addFile(file));
    ASSERT_TRUE(list.addFile(plain));
    EXPECT_EQ(list.rows()[0].title, "Cart Title");
    EXPECT_EQ(list.rows()[0].artist, "Cart Artist");
    EXPECT_EQ(SettingsString::ReadSettingValue(list.rows()[0].raw, "BextChunkDescription"), "Bext Desc");
    EXPECT_EQ(list.rows()[1].title, "Plain Name");
    // Two seconds are shown as hours:minutes:seconds with hundredths.
    EXPECT_EQ(list.rows()[1].length, "00:00:02.00");
    EXPECT_EQ(list.rows()[1].key, "f" + plain);
    EXPECT_TRUE(list.rows()[1].ticked);
}

TEST_F(ImportFileListTest, TheSamePathTwiceIsRefusedWithItsMessage)
{
    const QString file = wav("Twice.wav");
    ImportFileList list;
    ASSERT_TRUE(list.addFile(file));
    // The answer is queued before the second add because the refusal raises an information prompt.
    prompts.answer(PromptAnswer::Ok);
    EXPECT_FALSE(list.addFile(file));
    ASSERT_EQ(prompts.records().size(), 1);
    EXPECT_EQ(prompts.records()[0].icon, PromptIcon::Information);
    EXPECT_EQ(prompts.records()[0].text,
              "The file 'Twice.wav' could not be added to the list as there is already a file that has the same name "
              "even though it may be in another directory.\nIf you need to import it, finish this import, then re-run "
              "the Import Audio Wizard.");
    EXPECT_EQ(list.size(), 1);
}

TEST_F(ImportFileListTest, TagsOfCompressedFilesAreReadWithSeveralArtistsJoined)
{
    const QString mp3 = encoded("tagged.mp3", AudioFormatNCT::TypeMp3);
    // Two ARTIST values are expected to be joined with "; ".
    ASSERT_TRUE(AudioCodecTags::write(mp3, {{"TITLE", {"Mp3 Title"}}, {"ARTIST", {"First", "Second"}}, {"ALBUM", {"LP"}}}));
    const QString flacFile = flac("tagged.flac");
    ImportFileList list;
    ASSERT_TRUE(list.addFile(mp3));
    EXPECT_EQ(list.rows()[0].title, "Mp3 Title");
    EXPECT_EQ(list.rows()[0].artist, "First; Second");
    EXPECT_EQ(list.rows()[0].desc, "LP");
    // Only the whole-second prefix is checked; the streamed text prints the full length if the
    // check fails.
    EXPECT_TRUE(list.rows()[0].length.startsWith("00:00:01.")) << list.rows()[0].length.toStdString();
    ASSERT_TRUE(AudioCodecTags::write(flacFile, {{"TITLE", {"Flac Title"}}, {"ARTIST", {"Flac Artist"}}}));
    ASSERT_TRUE(list.addFile(flacFile));
    EXPECT_EQ(list.rows()[1].artist, "Flac Artist");
    EXPECT_EQ(list.rows()[1].title, "Flac Title");
    EXPECT_TRUE(list.rows()[1].problem.isEmpty());
}

TEST_F(ImportFileListTest, TheCompanionCsvGivesTitlesAndIntroAndAQuoteSetsNoOtherName)
{
    const QString song = wav("Song.wav", 120.0, 8000);
    // Doubled quotes in the quoted Title are unescaped, and the ItemArtist= text stays inside the
    // title, so raw's ItemArtist still comes from the Interpret column. Composer fills the
    // description, and 1'23.5 gives 83.5 s.
    writeFile(path("in/Song.csv"), "Title,Interpret,Author,Composer,Intro\n"
                                   "\"Csv \"\"Title\"\" ItemArtist=\"\"Evil\",Csv Artist,,Word,1'23.5\n");
    ImportFileList list;
    ASSERT_TRUE(list.addFile(song));
    const ImportFileRow& row = list.rows()[0];
    EXPECT_EQ(row.title, "Csv Title ItemArtist=Evil");
    EXPECT_EQ(row.artist, "Csv Artist");
    EXPECT_EQ(row.desc, "Word");
    EXPECT_FLOAT_EQ(row.introEnd, 83.5f);
    EXPECT_EQ(SettingsString::ReadSettingValue(row.raw, "ItemArtist"), "Csv Artist");
    EXPECT_EQ(SettingsString::ReadSettingValue(row.raw, "FileName"), song);

    // Without an "Interpret" field: ItemTitle, else Title; an intro past the end is dropped.
    const QString other = wav("Other.wav", 10.0, 8000);
    // The .CSV extension is matched in upper case. The empty ItemTitle falls back to Title, and
    // 0:20 lies past the 10 s file, so introEnd stays 0.
    writeFile(path("in/Other.CSV"), "ItemTitle,Title,Intro\n,Fallback,0:20\n");
    ASSERT_TRUE(list.addFile(other));
    EXPECT_EQ(list.rows()[1].title, "Fallback");
    EXPECT_FLOAT_EQ(list.rows()[1].introEnd, 0.0f);
}

TEST_F(ImportFileListTest, AFileThatIsNotAudioKeepsARowThatSaysWhy)
{
    // 4000 'x' bytes under an .mp3 name still get a row: the title comes from the name, the
    // problem is set and the length is empty.
    const QString junk = writeFile(path("in/junk.mp3"), QByteArray(4000, 'x'));
    ImportFileList list;
    ASSERT_TRUE(list.addFile(junk));
    EXPECT_FALSE(list.rows()[0].problem.isEmpty());
    EXPECT_TRUE(list.rows()[0].length.isEmpty());
    EXPECT_EQ(list.rows()[0].title, "junk");
}

TEST_F(ImportFileListTest, AFolderGivesTheFilesTheImporterTakes)
{
    // b is written before a, yet the result is sorted by name; .txt is left out and .ZIP is kept
    // despite its case.
    wav("b.wav");
    wav("a.wav");
    writeFile(path("in/notes.txt"), "x");
    writeFile(path("in/pack.ZIP"), "x");
    EXPECT_EQ(ImportFileInfo::acceptedFilesOf(path("in")),
              QStringList({path("in/a.wav"), path("in/b.wav"), path("in/pack.ZIP")}));
}

}  // namespace
