/*
 * Checks how reconciliation lines become fixed-width bytes and how they are written to one file
 * per day. Each test builds lines with the local line() helper against the settings made in SetUp.
 * It then compares the output of lineBytes and fileBytes, or the files and outcome that
 * ReconciliationFiles::write and generate leave under the rec folder. Some tests switch the
 * process-wide code page, so TearDown sets the default back for the tests that follow. The last
 * test starts from recorded plays in a PlayLogsModel and the station's settings file, so the same
 * byte layout is checked from end to end.
 */
#include "reports/ReconciliationFiles.h"

#include "components/PlayoutGeneral.h"
#include "core/CodePage.h"
#include "reports/AdvertLog_FN.h"

#include "PlayLogsStation.h"

#include <QDir>
#include <QFile>

namespace {

using AdvertLog_FN::ReconciliationLine;

class ReconciliationFilesTest : public PlayLogsStationTest {
protected:
    void SetUp() override
    {
        PlayLogsStationTest::SetUp();
        // Field order is folder, file prefix, date format, station code, as the HDR file names and
        // the HVR1 column in the expected bytes show.
        settings = {path("rec"), QStringLiteral("HDR"), QStringLiteral("yyyyMMdd"), QStringLiteral("HVR1")};
    }
    void TearDown() override
    {
        // An ASSERT that fails leaves its test early, so the code page is put back here rather
        // than at the end of each test; otherwise a test that fails after switching it would leave
        // another code page for the tests after it.
        CodePage::setCurrent(QString::number(CodePage::kDefaultCodePage));
        PlayLogsStationTest::TearDown();
    }

    ReconciliationSettings settings;
};

// Builds a line in field order: day, time text, cart number, description, seconds played,
// reference.
ReconciliationLine line(int day, const QString& time, int cart, const QString& description, double played,
                        const QString& reference)
{
    return {day, time, cart, description, played, reference};
}

}  // namespace

