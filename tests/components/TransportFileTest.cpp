/*
 * Checks TransportFile, which packs a cart's JSON document with its audio and picture files into a
 * ZIP archive and reads such an archive back into a folder. write takes entry names made by
 * audioEntryName and pictureEntryName and must leave any earlier file untouched when it fails.
 * read checks the whole archive before extracting and fills an Unpacked record, and discard
 * removes what was extracted. Archives for the refusal cases and for the one made by another tool
 * come from zipArchive, and the fixture creates the out folder each read extracts into.
 */
#include "components/TransportFile.h"
#include "components/CartStoreTestFiles.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>

using namespace cartfiles;

namespace {

class TransportFileTest : public HavrelTest {
protected:
    void SetUp() override
    {
        HavrelTest::SetUp();
        QDir().mkpath(path("out"));
    }
};

// A minimal cart document for cart 12, with the description placed into the fields object.
QByteArray document(const QByteArray& description = "Jingle")
{
    return "{\"cartNumber\": 12, \"fields\": {\"Description\": \"" + description + "\"}}";
}

}  // namespace

TEST_F(TransportFileTest, RoundTripKeepsDocumentAudioAndPictureOrder)
{
    const QByteArray audio = sineWav(250);
    writeFile(path("src/12.wav"), audio);
    writeFile(path("src/second.jpg"), "second picture");
    writeFile(path("src/first.JPEG"), "first picture");
    QJsonObject doc{{"cartNumber", 12}, {"fields", QJsonObject{{"Description", "Ünïcode – line"}, {"Length", 0.25}}}};

    QString error;
    // The pictures are given numbered 2 and then 1, yet read returns picture 1 first, so their
    // order comes from the number in the name, not from the archive.
    ASSERT_TRUE(TransportFile::write(path("cart.zip"), doc,
                                     {{TransportFile::audioEntryName("12.WAV"), path("src/12.wav")},
                                      {TransportFile::pictureEntryName(2, "second.jpg"), path("src/second.jpg")},
                                      {TransportFile::pictureEntryName(1, "first.JPEG"), path("src/first.JPEG")}},
                                     error))
        << error.toStdString();

    TransportFile::Unpacked unpacked;
    ASSERT_TRUE(TransportFile::read(path("cart.zip"), path("out"), unpacked, error)) << error.toStdString();
    EXPECT_EQ(unpacked.document, doc);
    // audioEntryName turned "12.WAV" into audio.wav, so the entry name keeps only the lower-cased
    // extension.
    EXPECT_EQ(unpacked.audioEntry, "audio.wav");
    EXPECT_EQ(readFile(unpacked.audioFile), audio);
    EXPECT_EQ(QFileInfo(unpacked.audioFile).absolutePath(), QDir(path("out")).absolutePath());
    ASSERT_EQ(unpacked.pictures.size(), 2);
    // The picture name keeps its number and a lower-case extension, as "first.JPEG" shows.
    EXPECT_EQ(unpacked.pictures[0].name, "picture-1.jpeg");
    EXPECT_EQ(readFile(unpacked.pictures[0].file), "first picture");
    EXPECT_EQ(readFile(unpacked.pictures[1].file), "second picture");

    TransportFile::discard(unpacked);
    // out held only extracted files, so an empty folder shows discard removed each of them.
    EXPECT_TRUE(QDir(path("out")).isEmpty()) << "discard removes every extracted file";
}

TEST_F(TransportFileTest, FailedWriteLeavesTheEarlierFile)
{
    writeFile(path("cart.zip"), "the earlier export");
    QString error;
    // The audio source does not exist, so writing fails and must put its reason in error.
    EXPECT_FALSE(TransportFile::write(path("cart.zip"), {}, {{"audio.wav", path("missing.wav")}}, error));
    EXPECT_FALSE(error.isEmpty());
    // An entry name leading out of its folder is refused even though its source file exists.
    EXPECT_FALSE(TransportFile::write(path("cart.zip"), {}, {{"../audio.wav", path("cart.zip")}}, error));
    EXPECT_EQ(readFile(path("cart.zip")), "the earlier export");
    // Only plain files are listed, so the out folder is not counted and any leftover temporary
    // file would show.
    EXPECT_EQ(QDir(root()).entryList(QDir::Files), QStringList{"cart.zip"}) << "no temporary file left over";
}

