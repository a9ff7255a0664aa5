/*
 * Drives cCSVFile through its read and write paths. OpenForRead takes in the leading # directives
 * (Software, Version, Date, Separator, Fields, any other kept as a comment) and the field names;
 * ReadRecord then returns one record per call until csvEndOfFile, and CloseFile resets every
 * header value. OpenForWrite, WriteHeader, WriteComment, WriteFields and WriteRecord build a file
 * that appears at the target only when CloseFile runs or the object is destroyed. Every call
 * checks the open state and returns a numeric code that ResultText turns into text.
 */
#include "components/files/cCSVFile.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

namespace {

class cCSVFileTest : public HavrelTest {};

// Every record ReadRecord gives until it stops; the code it stopped with.
QList<QStringList> readAllRecords(cCSVFile& csv, int& stoppedWith)
{
    QList<QStringList> records;
    QStringList values;
    // The assignment in the loop condition keeps each returned code, so after the loop it holds
    // the first code other than csvNoError.
    while ((stoppedWith = csv.ReadRecord(values)) == cCSVFile::csvNoError)
        records << values;
    return records;
}

}  // namespace

TEST_F(cCSVFileTest, ReadsFieldNamesAndRecords)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        QStringList fields;
        QList<QStringList> records;
    };
    // The CR LF cases are placed at the reader's piece boundaries. 511 x's plus the CR fill the
    // first 512 bytes, so the LF starts the next piece. 1535 + 1 = 512 + 1024 puts the same split
    // at the end of the second piece. Either way, CR LF must count as one line end.
    const Case cases[] = {
        {"no directives: first line names the fields", "Title,Artist\r\nSong,Singer\r\n",
         {"Title", "Artist"}, {{"Song", "Singer"}}},
        {"fields directive: first data line is a record", "#Software: X\r\n#Fields: a,b\r\n1,2\r\n3,4\r\n",
         {"a", "b"}, {{"1", "2"}, {"3", "4"}}},
        {"lower-case separator directive", "#separator: ;\r\n#Fields: a;b\r\n1;2,5\r\n",
         {"a", "b"}, {{"1", "2,5"}}},
        {"separator directive after the fields", "#Fields: a|b\r\n#Separator: |\r\nx|y\r\n", {"a", "b"}, {{"x", "y"}}},
        {"tab separator", "#Separator: \t\r\n#Fields: a\tb\r\n1\t2\r\n", {"a", "b"}, {{"1", "2"}}},
        {"LF line ends, last line unterminated", "a,b\n1,2\n3,4", {"a", "b"}, {{"1", "2"}, {"3", "4"}}},
        {"CR line ends", "a,b\r1,2\r3,4\r", {"a", "b"}, {{"1", "2"}, {"3", "4"}}},
        {"CR, LF and CR LF mixed", "#Fields: a\r1\n2\r\n3\r", {"a"}, {{"1"}, {"2"}, {"3"}}},
        // The reader looks ahead 512 bytes, then 1024 more, and so on.
        {"CR LF across the end of the first read piece", QByteArray(511, 'x') + "\r\n1\r\n", {QString(511, u'x')},
         {{"1"}}},
        {"CR LF across the end of the second read piece", QByteArray(1535, 'x') + "\r\n1\r\n",
         {QString(1535, u'x')}, {{"1"}}},
        {"quoted field name", "\"Title\",\"Art,ist\"\r\nx,y\r\n", {"Title", "Art,ist"}, {{"x", "y"}}},
        {"quoted values with separators and doubled quotes", "a,b\r\n\"x,y\",\"say \"\"hi\"\"\"\r\n",
         {"a", "b"}, {{"x,y", "say \"hi\""}}},
        {"quote inside a plain value is literal", "a,b\r\nit's 5\" tall,x\"\r\n", {"a", "b"},
         {{"it's 5\" tall", "x\""}}},
        {"text after a closing quote is kept", "a,b\r\n\"Hello\" World,x\r\n", {"a", "b"}, {{"Hello World", "x"}}},
        {"empty fields and trailing separators", "a,b,c\r\n,,\r\n1,2,\r\n\"\",,\"\"\r\n", {"a", "b", "c"},
         {{"", "", ""}, {"1", "2", ""}, {"", "", ""}}},
        {"an empty line leaves the values unchanged", "a\r\n1\r\n\r\n2\r\n", {"a"}, {{"1"}, {"1"}, {"2"}}},
        {"ANSI text", "T\xe9l\xe9,Price\r\n\x80" "5,\xa3" "3\r\n", {QString::fromUtf8("Télé"), "Price"},
         {{QString::fromUtf8("€5"), QString::fromUtf8("£3")}}},
        {"UTF-8 with a byte order mark", "\xEF\xBB\xBF#Fields: T\xC3\xA9l\xC3\xA9\r\nx\r\n",
         {QString::fromUtf8("Télé")}, {{"x"}}},
    };
    // The ANSI case reads 0x80 as € and 0xA3 as £, their Windows-1252 meanings, while the case
    // with a UTF-8 byte order mark reads its multi-byte é as UTF-8. An empty line returns
    // csvNoError with the previous values left in place.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cCSVFile csv;
        // OpenForRead returns 0 once the header is parsed, so FieldNames is filled before any
        // ReadRecord.
        ASSERT_EQ(csv.OpenForRead(writeFile(path("in.csv"), c.bytes)), 0);
        EXPECT_EQ(csv.CsvState(), cCSVFile::csvReading);
        EXPECT_EQ(csv.FieldNames(), c.fields);
        int stopped = -1;
        EXPECT_EQ(readAllRecords(csv, stopped), c.records);
        // Running out of lines, even after an unterminated last line, must end with csvEndOfFile,
        // not a read error.
        EXPECT_EQ(stopped, cCSVFile::csvEndOfFile);
        EXPECT_EQ(csv.CloseFile(), 0);
    }
}