// The first case shows the layout: the time, the station code padded to 4, the cart right-aligned
// in 8, the description left-aligned in 30, the seconds played rounded and right-aligned in 4
// (12.6 gives 13), then the reference unpadded. Each field is split by '|' and the line ends with
// CRLF.
TEST_F(ReconciliationFilesTest, ALineHasItsFieldsAtFixedColumns)
{
    struct Case {
        const char* what;
        ReconciliationLine line;
        QByteArray bytes;
    };
    // Numbers wider than their column are kept whole (12345 takes 5 bytes in a column of 4). Text
    // is cut or padded to its width. '|', a lone CR and a lone LF each become one space, and a
    // CRLF pair becomes a single space.
    const QList<Case> cases{
        {"the usual line", line(kDay, "14:03:27", 10042, "Morning Jingle", 12.6, "P45000-1-3"),
         "14:03:27|HVR1|   10042|Morning Jingle                |  13|P45000-1-3\r\n"},
        {"half a second rounds up, no reference", line(kDay, "00:00:00", 1, "", 0.5, ""),
         "00:00:00|HVR1|       1|                              |   1|\r\n"},
        {"a long description is cut", line(kDay, "23:59:59", 7, "A description much longer than thirty", 3.4, "R"),
         "23:59:59|HVR1|       7|A description much longer than|   3|R\r\n"},
        {"a \"|\" adds no field", line(kDay, "10:00:00", 7, "Rock|Pop", 60, "A|B"),
         "10:00:00|HVR1|       7|Rock Pop                      |  60|A B\r\n"},
        {"too-wide numbers are written whole", line(kDay, "10:00:00", 99999999, "Long", 12345.4, "X"),
         "10:00:00|HVR1|99999999|Long                          |12345|X\r\n"},
        {"line breaks become spaces", line(kDay, "10:00:00", 5, "Two\r\nlines", 1, "a\nb"),
         "10:00:00|HVR1|       5|Two lines                     |   1|a b\r\n"},
        {"a lone carriage return is a space too", line(kDay, "10:00:00", 5, "A\rB\r", 1, "x\r"),
         "10:00:00|HVR1|       5|A B                           |   1|x \r\n"},
        {"the code page's letters", line(kDay, "10:00:00", 5, QString::fromUtf8("Café"), 1, QString::fromUtf8("é")),
         "10:00:00|HVR1|       5|Caf\xe9                          |   1|\xe9\r\n"},
        {"letters beyond the code page as their nearest",
         line(kDay, "10:00:00", 5, QString::fromUtf8("Zoë Łukasz Ω"), 1, QString::fromUtf8("Łódź")),
         "10:00:00|HVR1|       5|Zo\xeb Lukasz ?                  |   1|L\xf3" "dz\r\n"},
    };
    QList<ReconciliationLine> all;
    QByteArray allBytes;
    for (const Case& c : cases) {
        EXPECT_EQ(AdvertLog_FN::lineBytes(settings, c.line), c.bytes) << c.what;
        EXPECT_EQ(AdvertLog_FN::fileBytes(settings, {c.line}), c.bytes) << c.what;
        all << c.line;
        allBytes += c.bytes;
    }
    // All cases in one list must give exactly the lines joined in list order, so fileBytes adds no
    // header, separator or trailer.
    EXPECT_EQ(AdvertLog_FN::fileBytes(settings, all), allBytes);
    // A character outside the code page still takes one byte of its field.
    EXPECT_EQ(AdvertLog_FN::fileBytes(settings, {line(kDay, "10:00:00", 5, QString::fromUtf8("Ω😀"), 1, "")}),
              AdvertLog_FN::lineBytes(settings, line(kDay, "10:00:00", 5, QString::fromUtf8("Ω😀"), 1, "")));

    // A nearest letter of two takes two bytes of its field, and the field stays its width.
    ASSERT_TRUE(CodePage::setCurrent("1251"));
    // Under 1251, ß, Æ and Þ are written as ss, AE and TH. 'Strasse AE TH ' is then 14 bytes, so
    // only 16 of the 30 x's fit and the field still takes exactly 30 bytes. The reference ë
    // becomes e.
    const ReconciliationLine wide = line(kDay, "10:00:00", 5, QString::fromUtf8("Straße Æ Þ ") + QString(30, 'x'), 1,
                                         QString::fromUtf8("Zoë"));
    const QByteArray wideBytes = "10:00:00|HVR1|       5|Strasse AE TH xxxxxxxxxxxxxxxx|   1|Zoe\r\n";
    EXPECT_EQ(AdvertLog_FN::lineBytes(settings, wide), wideBytes);
    EXPECT_EQ(AdvertLog_FN::fileBytes(settings, {wide}), wideBytes);
    // Switched back at once so the station-code check below runs in the one-byte layout the other
    // cases expect.
    ASSERT_TRUE(CodePage::setCurrent("1252"));

    // A station code shorter than 4 is padded on the right, giving 'AB  '.
    ReconciliationSettings shortCode = settings;
    shortCode.stationCode = "AB";
    EXPECT_EQ(AdvertLog_FN::lineBytes(shortCode, line(kDay, "10:00:00", 5, "X", 1, "")),
              QByteArray("10:00:00|AB  |       5|X                             |   1|\r\n"));
}

// Widths count encoded bytes, not characters. A two-byte letter that would cross the width is
// dropped whole, and the space it leaves is padded.
TEST_F(ReconciliationFilesTest, WidthsCountBytesAndACutFallsBetweenCharacters)
{
    ASSERT_TRUE(CodePage::setCurrent("932"));
    // 14 letters of two bytes each and one of one: the fifteenth two-byte letter would not fit.
    const QString description = QString::fromUtf8("日本語日本語日本語日本語日本") + "x" + QString::fromUtf8("語語");
    const QByteArray bytes = AdvertLog_FN::lineBytes(settings, line(kDay, "10:00:00", 5, description, 1, ""));
    // 14 two-byte letters plus 'x' make 29 bytes. The next letter needs 2 more, which would make
    // 31, so it is left out and one space brings the field to 30.
    const QByteArray expected = QByteArray("10:00:00|HVR1|       5|") +
                                CodePage::encode(QString(QString::fromUtf8("日本語日本語日本語日本語日本") + "x")) + " |   1|\r\n";
    EXPECT_EQ(bytes, expected);
    EXPECT_EQ(AdvertLog_FN::fileBytes(settings, {line(kDay, "10:00:00", 5, description, 1, "")}), expected);
    // The played column must start at 8 + 1 + 4 + 1 + 8 + 1 + 30 = 53, which shows the description
    // took exactly 30 bytes.
    EXPECT_EQ(bytes.indexOf("|   1|"), 8 + 1 + 4 + 1 + 8 + 1 + 30);
}

