/*
 * Exercises the RIFF WAVE readers ReadWaveHeader, GetWaveDuration, ReadBextChunk and ReadCartChunk
 * on small files built byte by byte with the wavfiles builders. The cases cover chunks in unusual
 * orders, odd lengths with and without the pad byte, lengths that overstate the file, broken files
 * and chunks cut off mid-field, checking which fields each reader fills and which keep their
 * initial values. CodePage is process-wide state that decides how fixed text fields decode, so the
 * fixture restores 1252 after each test.
 */
#include "MultimediaAPITestFiles.h"
#include "support/TestEnvironment.h"

#include "core/CodePage.h"
#include "components/MultimediaAPI.h"

#include <QFile>

using namespace MultimediaAPI;
using namespace wavfiles;

namespace {

class MultimediaAPITest : public HavrelTest {
protected:
    // Some tests switch to 1251 or 932; without this reset the tests after them would decode text
    // fields with that page.
    void TearDown() override
    {
        CodePage::setCurrent(QStringLiteral("1252"));
        HavrelTest::TearDown();
    }

    // Numbers the files t1.wav, t2.wav and so on, so the files of one test never overwrite one
    // another.
    QString wav(const QByteArray& bytes) { return writeFile(path(QStringLiteral("t%1.wav").arg(++m_count)), bytes); }