TEST_F(TransportFileTest, HostileArchivesAreRefusedBeforeAnythingIsWritten)
{
    const QByteArray doc = document();
    const QByteArray audio = sineWav(50);
    struct Case {
        const char* what;
        QByteArray archive;
        const char* reason;
    };
    // The document plus twelve pictures makes thirteen entries, enough to exceed the entry limit.
    QList<ZipEntry> tooMany{{"cart.json", doc}};
    for (int i = 1; i <= 12; ++i)
        tooMany << ZipEntry{"picture-" + QByteArray::number(i) + ".jpg", "x"};
    const Case cases[] = {
        {"absolute path", zipArchive({{"cart.json", doc}, {"/tmp/audio.wav", audio}}), "absolute path"},
        {"parent folder", zipArchive({{"cart.json", doc}, {"../audio.wav", audio}}), "out of its folder"},
        {"parent inside", zipArchive({{"cart.json", doc}, {"pics/../../x", audio}}), "out of its folder"},
        {"link entry", zipArchive({{"cart.json", doc}, {"audio.wav", "/etc/passwd", false, {}, 0120777}}), "link"},
        {"folder entry", zipArchive({{"cart.json", doc}, {"audio/", "", false, {}, 040755}}), "not a plain file"},
        {"unknown name", zipArchive({{"cart.json", doc}, {"run.sh", "#!/bin/sh"}}), "does not have"},
        {"huge audio", zipArchive({{"cart.json", doc}, {"audio.wav", audio, true, 0xF0000000u}}), "more than the"},
        {"huge document", zipArchive({{"cart.json", doc, true, 2u << 20}}), "more than the"},
        {"lying size", zipArchive({{"cart.json", doc}, {"audio.wav", audio, true, 40u}}), "more than the 40 bytes"},
        {"short size", zipArchive({{"cart.json", doc}, {"audio.wav", audio.left(40), true, 4000u}}), "instead of"},
        {"two audios", zipArchive({{"cart.json", doc}, {"audio.wav", audio}, {"audio.mp2", audio}}), "more than one audio"},
        {"same name twice", zipArchive({{"cart.json", doc}, {"cart.json", doc}}), "was refused because"},
        {"no document", zipArchive({{"audio.wav", audio}}), "no cart details"},
        {"broken document", zipArchive({{"cart.json", "{not json"}, {"audio.wav", audio}}), "cannot be read"},
        {"too many entries", zipArchive(tooMany), "entries"},
        {"picture 11", zipArchive({{"cart.json", doc}, {"picture-11.jpg", "x"}}), "beyond"},
        {"garbage", QByteArray(3000, '\x5A'), "not a readable ZIP"},
        {"empty file", QByteArray(), "not a readable ZIP"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(path("in.zip"), c.archive);
        // Comparing the whole listing before and after shows a refused archive writes nothing
        // anywhere under the test root.
        const QStringList before = listing(root());
        TransportFile::Unpacked unpacked;
        QString error;
        EXPECT_FALSE(TransportFile::read(path("in.zip"), path("out"), unpacked, error));
        EXPECT_TRUE(error.contains(c.reason)) << error.toStdString();
        EXPECT_TRUE(error.startsWith("The transport file '" + path("in.zip") + "' was refused because"));
        EXPECT_TRUE(unpacked.audioFile.isEmpty());
        EXPECT_TRUE(unpacked.pictures.isEmpty());
        EXPECT_EQ(listing(root()), before);
    }
    // The absolute entry must not have been extracted to /tmp; a file there is allowed only when
    // its bytes differ from this audio.
    EXPECT_FALSE(QFileInfo::exists("/tmp/audio.wav") && readFile("/tmp/audio.wav") == audio);
}

TEST_F(TransportFileTest, AnArchiveMadeElsewhereIsRead)
{
    const QByteArray audio = sineWav(40);
    // An audio entry named without an extension and a .bmp picture numbered 3 are still accepted.
    writeFile(path("in.zip"), zipArchive({{"cart.json", document("From elsewhere"), true},
                                          {"audio", audio, true},
                                          {"picture-3.bmp", "BM..."}}));
    TransportFile::Unpacked unpacked;
    QString error;
    ASSERT_TRUE(TransportFile::read(path("in.zip"), path("out"), unpacked, error)) << error.toStdString();
    EXPECT_EQ(unpacked.document["fields"].toObject()["Description"].toString(), "From elsewhere");
    EXPECT_EQ(readFile(unpacked.audioFile), audio);
    ASSERT_EQ(unpacked.pictures.size(), 1);
    TransportFile::discard(unpacked);
}
