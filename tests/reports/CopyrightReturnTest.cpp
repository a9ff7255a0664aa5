#include "reports/CopyrightReturn.h"

#include "components/DayNumber.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

using Layout = CopyrightReturn::Layout;

// Every per-play row is placed at kDay or a fixed number of days after it, so each expected date
// in the returns follows from this one day.
const int kDay = DayNumber::fromDate(QDate(2026, 3, 2));

// A row of a list of plays one by one.
CopyrightRow playRow(const QString& cart, int day, const QString& time, const QString& product,
                     const QString& music, const QString& code, const QString& performer)
{
    CopyrightRow row;
    // Fifteen cells in grid-copy order. The date cell uses the d.M.yy form, which only the grid
    // copy writes as it stands; the other layouts give the date in day/month/four-digit-year form.
    row.cells = QStringList{cart,      DayNumber::toDate(day).toString("d.M.yy"), time, "Studio 1",
                            product,   "1",  music,     code,      performer,
                            "A Writer", "Pub Co",       "Label",   "LB 1",
                            "3:10.0",  "3:05.2"};
    row.airDay = day;
    return row;
}

// A row of a collated list: one cart's plays together.
CopyrightRow collatedRow(const QString& cart, const QString& count, const QString& music, const QString& code)
{
    CopyrightRow row;
    row.cells = QStringList{cart,  "n/a", "n/a", "n/a", "Product", count, music, code, "Band",
                            "Writer", "Pub", "Label", "CAT 9", "2:00.0", "6:00.0"};
    return row;
}

// Every header and every line ends with CR LF. A return with no rows is its header alone.
const QByteArray kPrsHeader =
    "StationName,AirDate,ProgrammeName,ProgrammeStartTime,UsageIndicator,MusicTitle,Artist,Composers,Publishers,"
    "Arrangers,RecordLabel,RecordNumber,Duration,NumberOfPlays,TuneCode\r\n";
const QByteArray kImroHeader =
    "CartNumber,PlayedDate,PlayedTime,ProductTitle,Title,Artist,Composers,Publishers,Arrangers,RecordLabel,"
    "RecordNumber,FullDuration,PlayedDuration\r\n";
const QByteArray kImroMusicHeader =
    "PlayedDate,PlayedTime,Type,Title,Artist,Composers,Publishers,Arrangers,RecordLabel,RecordNumber,FullDuration,"
    "PlayedDuration\r\n";

// Plays one by one: a comma in the product and music titles, a line break in a product
// title, a performer's letter beyond ASCII, and the codes "D", "C" and "d".
QList<CopyrightRow> perPlayRows()
{
    return {playRow("12345", kDay, "10:15:30", "Summer, Hits", "Rain, Again", "D", QString::fromUtf8("Café Noir")),
            playRow("20", kDay + 31, "23:59:59", "Ads\r\nSpring", "Jingle", "C", "Voice"),
            playRow("7", kDay + 300, "00:00:01", "Album", "Song", "d", "Band")};
}

// what names the case in failure messages. expected is the whole file, header included.
struct ReturnCase {
    const char* what;
    Layout layout;
    QList<CopyrightRow> rows;
    QByteArray expected;
};