    struct Header {
        int32_t status = 0;
        WaveFormatEx format;
        uint32_t dataLength = 0;
    };
    // Seeds the outputs with values no good file yields, so a field the reader skips shows up: a
    // 16-byte format block has no cbSize and leaves 0x7777, and a file without a data chunk must
    // still set dataLength, to 0.
    Header header(const QString& file)
    {
        Header h;
        h.format.cbSize = 0x7777;  // what the caller had: kept when the file has no cbSize
        h.dataLength = 99;
        h.status = ReadWaveHeader(file, h.format, h.dataLength);
        return h;
    }

private:
    int m_count = 0;
};

// At 176,400 bytes a second (4-byte blocks at 44,100 Hz), these 1000 bytes last 1000/176400
// seconds, about 5.7 ms.
const QByteArray kAudio(1000, '\x11');

TEST_F(MultimediaAPITest, FormatChunksOfEverySizeGiveTheFirst18Bytes)
{
    struct Case {
        int size;
        uint16_t cbSize;
    };
    // pcmFormat writes size - 18 as cbSize, so a 40-byte block gives 22 and a 50-byte one 32; the
    // bytes past the first 18 are skipped to reach the data and cart chunks.
    for (const Case c : {Case{16, 0x7777}, Case{18, 0}, Case{20, 2}, Case{40, 22}, Case{50, 32}}) {
        SCOPED_TRACE(c.size);
        // A cart chunk after the data: later chunks stay reachable.
        const QString file = wav(riffWave(chunk("fmt ", pcmFormat(c.size)) + chunk("data", kAudio) +
                                          chunk("cart", cartFixed("After data", "X"))));
        const Header h = header(file);
        EXPECT_EQ(h.status, 0);
        EXPECT_EQ(h.format.wFormatTag, 1);
        EXPECT_EQ(h.format.nChannels, 2);
        EXPECT_EQ(h.format.nSamplesPerSec, 44100u);
        EXPECT_EQ(h.format.nAvgBytesPerSec, 176400u);
        EXPECT_EQ(h.format.nBlockAlign, 4);
        EXPECT_EQ(h.format.wBitsPerSample, 16);
        EXPECT_EQ(h.format.cbSize, c.cbSize);
        EXPECT_EQ(h.dataLength, 1000u);
        EXPECT_FLOAT_EQ(GetWaveDuration(file), 1000.0f / 176400.0f);
        CartChunkInfo cart;
        QString tag;
        EXPECT_TRUE(ReadCartChunk(file, cart, tag));
        EXPECT_EQ(cart.Title.trimmed(), "After data");
    }
}

TEST_F(MultimediaAPITest, LayoutsMetInPracticeAreWalked)
{
    const QByteArray fmt = chunk("fmt ", pcmFormat(16));
    const QByteArray odd(7, 'j');
    const QByteArray cart = chunk("cart", cartFixed("Found", "Y"));
    struct Case {
        const char* name;
        QByteArray file;
        uint32_t dataLength;
    };
    // Without a data chunk the header still reads with status 0 and length 0; a declared RIFF
    // length of 0 finds the same chunks as the true one, so the walk does not end at that declared
    // length.
    const Case cases[] = {
        {"data before fmt", riffWave(chunk("data", kAudio) + fmt + cart), 1000},
        {"odd chunk with its pad byte", riffWave(chunk("junk", odd) + fmt + chunk("data", kAudio) + cart), 1000},
        {"odd chunk without its pad byte",
         riffWave(chunk("junk", odd, false) + fmt + chunk("LIST", "INFOabc", false) + chunk("data", kAudio) + cart),
         1000},
        {"odd data without its pad byte, cart after", riffWave(fmt + chunk("data", kAudio.left(999), false) + cart),
         999},
        {"no data chunk", riffWave(fmt + cart), 0},
        {"RIFF length 0 (never filled in)", riffWave(fmt + chunk("data", kAudio) + cart, 0), 1000},
        {"RIFF length past the file's end", riffWave(fmt + chunk("data", kAudio) + cart, 0x7fffffff), 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = wav(c.file);
        const Header h = header(file);
        EXPECT_EQ(h.status, 0);
        EXPECT_EQ(h.format.nSamplesPerSec, 44100u);
        EXPECT_EQ(h.dataLength, c.dataLength);
        CartChunkInfo info;
        QString tag;
        EXPECT_TRUE(ReadCartChunk(file, info, tag));
        EXPECT_EQ(info.Title.trimmed(), "Found");
    }
}

TEST_F(MultimediaAPITest, DataLengthPastTheFileEndCountsTheBytesThere)
{
    // A recording that was cut off: the header promises far more audio than the file holds.
    const QString file = wav(riffWave(chunk("fmt ", pcmFormat(16)) + chunk("data", kAudio, true, 0xfffffff0u)));
    // The data chunk declares 0xfffffff0 bytes, but only the 1000 written follow it, and
    // dataLength reports those 1000.
    const Header h = header(file);
    EXPECT_EQ(h.status, 0);
    EXPECT_EQ(h.dataLength, 1000u);
}

// Status -1 comes where the file is missing, empty or ends inside the format block, and 265 where
// no top-level fmt chunk of a RIFF WAVE form is found. In every case the duration is 0 and the
// bext and cart readers return false, resetting their records to the initial blanks and clearing
// the stale history and tag text.
TEST_F(MultimediaAPITest, BrokenFilesFailEveryReader)
{
    const QByteArray good = riffWave(chunk("fmt ", pcmFormat(16)) + chunk("data", kAudio) +
                                     chunk("bext", bextFixed("d", "o")) + chunk("cart", cartFixed("t", "a")));
    QByteArray rf64 = good;
    rf64.replace(0, 4, "RF64");
    // 12 bytes of RIFF header, 8 of chunk header and 16 of format make 36; chopping 6 leaves 10 of
    // the 16 declared format bytes.
    QByteArray truncatedFmt = riffWave(chunk("fmt ", pcmFormat(16)));
    truncatedFmt.chop(6);
    struct Case {
        const char* name;
        std::optional<QByteArray> bytes;  // none: no file at all
        int32_t status;
    };
    // In the last two cases a chunk's declared length covers the fmt chunk, so skipping that chunk
    // passes over fmt.
    const Case cases[] = {
        {"missing file", std::nullopt, -1},
        {"empty file", QByteArray(), -1},
        {"text file", QByteArray("This is not audio at all, just some words.\n"), 265},
        {"RF64", rf64, 265},
        {"another RIFF form", QByteArray(good).replace(8, 4, "AVI "), 265},
        {"header only", good.left(12), 265},
        {"format block cut short by the file's end", truncatedFmt, -1},
        {"fmt nested inside a chunk that claims it",
         riffWave(chunk("LIST", "INFO" + chunk("fmt ", pcmFormat(16)) + chunk("data", kAudio))), 265},
        {"first chunk claims the whole RIFF",
         riffWave(chunk("junk", QByteArray(4, 'x'), true, 0x7fffffff) + chunk("fmt ", pcmFormat(16))), 265},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = c.bytes ? wav(*c.bytes) : path(QStringLiteral("missing.wav"));
        EXPECT_EQ(header(file).status, c.status);
        EXPECT_EQ(GetWaveDuration(file), 0.0f);
        BextChunkInfo bext;
        bext.Description = QStringLiteral("stale");
        QString history = QStringLiteral("stale");
        EXPECT_FALSE(ReadBextChunk(file, bext, history));
        EXPECT_EQ(bext.Description, QString(256, ' '));
        EXPECT_TRUE(history.isEmpty());
        CartChunkInfo cart;
        QString tag = QStringLiteral("stale");
        EXPECT_FALSE(ReadCartChunk(file, cart, tag));
        EXPECT_EQ(cart.Title, QString(64, ' '));
        EXPECT_TRUE(tag.isEmpty());
    }
}

// A format chunk of length 0 fills nothing, so nChannels keeps 5 while the status is still 0; the
// data chunk after it is not counted.
TEST_F(MultimediaAPITest, FmtOfLengthZeroLeavesTheFormatAndFindsNoData)
{
    WaveFormatEx format;
    format.nChannels = 5;
    uint32_t length = 7;
    const QString file = wav(riffWave(chunk("fmt ", {}) + chunk("data", kAudio)));
    EXPECT_EQ(ReadWaveHeader(file, format, length), 0);
    EXPECT_EQ(format.nChannels, 5);
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(GetWaveDuration(file), 0.0f);
}

// The coding history has 40,000 bytes with a NUL at every hundredth; only kMaxVariableText
// characters of it are returned.
TEST_F(MultimediaAPITest, BextFieldsCodingHistoryAndCodePage)
{
    const QByteArray fmt = chunk("fmt ", pcmFormat(16)) + chunk("data", kAudio);
    QByteArray history;
    for (int i = 0; i < 40000; ++i)
        history.append(i % 100 == 0 ? '\0' : char('A' + i % 26));
    // A Description filling its 256 bytes without a NUL; the Originator right after it.
    const QByteArray description = QByteArray(255, 'D') + "\xe9";
    const QString file = wav(riffWave(fmt + chunk("bext", bextFixed(description, "Caf\xe9 Radio") + history)));

    BextChunkInfo info;
    QString codingHistory;
    ASSERT_TRUE(ReadBextChunk(file, info, codingHistory));
    // The 256th byte belongs to the Description, so a field filling its width is read in full and
    // ends at its own width.
    EXPECT_EQ(info.Description, QString(255, 'D') + QChar(0xe9));
    // Text fields end at their first NUL and are padded with spaces to the field width: 10
    // characters and 22 spaces make 32; the 0xE9 byte decodes through page 1252.
    EXPECT_EQ(info.Originator, QString::fromUtf8("Café Radio").leftJustified(32));
    EXPECT_EQ(info.OriginatorReference, QStringLiteral("REF-1").leftJustified(32));
    EXPECT_EQ(info.OriginationDate, "2026-12-13");
    EXPECT_EQ(info.OriginationTime, "10:11:12");
    // Both time-reference words are little-endian, as le32 writes them.
    EXPECT_EQ(info.TimeReferenceLow, 48000u);
    EXPECT_EQ(info.TimeReferenceHigh, 1u);
    EXPECT_EQ(info.Version, 1);
    EXPECT_EQ(info.UMID[63], 63);
    EXPECT_EQ(info.Reserved, QString(190, QChar(0)));  // not cut
    ASSERT_EQ(codingHistory.size(), kMaxVariableText);
    EXPECT_EQ(codingHistory, QString::fromLatin1(history.left(kMaxVariableText)));  // NULs kept

    // The code page that localisation set decodes the same bytes.
    ASSERT_TRUE(CodePage::setCurrent(QStringLiteral("1251")));
    ASSERT_TRUE(ReadBextChunk(file, info, codingHistory));
    // Only the last letter differs, since the other bytes are ASCII and decode alike in both
    // pages.
    EXPECT_EQ(info.Originator.trimmed(), QString::fromUtf8("Cafй Radio"));
}

TEST_F(MultimediaAPITest, BextChunksOfOtherLengths)
{
    const QByteArray fixed = bextFixed("Desc", "Orig");
    struct Case {
        const char* name;
        QByteArray chunkBytes;
        bool found;
        QString originator;
        uint16_t version;
    };
    // The cut-off case declares 5000 bytes but keeps 300 including its 8-byte header: 292 bytes
    // reach past Description (256) and Originator (32), so Originator reads while Version keeps 0.
    const Case cases[] = {
        {"exactly the fixed part", chunk("bext", fixed), true, "Orig", 1},
        // Covers Description and Originator only: the rest keeps its initial value.
        {"shorter than the fixed part", chunk("bext", fixed.left(300)), true, "Orig", 0},
        {"length 0", chunk("bext", {}), false, "", 0},
        {"cut off by the file's end", chunk("bext", fixed, true, 5000).left(300), true, "Orig", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = wav(riffWave(chunk("fmt ", pcmFormat(16)) + c.chunkBytes));
        BextChunkInfo info;
        QString history = QStringLiteral("x");
        EXPECT_EQ(ReadBextChunk(file, info, history), c.found);
        EXPECT_EQ(info.Originator, c.originator.leftJustified(32));
        EXPECT_EQ(info.Version, c.version);
        EXPECT_TRUE(history.isEmpty());
    }
}

// A recording cut off while it was written: every length declares more than the file holds.
// The fields the file still holds are read, and the chunk counts as read.
TEST_F(MultimediaAPITest, ChunksCutOffByTheFileEndGiveTheFieldsThatAreThere)
{
    const QByteArray head = chunk("fmt ", pcmFormat(16)) + chunk("data", kAudio);
    const int fixedStart = 12 + int(head.size()) + 8;  // where the chunk's data begins
    // Keeps the first kept bytes of the chunk's data and drops the rest of the file, while the
    // header still declares the full length.
    auto cutAfter = [&](const char* id, const QByteArray& data, int kept) {
        return wav(riffWave(head + chunk(id, data)).left(fixedStart + kept));
    };

    struct BextCase {
        const char* name;
        int kept;  // bytes of the chunk's data the file holds
        bool found;
        QString originatorReference;
        uint16_t version;
        QString codingHistory;
    };
    const QByteArray bext = bextFixed("Desc", "Orig") + "A=PCM,F=48000";
    // 290 bytes hold Description (256), Originator (32) and 2 bytes of OriginatorReference, hence
    // "RE"; kFixedSize + 5 reaches five characters of history.
    const BextCase bextCases[] = {
        {"in the originator reference", 290, true, "RE", 0, ""},
        {"in the coding history", BextChunkInfo::kFixedSize + 5, true, "REF-1", 1, "A=PCM"},
        {"right after the chunk header", 0, false, "", 0, ""},
    };
    for (const BextCase& c : bextCases) {
        SCOPED_TRACE(c.name);
        BextChunkInfo info;
        QString history;
        EXPECT_EQ(ReadBextChunk(cutAfter("bext", bext, c.kept), info, history), c.found);
        EXPECT_EQ(info.Description.trimmed(), c.found ? "Desc" : "");
        EXPECT_EQ(info.OriginatorReference, c.originatorReference.leftJustified(32));
        EXPECT_EQ(info.Version, c.version);
        EXPECT_EQ(history, c.codingHistory);
    }

    struct CartCase {
        const char* name;
        int kept;
        bool found;
        QString artist;
        int32_t levelReference;
        QString timerUsage;
        QString tagText;
    };
    const QByteArray cart = cartFixed("Title", "Artist") + "  <tag>Morning show</tag>";
    // Artist starts at 68, CutID at 132, LevelReference at 680 and the first timer's usage at 684;
    // so 100 bytes hold "Artist", and 690 hold the usage but only 2 bytes of its value; kFixedSize
    // + 12 keeps "  <tag>Morni", losing its leading blanks.
    const CartCase cartCases[] = {
        {"in the artist", 100, true, "Artist", 0, "    ", ""},
        {"in the first post timer", 690, true, "Artist", -2000, "SEC1", ""},
        {"in the tag text", CartChunkInfo::kFixedSize + 12, true, "Artist", -2000, "SEC1", "<tag>Morni"},
        {"right after the chunk header", 0, false, "", 0, "    ", ""},
    };
    for (const CartCase& c : cartCases) {
        SCOPED_TRACE(c.name);
        CartChunkInfo info;
        QString tag;
        EXPECT_EQ(ReadCartChunk(cutAfter("cart", cart, c.kept), info, tag), c.found);
        EXPECT_EQ(info.Title.trimmed(), c.found ? "Title" : "");
        EXPECT_EQ(info.Artist, c.artist.leftJustified(64));
        // Of the sizes here only 0 and 100 stop before the CUT7 text at offset 132.
        EXPECT_EQ(info.CutID, c.kept > 132 + 4 ? QStringLiteral("CUT7").leftJustified(64) : QString(64, ' '));
        EXPECT_EQ(info.LevelReference, c.levelReference);
        EXPECT_EQ(info.PostTimer[0].Usage, c.timerUsage);
        // The URL is the last fixed field, so only a chunk with its whole fixed part holds it.
        EXPECT_EQ(info.URL.trimmed(), c.kept >= CartChunkInfo::kFixedSize ? "http://example.org/cut7" : "");
        EXPECT_EQ(tag, c.tagText);
    }
}

TEST_F(MultimediaAPITest, CartFieldsAndTagText)
{
    const QByteArray fmt = chunk("fmt ", pcmFormat(16)) + chunk("data", kAudio);
    struct Case {
        const char* name;
        QByteArray tag;
        QString expected;
    };
    // A NUL ends the tag text and keeps the blanks before it; without one, the spaces at both ends
    // are removed but the CR LF stays.
    const Case cases[] = {
        {"NUL-padded", QByteArray("<tag>Morning show</tag>  ") + QByteArray(4000, '\0'), "<tag>Morning show</tag>  "},
        {"no NUL: outer blanks removed", "   <tag>x</tag>\r\n   ", "<tag>x</tag>\r\n"},
        {"none", QByteArray(), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = wav(riffWave(fmt + chunk("cart", cartFixed("Title", QByteArray(64, 'A')) + c.tag)));
        CartChunkInfo info;
        QString tag;
        ASSERT_TRUE(ReadCartChunk(file, info, tag));
        EXPECT_EQ(tag, c.expected);
        EXPECT_EQ(info.Version, "0101");
        EXPECT_EQ(info.Title, QStringLiteral("Title").leftJustified(64));
        EXPECT_EQ(info.Artist, QString(64, 'A'));  // no NUL: full width, the CutID not run into
        EXPECT_EQ(info.CutID, QStringLiteral("CUT7").leftJustified(64));
        EXPECT_EQ(info.Category.trimmed(), "MUSIC");
        EXPECT_EQ(info.StartDate, "2026/01/01");
        EXPECT_EQ(info.EndTime, "23:59:59");
        EXPECT_EQ(info.ProducerAppID.trimmed(), "Havrel");
        // The builders store -2000 and -1 as unsigned 32-bit patterns; they read back negative, so
        // these fields are signed.
        EXPECT_EQ(info.LevelReference, -2000);
        EXPECT_EQ(info.PostTimer[0].Usage, "SEC1");
        EXPECT_EQ(info.PostTimer[0].Value, 1000);
        EXPECT_EQ(info.PostTimer[1].Usage, "EOD ");
        EXPECT_EQ(info.PostTimer[7].Value, -1);
        EXPECT_EQ(info.Reserved, QString(276, ' '));  // cut at the first NUL
        EXPECT_EQ(info.URL.trimmed(), "http://example.org/cut7");
    }
}

TEST_F(MultimediaAPITest, ClearedRecordsHoldTheInitialValues)
{
    // A fresh record has blank text fields of full width, timer usages of four blanks with value
    // -1, and a zero UMID.
    const CartChunkInfo cart;
    EXPECT_EQ(cart.URL, QString(1024, ' '));
    EXPECT_EQ(cart.PostTimer[3].Usage, "    ");
    EXPECT_EQ(cart.PostTimer[3].Value, -1);
    const BextChunkInfo bext;
    EXPECT_EQ(bext.OriginationTime, QString(8, ' '));
    EXPECT_EQ(bext.UMID[0], 0);
}

}  // namespace

namespace {

// The fixed texts keep their widths only if every byte of the code page becomes one
// character, the bytes windows-1252 leaves undefined among them.
TEST_F(MultimediaAPITest, CodePageTurnsEveryByteIntoOneCharacter)
{
    QByteArray all;
    for (int i = 0; i < 256; ++i)
        all.append(char(i));
    EXPECT_EQ(CodePage::current(), "1252");
    const QString text = CodePage::decode(all);
    ASSERT_EQ(text.size(), 256);
    // 0x80 maps to U+20AC; 0x81, left undefined by windows-1252, stays U+0081, so that byte still
    // gives one character.
    EXPECT_EQ(text.at(0x80), QChar(0x20ac));
    EXPECT_EQ(text.at(0x81), QChar(0x81));
    EXPECT_EQ(text.at(0), QChar(0));
    EXPECT_EQ(CodePage::encode(QString::fromUtf8("é€")), QByteArray("\xe9\x80"));

    // A refused name leaves the current page unchanged.
    EXPECT_FALSE(CodePage::setCurrent(QStringLiteral("12345")));
    EXPECT_FALSE(CodePage::setCurrent(QStringLiteral("cp")));
    EXPECT_EQ(CodePage::current(), "1252");
    ASSERT_TRUE(CodePage::setCurrent(QStringLiteral("932")));
    // 932 is a multibyte page: six bytes give three characters.
    EXPECT_EQ(CodePage::decode(QByteArray("\x83\x65\x83\x58\x83\x67")), QString::fromUtf8("テスト"));
}

}  // namespace