// Programs that never quote write a value that begins with a double quote as it is. A line
// whose quotes do not balance is theirs: it is split at every separator and never takes in
// the lines after it.
TEST_F(cCSVFileTest, LinesWhoseQuotesDoNotBalanceAreSplitAtEverySeparator)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        QStringList fields;
        QList<QStringList> records;
    };
    // A line with an unbalanced quote is split at every separator with its quotes kept, so a line
    // can give fewer values than there are fields, as the "one line does. In a field list or
    // #Fields line the stray quote is dropped instead.
    const Case cases[] = {
        {"a value opening a quote it never closes", "a,b\r\n\"open,x\r\nmore,y\r\n", {"a", "b"},
         {{"\"open", "x"}, {"more", "y"}}},
        {"a later line's quote does not close it", "a,b\r\n\"Best of,x\r\nTune 12\",y\r\nlast,z\r\n", {"a", "b"},
         {{"\"Best of", "x"}, {"Tune 12\"", "y"}, {"last", "z"}}},
        {"one unclosed value makes the whole line plain", "a,b\r\n\"Heroes\" (live),\"Bowie\r\n", {"a", "b"},
         {{"\"Heroes\" (live)", "\"Bowie"}}},
        {"a quoted value cannot run past its line", "a,b\r\n\"one\r\ntwo\",z\r\nnext,line\r\n", {"a", "b"},
         {{"\"one"}, {"two\"", "z"}, {"next", "line"}}},
        {"the last line, unterminated", "a,b\r\n1,2\r\n\"x,y", {"a", "b"}, {{"1", "2"}, {"\"x", "y"}}},
        {"CR line ends", "a,b\r\"x,y\r3,4\r", {"a", "b"}, {{"\"x", "y"}, {"3", "4"}}},
        {"field list with an unclosed quote", "a,\"b\r\n1,2\r\n", {"a", "b"}, {{"1", "2"}}},
        {"fields directive with an unclosed quote", "#Fields: \"a;b\r\n#Separator: ;\r\n1;2\r\n", {"a", "b"},
         {{"1", "2"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cCSVFile csv;
        ASSERT_EQ(csv.OpenForRead(writeFile(path("in.csv"), c.bytes)), 0);
        EXPECT_EQ(csv.FieldNames(), c.fields);
        // A loop reading to the end of the file ends.
        QList<QStringList> records;
        QStringList values;
        int code = cCSVFile::csvNoError;
        // The cap of ten calls turns a reader that never reaches the end into a failure rather
        // than a hung test.
        for (int calls = 0; calls < 10 && (code = csv.ReadRecord(values)) == cCSVFile::csvNoError; ++calls)
            records << values;
        EXPECT_EQ(code, cCSVFile::csvEndOfFile);
        EXPECT_EQ(records, c.records);
        EXPECT_EQ(csv.CloseFile(), 0);
    }
}

TEST_F(cCSVFileTest, HeaderDirectivesAndCommentsAreKept)
{
    // The key is matched in any case and its value is trimmed. A # line with an unknown key, or
    // with no colon, goes into Comments whole, minus the #.
    const QString file = writeFile(path("h.csv"),
                                   "#SOFTWARE:  Tool v1.2.3 \r\n#Version: 4\r\n#Date: 1/2/2026 10:00:00\r\n"
                                   "#Station: Radio One: North\r\n#no colon\r\n#Fields: Interpret,ItemTitle\r\n"
                                   "Band,Tune\r\n");
    cCSVFile csv;
    ASSERT_EQ(csv.OpenForRead(file), 0);
    EXPECT_EQ(csv.FileName(), file);
    EXPECT_EQ(csv.Software(), "Tool v1.2.3");
    EXPECT_EQ(csv.Version(), "4");
    EXPECT_EQ(csv.Date(), "1/2/2026 10:00:00");
    EXPECT_EQ(csv.Comments(), QStringList({"Station: Radio One: North", "no colon"}));
    // ReadRawLine returns the next line unsplit, and an empty string once the lines are used up.
    EXPECT_EQ(csv.ReadRawLine(), "Band,Tune");
    EXPECT_EQ(csv.ReadRawLine(), "");

    // CloseFile clears the file name, directives, comments and fields, and restores the comma
    // separator.
    csv.CloseFile();
    EXPECT_EQ(csv.CsvState(), cCSVFile::csvClosed);
    EXPECT_TRUE(csv.FileName().isEmpty());
    EXPECT_TRUE(csv.Software().isEmpty());
    EXPECT_TRUE(csv.Comments().isEmpty());
    EXPECT_EQ(csv.FieldCount(), 0);
    EXPECT_EQ(csv.Separator(), ",");
}

TEST_F(cCSVFileTest, FieldLookups)
{
    cCSVFile csv;
    // FieldIndex is one-based and ignores case, giving 0 for an unknown or empty name; the quotes
    // around a field name are removed when it is read.
    ASSERT_EQ(csv.OpenForRead(writeFile(path("f.csv"), "Interpret,\"ItemTitle\",Composer\r\n")), 0);
    const QStringList record{"Band", "Tune"};
    EXPECT_EQ(csv.FieldCount(), 3);
    EXPECT_EQ(csv.FieldIndex("interpret"), 1);
    EXPECT_EQ(csv.FieldIndex("ItemTitle"), 2);
    EXPECT_EQ(csv.FieldIndex("Title"), 0);
    EXPECT_EQ(csv.FieldIndex(""), 0);
    EXPECT_EQ(csv.FieldName(1), "Interpret");
    EXPECT_EQ(csv.FieldName(0), "");
    // FieldName gives an empty string for 0 and for any index past the last field.
    EXPECT_EQ(csv.FieldName(4), "");
    EXPECT_EQ(csv.FieldValue("ITEMTITLE", record), "Tune");
    EXPECT_EQ(csv.FieldValue("Title", record), "");
    // Composer is field 3 but the record holds two values, so the lookup gives an empty string
    // rather than failing.
    EXPECT_EQ(csv.FieldValue("Composer", record), "");  // record too short
    EXPECT_EQ(csv.FieldValue("", record), "");
}

TEST_F(cCSVFileTest, ResultTexts)
{
    cCSVFile csv;
    // Code 3 gives an empty text; 104, 106 and any unlisted code give the generic text. 106 is
    // also the code ReadRecord ends with at end of file, as the bad-record test shows.
    const std::pair<int, QString> texts[] = {
        {0, "No Error"},
        {1, "You already have a CSV file open."},
        {2, "Invalid Parameter"},
        {3, ""},
        {4, "There is no file open to read or write from"},
        {100, "The file you are overwriting could not be deleted."},
        {101, "The file you are opening already exists"},
        {102, "The file does not exist"},
        {103, "Error writing data to the file"},
        {104, "Unknown Error Code"},
        {105, "Error reading data from the file"},
        {106, "Unknown Error Code"},
        {-1, "Unknown Error Code"},
    };
    for (const auto& [code, text] : texts)
        EXPECT_EQ(csv.ResultText(code), text) << code;

    ASSERT_EQ(csv.OpenForRead(writeFile(path("r.csv"), "a\r\n")), 0);
    // The text for code 4 depends on the open state: once a file is open for reading or writing,
    // it names the wrong direction.
    EXPECT_EQ(csv.ResultText(4), "You tried to write to file open for reading");
    csv.CloseFile();
    // The third argument is the version written into #Version. The fourth, optional, is the
    // separator, a comma when left out.
    ASSERT_EQ(csv.OpenForWrite(path("w.csv"), false, "1"), 0);
    EXPECT_EQ(csv.ResultText(4), "You tried to read from a file open for writing");
}

TEST_F(cCSVFileTest, OperationsRefusedInTheWrongState)
{
    cCSVFile csv;
    // values starts with a marker so the test can see that refused reads leave it untouched.
    QStringList values{"kept"};
    EXPECT_EQ(csv.ReadRecord(values), cCSVFile::csvWrongState);
    EXPECT_EQ(csv.WriteRecord({"x"}), cCSVFile::csvWrongState);
    EXPECT_EQ(csv.WriteFields({"x"}), cCSVFile::csvWrongState);
    EXPECT_EQ(csv.WriteComment("k", "t"), cCSVFile::csvWrongState);
    EXPECT_EQ(csv.WriteHeader(QCoreApplication::instance()), cCSVFile::csvWrongState);
    EXPECT_EQ(csv.ReadRawLine(), "");
    EXPECT_EQ(csv.CloseFile(), 0);
    EXPECT_EQ(csv.OpenForRead(""), cCSVFile::csvInvalidParameter);
    EXPECT_EQ(csv.OpenForWrite("", true, "1"), cCSVFile::csvInvalidParameter);
    // An empty separator is refused just like an empty path.
    EXPECT_EQ(csv.OpenForWrite(path("s.csv"), true, "1", ""), cCSVFile::csvInvalidParameter);

    const QString file = writeFile(path("r.csv"), "a\r\n1\r\n");
    ASSERT_EQ(csv.OpenForRead(file), 0);
    EXPECT_EQ(csv.WriteRecord({"x"}), cCSVFile::csvWrongState);
    EXPECT_EQ(csv.OpenForRead(file), cCSVFile::csvAlreadyOpen);
    EXPECT_EQ(csv.OpenForWrite(path("w.csv"), true, "1"), cCSVFile::csvAlreadyOpen);
    EXPECT_EQ(csv.OpenForWrite("", true, "1"), cCSVFile::csvInvalidParameter);  // the path is checked first
    EXPECT_EQ(csv.FileName(), file);
    csv.CloseFile();

    ASSERT_EQ(csv.OpenForWrite(path("w.csv"), true, "1"), 0);
    EXPECT_EQ(csv.ReadRecord(values), cCSVFile::csvWrongState);
    EXPECT_EQ(values, QStringList{"kept"});
    EXPECT_EQ(csv.ReadRawLine(), "");
    EXPECT_EQ(csv.OpenForRead(file), cCSVFile::csvAlreadyOpen);
    EXPECT_EQ(csv.WriteRecord({}), cCSVFile::csvInvalidParameter);
    EXPECT_EQ(csv.WriteRecord({"x", "one\ntwo"}), cCSVFile::csvInvalidParameter);  // a record is one line
    EXPECT_EQ(csv.WriteRecord({"one\rtwo"}), cCSVFile::csvInvalidParameter);
    EXPECT_EQ(csv.WriteFields({}), cCSVFile::csvInvalidParameter);
    EXPECT_EQ(csv.WriteFields({"a\nb"}), cCSVFile::csvInvalidParameter);
    EXPECT_EQ(csv.WriteComment("a:b", "t"), cCSVFile::csvInvalidParameter);
    EXPECT_EQ(csv.WriteHeader(nullptr), cCSVFile::csvInvalidParameter);
    QObject other;
    // WriteHeader accepts only the application object; nullptr and any other QObject are refused.
    EXPECT_EQ(csv.WriteHeader(&other), cCSVFile::csvInvalidParameter);
    EXPECT_EQ(csv.CloseFile(), 0);
}

TEST_F(cCSVFileTest, WritesTheHeaderAndRecordsThatReadBack)
{
    // The application name and version feed the header, so they are set here and put back after
    // the file is closed.
    const QString savedName = QCoreApplication::applicationName();
    const QString savedVersion = QCoreApplication::applicationVersion();
    QCoreApplication::setApplicationName("Havrel Manager");
    QCoreApplication::setApplicationVersion("3.2");

    const QString file = path("out.csv");
    cCSVFile csv;
    // Semicolon separator and version 7, without permission to replace an existing file.
    ASSERT_EQ(csv.OpenForWrite(file, false, "7", ";"), 0);
    EXPECT_EQ(csv.CsvState(), cCSVFile::csvWriting);
    EXPECT_EQ(csv.WriteHeader(QCoreApplication::instance()), 0);
    // Line breaks in a comment's text are not refused: CR and LF each become a space, giving "two
    // lines" with two spaces.
    EXPECT_EQ(csv.WriteComment("Note", "two\r\nlines"), 0);
    EXPECT_EQ(csv.WriteFields({"Title", "Art;ist"}), 0);
    // WriteFields also fills the field list, so FieldIndex works while writing.
    EXPECT_EQ(csv.FieldIndex("art;ist"), 2);
    const QList<QStringList> records{{"Plain", QString::fromUtf8("Caf\u00e9 \u20ac")},
                                     {"a;b", "say \"hi\""},
                                     {"\"open", ""},
                                     {"\"", " \"x\" "}};
    for (const QStringList& record : records)
        EXPECT_EQ(csv.WriteRecord(record), 0);
    EXPECT_FALSE(QFile::exists(file)) << "nothing appears before the file is complete";
    EXPECT_EQ(csv.CloseFile(), 0);
    QCoreApplication::setApplicationName(savedName);
    QCoreApplication::setApplicationVersion(savedVersion);

    // Split on LF, each line keeps its CR. The record lines hold raw bytes, with é and € written
    // in Windows-1252 as 0xE9 and 0x80.
    const QList<QByteArray> lines = readFile(file).split('\n');
    ASSERT_GE(lines.size(), 7);
    // The header runs Software (the name, then v and the version padded to three parts, 3.2 giving
    // 3.2.0), then Version, Separator and Date.
    EXPECT_EQ(lines[0], "#Software: Havrel Manager v3.2.0\r");
    EXPECT_EQ(lines[1], "#Version: 7\r");
    EXPECT_EQ(lines[2], "#Separator: ;\r");
    EXPECT_TRUE(lines[3].startsWith("#Date: ") && lines[3].size() > 9);
    EXPECT_EQ(lines[4], "#Note: two  lines\r");
    // A value holding the separator or a double quote is enclosed in quotes with its inner quotes
    // doubled, both in the field names and in the records that follow.
    EXPECT_EQ(lines[5], "#Fields: Title;\"Art;ist\"\r");
    EXPECT_EQ(lines[6], "Plain;Caf\xe9 \x80\r");
    EXPECT_EQ(lines[7], "\"a;b\";\"say \"\"hi\"\"\"\r");

    ASSERT_EQ(csv.OpenForRead(file), 0);
    EXPECT_EQ(csv.Software(), "Havrel Manager v3.2.0");
    EXPECT_EQ(csv.Version(), "7");
    EXPECT_EQ(csv.Separator(), ";");
    EXPECT_EQ(csv.FieldNames(), QStringList({"Title", "Art;ist"}));
    EXPECT_EQ(csv.Comments(), QStringList{"Note: two  lines"});
    int stopped = -1;
    // Records that open with a quote or hold only a quote still read back exactly as written.
    EXPECT_EQ(readAllRecords(csv, stopped), records);
    EXPECT_EQ(stopped, cCSVFile::csvEndOfFile);
    EXPECT_EQ(csv.ResultText(stopped), "Unknown Error Code");
}

TEST_F(cCSVFileTest, ExistingFilesAreReplacedOnlyWhenAskedAndComplete)
{
    const QByteArray old = "old,content\r\n";
    const QString file = writeFile(path("keep.csv"), old);
    cCSVFile csv;
    // Without permission to overwrite, an existing file gives csvFileExists, the state stays
    // closed and the file is untouched.
    EXPECT_EQ(csv.OpenForWrite(file, false, "1"), cCSVFile::csvFileExists);
    EXPECT_EQ(csv.CsvState(), cCSVFile::csvClosed);
    EXPECT_EQ(readFile(file), old);

    ASSERT_EQ(csv.OpenForWrite(file, true, "1"), 0);
    EXPECT_EQ(csv.WriteRecord({"new"}), 0);
    // With permission, the old content remains until CloseFile replaces it.
    EXPECT_EQ(readFile(file), old);
    EXPECT_EQ(csv.CloseFile(), 0);
    EXPECT_EQ(readFile(file), "new\r\n");

    // Destroyed without CloseFile: what was written is kept, over an old file or as a new one.
    for (const QString& target : {file, path("new.csv")}) {
        {
            cCSVFile leftOpen;
            ASSERT_EQ(leftOpen.OpenForWrite(target, true, "1"), 0);
            EXPECT_EQ(leftOpen.WriteFields({"Title", "Artist"}), 0);
            EXPECT_EQ(leftOpen.WriteRecord({"Song", "Singer"}), 0);
        }
        // Destruction finishes the file as CloseFile would, with the default comma and no header
        // lines besides #Fields, since WriteHeader was not called.
        EXPECT_EQ(readFile(target), "#Fields: Title,Artist\r\nSong,Singer\r\n") << target.toStdString();
    }

    ASSERT_TRUE(QDir().mkpath(path("folder.csv")));
    // A directory at the target cannot be removed, giving csvCannotDelete; a target in a missing
    // folder gives csvOpenFailed. Neither leaves the object open.
    EXPECT_EQ(csv.OpenForWrite(path("folder.csv"), true, "1"), cCSVFile::csvCannotDelete);
    EXPECT_EQ(csv.OpenForWrite(path("missing/x.csv"), true, "1"), cCSVFile::csvOpenFailed);
    EXPECT_EQ(csv.CsvState(), cCSVFile::csvClosed);
}

TEST_F(cCSVFileTest, BadFilesGiveAResultCodeAndChangeNothing)
{
    cCSVFile csv;
    // A path that does not exist gives csvFileMissing, and a directory gives csvOpenFailed.
    EXPECT_EQ(csv.OpenForRead(path("absent.csv")), cCSVFile::csvFileMissing);
    EXPECT_EQ(csv.OpenForRead(root()), cCSVFile::csvOpenFailed);

    ASSERT_EQ(csv.OpenForRead(writeFile(path("empty.csv"), "")), 0);
    EXPECT_EQ(csv.FieldCount(), 0);
    QStringList values{"kept"};
    // An empty file opens with no fields, and the first ReadRecord already reports the end,
    // leaving values as they were.
    EXPECT_EQ(csv.ReadRecord(values), cCSVFile::csvEndOfFile);
    csv.CloseFile();

    struct Refused {
        const char* name;
        QByteArray bytes;
    };
    // Binary content, or a first line of 4 MiB plus 10 bytes, is refused at open with
    // csvReadError, leaving the object closed and without fields.
    const Refused refusedAtOpen[] = {
        {"binary garbage", QByteArray("\x1f\x8b\x08\0\0\0\0\0\0\x03\xed\xbd\n\x07", 14)},
        {"one line longer than any record", QByteArray(4 * 1024 * 1024 + 10, 'x')},
    };
    for (const Refused& c : refusedAtOpen) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(csv.OpenForRead(writeFile(path("bad.csv"), c.bytes)), cCSVFile::csvReadError);
        EXPECT_EQ(csv.CsvState(), cCSVFile::csvClosed);
        EXPECT_EQ(csv.FieldCount(), 0);
    }

    // A line that cannot be a record gives a read error once; the reading goes on after it,
    // so a loop reading to the end of the file ends.
    struct BadRecords {
        const char* name;
        QByteArray bytes;
        QList<int> codes;
        QList<QStringList> records;
    };
    // 105 is csvReadError and 106 is csvEndOfFile, so each bad line reports once and the next good
    // line still comes back as a record; the second case has two failing lines before its last one
    // reads.
    const BadRecords badRecords[] = {
        {"binary bytes in a data line", QByteArray("a,b\r\nx\0y,z\r\n1,2\r\n", 17), {105, 0, 106}, {{"1", "2"}}},
        {"binary file with a text-like first line", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), {105, 105, 0, 106},
         {{"IHDR"}}},
        {"a data line longer than any record", "a\r\n" + QByteArray(4 * 1024 * 1024 + 10, 'x') + "\r\n2\r\n", {105, 0, 106},
         {{"2"}}},
    };
    for (const BadRecords& c : badRecords) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(csv.OpenForRead(writeFile(path("bad.csv"), c.bytes)), 0);
        QList<int> codes;
        QList<QStringList> records;
        values = {"kept"};
        // As above, ten calls at most; the loop ends as soon as csvEndOfFile arrives.
        for (int calls = 0; calls < 10 && (codes.isEmpty() || codes.last() != cCSVFile::csvEndOfFile); ++calls) {
            const QStringList before = values;
            codes << csv.ReadRecord(values);
            if (codes.last() == cCSVFile::csvNoError)
                records << values;
            else
                EXPECT_EQ(values, before) << "a failed read leaves the values";
        }
        EXPECT_EQ(codes, c.codes);
        EXPECT_EQ(records, c.records);
        csv.CloseFile();
    }
}