// Every case is used both by fileBytes and by save.
QList<ReturnCase> returnCases()
{
    // Tracing the first UK PRS line: the comma of "Rain, Again" becomes a space, which leaves two
    // spaces. The station name, the arrangers and the tune code stay empty. The duration is the
    // played one, 3:05.2, and the play count comes from the count cell. Only code "D" gives usage
    // S; "C", lowercase "d" and "P" all give I. For the same codes the IMRO music layout gives S,
    // C and I. The IMRO layouts turn a product's line break into one space, while the grid copy
    // keeps it inside quotes.
    return {
        {"UK PRS, plays one by one", Layout::UkPrs, perPlayRows(),
         kPrsHeader + ",02/03/2026,Programme,10:15:30,S,Rain  Again,Caf\xE9 Noir,A Writer,Pub Co,,Label,LB 1,3:05.2,1,\r\n"
                      ",02/04/2026,Programme,23:59:59,I,Jingle,Voice,A Writer,Pub Co,,Label,LB 1,3:05.2,1,\r\n"
                      ",27/12/2026,Programme,00:00:01,I,Song,Band,A Writer,Pub Co,,Label,LB 1,3:05.2,1,\r\n"},
        {"UK PRS, collated", Layout::UkPrs,
         {collatedRow("5", "3", "One, Two", "D"), collatedRow("9", "12", "Three", "P")},
         kPrsHeader + ",,Programme,n/a,S,One  Two,Band,Writer,Pub,,Label,CAT 9,6:00.0,3,\r\n"
                      ",,Programme,n/a,I,Three,Band,Writer,Pub,,Label,CAT 9,6:00.0,12,\r\n"},
        {"IMRO commercials and idents", Layout::ImroCommercials, perPlayRows(),
         kImroHeader + "12345,02/03/2026,10:15:30,Summer  Hits,Rain  Again,Caf\xE9 Noir,A Writer,Pub Co,,Label,LB 1,"
                       "3:10.0,3:05.2\r\n"
                       "20,02/04/2026,23:59:59,Ads Spring,Jingle,Voice,A Writer,Pub Co,,Label,LB 1,3:10.0,3:05.2\r\n"
                       "7,27/12/2026,00:00:01,Album,Song,Band,A Writer,Pub Co,,Label,LB 1,3:10.0,3:05.2\r\n"},
        {"IMRO music", Layout::ImroMusic, perPlayRows(),
         kImroMusicHeader + "02/03/2026,10:15:30,S,Rain  Again,Caf\xE9 Noir,A Writer,Pub Co,,Label,LB 1,3:10.0,3:05.2\r\n"
                            "02/04/2026,23:59:59,C,Jingle,Voice,A Writer,Pub Co,,Label,LB 1,3:10.0,3:05.2\r\n"
                            "27/12/2026,00:00:01,I,Song,Band,A Writer,Pub Co,,Label,LB 1,3:10.0,3:05.2\r\n"},
        {"IMRO music, collated", Layout::ImroMusic, {collatedRow("5", "3", "One", "C")},
         kImroMusicHeader + ",n/a,C,One,Band,Writer,Pub,,Label,CAT 9,2:00.0,6:00.0\r\n"},
        {"a return of no rows", Layout::UkPrs, {}, kPrsHeader},
        {"letters beyond the code page as their nearest", Layout::UkPrs,
         {playRow("8", kDay, "09:00:00", "Album", QString::fromUtf8("Świt, Ørsted"), "D",
                  QString::fromUtf8("Zoë Łukasz 日"))},
         kPrsHeader + ",02/03/2026,Programme,09:00:00,S,Swit  \xD8rsted,Zo\xEB Lukasz ?,A Writer,Pub Co,,Label,LB 1,"
                      "3:05.2,1,\r\n"},
        {"the grid copy's letters beyond the code page", Layout::GridCopy,
         {playRow("8", kDay, "09:00:00", QString::fromUtf8("Łąka"), "Song", "D", "Band")},
         "Cart Number,Air Date,Air Time,Air Location,Product Title,Play Count,Music Title,Code,Performer,"
         "Composer / Arranger,Publisher,Record Label,Record(ing) Number,Music Dur,Played Duration\r\n"
         "8,2.3.26,09:00:00,Studio 1,Laka,1,Song,D,Band,A Writer,Pub Co,Label,LB 1,3:10.0,3:05.2\r\n"},
        {"the grid copy", Layout::GridCopy, {perPlayRows()[0], perPlayRows()[1], collatedRow("5", "3", "Say \"Hi\"", "D")},
         "Cart Number,Air Date,Air Time,Air Location,Product Title,Play Count,Music Title,Code,Performer,"
         "Composer / Arranger,Publisher,Record Label,Record(ing) Number,Music Dur,Played Duration\r\n"
         "12345,2.3.26,10:15:30,Studio 1,\"Summer, Hits\",1,\"Rain, Again\",D,Caf\xE9 Noir,A Writer,Pub Co,Label,LB 1,"
         "3:10.0,3:05.2\r\n"
         "20,2.4.26,23:59:59,Studio 1,\"Ads\r\nSpring\",1,Jingle,C,Voice,A Writer,Pub Co,Label,LB 1,3:10.0,3:05.2\r\n"
         "5,n/a,n/a,n/a,Product,3,\"Say \"\"Hi\"\"\",D,Band,Writer,Pub,Label,CAT 9,2:00.0,6:00.0\r\n"},
    };
}