// Lines are grouped by day whatever their order in the list. The file names come back in day
// order, and each file keeps its lines in list order.
TEST_F(ReconciliationFilesTest, EachDayGetsOneFileWithAllItsLines)
{
    // A list sorted by another column: the days come and go.
    const QList<ReconciliationLine> lines{
        line(kDay, "09:00:00", 10, "Ten", 30, "A"),
        line(kDay + 1, "09:00:00", 20, "Twenty", 30, "B"),
        line(kDay, "10:00:00", 30, "Thirty", 30, "C"),
        line(kDay + 2, "08:00:00", 10, "Ten", 30, "D"),
    };
    const ReconciliationOutcome outcome = ReconciliationFiles::write(settings, lines);
    EXPECT_EQ(outcome.kind, ReconciliationOutcome::Generated);
    EXPECT_EQ(outcome.message, "Your reconciliation file(s) have been generated");
    EXPECT_EQ(outcome.icon, PromptIcon::Information);
    // Each name is the folder, the prefix, the day in the date format and '.REC'. kDay + 2 gets
    // its own file even though it comes last in the list.
    EXPECT_EQ(outcome.files,
              (QStringList{path("rec/HDR20260302.REC"), path("rec/HDR20260303.REC"), path("rec/HDR20260304.REC")}));
    EXPECT_EQ(readFile(path("rec/HDR20260302.REC")),
              "09:00:00|HVR1|      10|Ten                           |  30|A\r\n"
              "10:00:00|HVR1|      30|Thirty                        |  30|C\r\n");
    EXPECT_EQ(readFile(path("rec/HDR20260303.REC")),
              "09:00:00|HVR1|      20|Twenty                        |  30|B\r\n");
    // Exactly one file exists for each distinct day.
    EXPECT_EQ(QDir(path("rec")).entryList(QDir::Files).size(), 3);

    // Run again with fewer plays: the same files, replaced.
    ASSERT_EQ(ReconciliationFiles::write(settings, {lines[0]}).kind, ReconciliationOutcome::Generated);
    // A second write replaces the file's content rather than appending to it.
    EXPECT_EQ(readFile(path("rec/HDR20260302.REC")), "09:00:00|HVR1|      10|Ten                           |  30|A\r\n");

    // Without a date format every day goes into one file, which then holds them all.
    ReconciliationSettings undated = settings;
    // With an empty date format the name has no date part, so all four lines from three days go
    // into HDR.REC.
    undated.dateFormat.clear();
    const ReconciliationOutcome one = ReconciliationFiles::write(undated, lines);
    EXPECT_EQ(one.files, QStringList{path("rec/HDR.REC")});
    EXPECT_EQ(readFile(path("rec/HDR.REC")).count("\r\n"), 4);
}

// Each failure comes back in the outcome with the Exclamation icon and an empty file list, and no
// rec folder is left behind.
TEST_F(ReconciliationFilesTest, NothingIsWrittenWhenTheFilesCannotBeNamedOrPlaced)
{
    const QList<ReconciliationLine> lines{line(kDay, "09:00:00", 10, "Ten", 30, "A")};
    struct Case {
        const char* what;
        ReconciliationSettings settings;
        ReconciliationOutcome::Kind kind;
        QString message;
    };
    // A plain file named 'a file' makes it impossible to create 'a file/rec' as a folder.
    ASSERT_TRUE(writeFile(path("a file"), "x").size() > 0);
    const QList<Case> cases{
        {"a \"/\" in the prefix", {path("rec"), "HDR/", "yyyyMMdd", "HVR1"}, ReconciliationOutcome::Refused,
         "The reconciliation file name 'HDR/20260302.REC' holds the '/' character; change the file prefix or the date "
         "format in the station's reconciliation settings."},
        {"a \"/\" in the date", {path("rec"), "HDR", "dd/MM/yyyy", "HVR1"}, ReconciliationOutcome::Refused,
         "The reconciliation file name 'HDR02/03/2026.REC' holds the '/' character; change the file prefix or the "
         "date format in the station's reconciliation settings."},
        {"a folder that cannot be made", {path("a file/rec"), "HDR", "yyyyMMdd", "HVR1"},
         ReconciliationOutcome::FolderMissing,
         "The location to create the REC files in could not be found.\n\nThe path was: " + path("a file/rec")},
    };
    for (const Case& c : cases) {
        const ReconciliationOutcome outcome = ReconciliationFiles::write(c.settings, lines);
        EXPECT_EQ(outcome.kind, c.kind) << c.what;
        EXPECT_EQ(outcome.message, c.message) << c.what;
        EXPECT_EQ(outcome.icon, PromptIcon::Exclamation) << c.what;
        EXPECT_TRUE(outcome.files.isEmpty()) << c.what;
        // The rec folder must not exist after any case, so a refused name and a failed folder both
        // stop before anything is created.
        EXPECT_FALSE(QFileInfo::exists(path("rec"))) << c.what;
    }
    // An empty list has its own outcome and also creates no folder.
    const ReconciliationOutcome none = ReconciliationFiles::write(settings, {});
    EXPECT_EQ(none.kind, ReconciliationOutcome::NothingListed);
    EXPECT_EQ(none.message, "No reconciliation files were generated: the list holds no plays");
    EXPECT_FALSE(QFileInfo::exists(path("rec")));
}

