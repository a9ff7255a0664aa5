/*
 * Builds RIFF WAVE files byte by byte and checks that RiffReader keeps each subchunk inside its
 * parent and inside the file, and that reads and seeks stop at the file end. walk descends into
 * the RIFF chunk, then searches for five names in turn and records where each found chunk's data
 * starts and how much of it is present.
 */
#include "MultimediaAPITestFiles.h"
#include "support/TestEnvironment.h"

#include "components/RiffReader.h"

using namespace wavfiles;

namespace {

class RiffReaderTest : public HavrelTest {};

// The names of the subchunks a walk of the RIFF WAVE chunk meets, in order.
QStringList walk(const QString& file)
{
    RiffReader reader;
    if (reader.open(file) != RiffReader::Ok)
        return {QStringLiteral("cannot open")};
    RiffReader::Chunk riff;
    if (reader.descendRiff(riff, RiffReader::fourCC("WAVE")) != RiffReader::Ok)
        return {QStringLiteral("no RIFF")};
    QStringList names;
    // Searching for a name no chunk has walks every chunk; the reader stops at the end.
    RiffReader::Chunk chunk;
    const char ids[][5] = {"fmt ", "LIST", "data", "cart", "zzzz"};
    for (const auto& id : ids) {
        // Each search restarts four bytes into the RIFF data, just past the WAVE form type, so
        // every name is sought from the first subchunk.
        reader.seek(riff.dataOffset + 4);
        if (reader.descend(chunk, riff, RiffReader::fourCC(id)) == RiffReader::Ok) {
            // Recorded as "name@dataOffset+available", for example "data@34+2".
            names << QStringLiteral("%1@%2+%3").arg(QLatin1String(id, 4)).arg(chunk.dataOffset).arg(chunk.available);
            EXPECT_EQ(reader.ascend(chunk), RiffReader::Ok);
            EXPECT_LE(reader.position(), reader.fileSize());
        }
    }
    return names;
}

TEST_F(RiffReaderTest, ChunkBoundsNeverLeaveTheParentOrTheFile)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        QStringList expected;
    };
    // The RIFF header takes 12 bytes and each chunk header 8, so the first data starts at 20.
    // After the odd five-byte LIST, the next header starts at 26 when a pad byte is present (data
    // at 34) or at 25 when it is not (data at 33). Declared sizes that reach past the file or past
    // the RIFF chunk are cut to what is there; the cart chunk outside the RIFF chunk and two
    // trailing bytes that are too short to be a header are not found.
    const Case cases[] = {
        {"odd LIST with pad byte", riffWave(chunk("LIST", "INFOa") + chunk("data", "xy")),
         {"LIST@20+5", "data@34+2"}},
        {"odd LIST without pad byte", riffWave(chunk("LIST", "INFOa", false) + chunk("data", "xy")),
         {"LIST@20+5", "data@33+2"}},
        {"data longer than the file", riffWave(chunk("data", "xyz", true, 1000000)), {"data@20+4"}},
        {"chunk longer than its RIFF", riffWave(chunk("fmt ", "abcd", true, 100)) + chunk("cart", "zz"),
         {"fmt @20+4"}},
        {"a header cut short", riffWave(chunk("data", "xy")) + "ca", {"data@20+2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(walk(writeFile(path(QStringLiteral("f.wav")), c.bytes)), c.expected);
    }
}

// The file is 22 bytes long: a 12-byte RIFF header, an 8-byte data header and two data bytes. A
// read from 20 therefore gets those two bytes, the next read gets none, and a seek to 23 is
// refused.
TEST_F(RiffReaderTest, ReadsStopAtTheFileEnd)
{
    RiffReader reader;
    const QString file = writeFile(path(QStringLiteral("f.wav")), riffWave(chunk("data", "xy")));
    ASSERT_EQ(reader.open(file), RiffReader::Ok);
    char buffer[64];
    EXPECT_EQ(reader.seek(20), RiffReader::Ok);
    EXPECT_EQ(reader.read(buffer, 64), 2);
    EXPECT_EQ(reader.read(buffer, 64), 0);
    EXPECT_EQ(reader.seek(23), RiffReader::CannotSeek);
    EXPECT_EQ(reader.open(path(QStringLiteral("none.wav"))), RiffReader::CannotOpen);
}

}  // namespace
