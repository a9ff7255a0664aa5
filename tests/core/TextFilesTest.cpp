/*
 * Tests ReadTextLine, which returns one line of an open, readable QFile with carriage returns
 * removed. Also tests CopyTextToBytes, which writes text into every byte of a fixed-size byte
 * array.
 */
#include "core/TextFiles.h"
#include "support/TestEnvironment.h"

#include <QFile>

using namespace brGeneral;

namespace {

// Every line ReadTextLine gives until the file is at its end.
QStringList readAllLines(QFile& file)
{
    QStringList lines;
    // Looping on atEnd means a final line feed ends the last line without adding an extra empty
    // one.
    while (!file.atEnd())
        lines << ReadTextLine(&file);
    return lines;
}

class TextFilesTest : public HavrelTest {};

}  // namespace

TEST_F(TextFilesTest, ReadTextLineSplitsOnLineFeedsAndDropsCarriageReturns)
{
    struct Case {
        QByteArray bytes;
        QStringList lines;
    };
    // Carriage returns are dropped wherever they stand, even mid-line, so "a\rb" gives "ab". Bytes
    // are taken as Latin-1, so 0xE9 and 0xA3 come back as é and £.
    const Case cases[] = {
        {"one\r\ntwo\r\n", {"one", "two"}},
        {"one\ntwo\n", {"one", "two"}},
        {"one\ntwo", {"one", "two"}},
        {"\n\r\nthree\n\n", {"", "", "three", ""}},
        {"a\rb\r\n", {"ab"}},
        {"caf\xe9 \xa3" "5\n", {QString::fromUtf8("café £5")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes.toStdString());
        QFile file(writeFile(path("lines.txt"), c.bytes));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));

        EXPECT_EQ(readAllLines(file), c.lines);
        EXPECT_EQ(ReadTextLine(&file), QString()) << "at the end";
    }
}

// A null pointer, a closed file and a write-only file each give an empty string.
TEST_F(TextFilesTest, ReadTextLineWithoutAnOpenFileGivesNothing)
{
    EXPECT_EQ(ReadTextLine(nullptr), QString());

    QFile closed(writeFile(path("closed.txt"), "text\n"));
    EXPECT_EQ(ReadTextLine(&closed), QString());

    QFile writeOnly(path("closed.txt"));
    ASSERT_TRUE(writeOnly.open(QIODevice::WriteOnly | QIODevice::Append));
    EXPECT_EQ(ReadTextLine(&writeOnly), QString());
}

TEST_F(TextFilesTest, CopyTextToBytesFillsTheWholeArray)
{
    struct Case {
        qsizetype size;
        QString text;
        QByteArray expected;
    };
    // Short text is padded with NUL bytes, long text is cut at the array size, and a zero-size
    // array stays empty. é fits in one Latin-1 byte, 0xE9, while € has no Latin-1 byte and becomes
    // '?'.
    const Case cases[] = {
        {6, "abc", QByteArray("abc\0\0\0", 6)},
        {3, "abcdef", "abc"},
        {3, "", QByteArray(3, '\0')},
        {0, "abc", ""},
        {4, QString::fromUtf8("é€x"), QByteArray("\xe9?x\0", 4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        // Filled with Z so that any byte the copy leaves unwritten shows up in the comparison.
        QByteArray bytes(c.size, 'Z');

        CopyTextToBytes(bytes, c.text);

        EXPECT_EQ(bytes, c.expected);
    }
}