// generate takes the settings from the station through PlayoutGeneral and takes the lines from the
// model.
TEST_F(ReconciliationFilesTest, TheReportsListWithTheStationsSettings)
{
    // The cart's two name parts appear in the line as one description, 'Morning Jingle'.
    cart(10042, "Morning", "Jingle");
    // 12.6, 12.5 and 13.4 seconds all round to 13, so every file shows 13 in the played column.
    play(10042, kDay, at(14, 3, 27), 12.6, 1, "P45000");
    play(10042, kDay + 1, at(14, 3, 27), 12.5, 1, "P45001");
    play(10042, kDay + 2, at(14, 3, 27), 13.4, 1, "P45002");
    PlayoutGeneral general(playout);
    PlayLogsModel model;
    ASSERT_TRUE(run(model, days(kDay, kDay + 2)));

    // Without settings nothing happens and nothing is said.
    ReconciliationOutcome outcome = ReconciliationFiles::generate(general, model);
    // With no settings file set, with one set but missing, and with one that is empty, generate
    // returns NoSettings with an empty message and writes nothing.
    EXPECT_EQ(outcome.kind, ReconciliationOutcome::NoSettings);
    EXPECT_TRUE(outcome.message.isEmpty());
    // The setter is expected to return 0 here even though the file does not exist yet.
    ASSERT_EQ(general.setReconciliationSettingsFile(path("settings/rec.ini")), 0);
    EXPECT_EQ(ReconciliationFiles::generate(general, model).kind, ReconciliationOutcome::NoSettings);
    writeFile(path("settings/rec.ini"), {});
    EXPECT_EQ(ReconciliationFiles::generate(general, model).kind, ReconciliationOutcome::NoSettings);
    EXPECT_FALSE(QFileInfo::exists(path("rec")));

    ASSERT_TRUE(settings.save(path("settings/rec.ini")));
    outcome = ReconciliationFiles::generate(general, model);
    ASSERT_EQ(outcome.kind, ReconciliationOutcome::Generated);
    ASSERT_EQ(outcome.files.size(), 3);
    // Three days: three files that differ only in the date of their names.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(outcome.files[i], path(QStringLiteral("rec/HDR2026030%1.REC").arg(2 + i)));
        // The reference column holds each play's own reference, P45000 to P45002, one per day.
        EXPECT_EQ(readFile(outcome.files[i]),
                  QByteArray(QByteArray("14:03:27|HVR1|   10042|Morning Jingle                |  13|P4500") +
                             QByteArray::number(i) + "\r\n"));
    }

    PlayLogsModel collated;
    // A collated model lists no lines to report, so generate returns Collated with a message
    // instead of writing files.
    ASSERT_TRUE(run(collated, days(kDay, kDay + 2) + " Collate=\"1\""));
    outcome = ReconciliationFiles::generate(general, collated);
    EXPECT_EQ(outcome.kind, ReconciliationOutcome::Collated);
    EXPECT_FALSE(outcome.message.isEmpty());
    EXPECT_TRUE(ReconciliationFiles::linesOf(collated).isEmpty());
}