// The fixture adds nothing of its own; path and prompts come from HavrelTest.
class CopyrightReturnTest : public HavrelTest {};

}  // namespace

TEST_F(CopyrightReturnTest, EachLayoutGivesTheBytesOfItsReturn)
{
    // fileBytes is checked on its own against every case, without touching the disk.
    for (const ReturnCase& c : returnCases())
        EXPECT_EQ(CopyrightReturn::fileBytes(c.layout, c.rows), c.expected) << c.what;
}

TEST_F(CopyrightReturnTest, SavingReplacesTheFileWithTheReturnWhole)
{
    const QString file = path("returns/march.csv");
    ASSERT_TRUE(QDir().mkpath(path("returns")));
    {
        QFile earlier(file);
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        // The earlier file is longer than any expected return. A save that wrote over it without
        // cutting it short would leave trailing x bytes and fail the comparison.
        earlier.write(QByteArray(10000, 'x'));
    }
    // One writer saves every case in turn to the same file, so each save must replace the previous
    // return whole.
    CopyrightReturn writer;
    for (const ReturnCase& c : returnCases()) {
        ASSERT_TRUE(writer.save(c.layout, c.rows, file)) << c.what << ": " << writer.lastError().toStdString();
        QFile written(file);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        EXPECT_EQ(written.readAll(), c.expected) << c.what;
    }
    // Only the target file may remain in the folder after all the saves.
    EXPECT_EQ(QDir(path("returns")).entryList(QDir::Files), QStringList{"march.csv"}) << "no temporary file is left";
    // A successful save shows no prompt.
    EXPECT_TRUE(prompts.records().isEmpty());
}

TEST_F(CopyrightReturnTest, AFileThatCannotBeCreatedIsReportedAndNothingIsLeftBehind)
{
    // mkpath makes a folder named taken.csv, so the save finds a folder where its file should go.
    ASSERT_TRUE(QDir().mkpath(path("returns/taken.csv")));
    struct Case {
        const char* what;
        QString file;
        QString message;
    };
    const QList<Case> cases{
        {"a folder that is not there", path("gone/march.csv"), "Path not found"},
        {"a folder in the file's place", path("returns/taken.csv"), "Path/File access error"},
    };
    for (const Case& c : cases) {
        prompts.clear();
        // An Ok answer is queued for the one prompt each failure is expected to show.
        prompts.answer(PromptAnswer::Ok);
        CopyrightReturn writer;
        EXPECT_FALSE(writer.save(Layout::UkPrs, perPlayRows(), c.file)) << c.what;
        EXPECT_FALSE(writer.lastError().isEmpty()) << c.what;
        // Each failure shows exactly one prompt, naming the step that failed and the error's text.
        ASSERT_EQ(prompts.records().size(), 1) << c.what;
        const QString shown = prompts.records().first().text;
        EXPECT_TRUE(shown.contains("opening the file to export to")) << shown.toStdString();
        EXPECT_TRUE(shown.contains(c.message)) << shown.toStdString();
    }
    // A failed save creates no folders and leaves the folder that stands in the file's place as it
    // was.
    EXPECT_FALSE(QFileInfo::exists(path("gone")));
    EXPECT_TRUE(QFileInfo(path("returns/taken.csv")).isDir());
    EXPECT_TRUE(QDir(path("returns")).entryList(QDir::Files).isEmpty()) << "no temporary file is left";
}
