/*
 * Checks PlayLogsCsv, which writes the lines of a PlayLogsModel to a CSV file. The tests cover the
 * headings, the selected lines or the whole list, quoting where a field needs it, letters outside
 * the code page, a failed write, and the remembered export folder. SetUp gives the station two
 * carts and three plays over two days and runs the model over them, so each test starts from a
 * three-line list.
 */
#include "reports/PlayLogsCsv.h"

#include "PlayLogsStation.h"

#include <QFile>
#include <QLocale>

namespace {

class PlayLogsCsvTest : public PlayLogsStationTest {
protected:
    void SetUp() override
    {
        PlayLogsStationTest::SetUp();
        // The UK English locale fixes the long date text that the expected lines use. TearDown
        // puts the system locale back afterwards.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
        cart(10, "Morning", "Jingle", 12.5f);
        cart(20, "Say \"Hello\", world");
        play(10, kDay, at(14, 3, 27), 12.6, 2, "P45000-1-3");
        // The comma in this reference, and the comma and quotes in cart 20's description, put
        // those fields in quotes, with the inner quotes doubled as kLine2 expects.
        play(20, kDay, at(15), 30.0, 1, "P2,1");
        play(10, kDay + 1, at(6), 8.0, 1, "P3");
        ASSERT_TRUE(run(model, days(kDay, kDay + 1)));
        ASSERT_EQ(model.rowCount(), 3);
    }
    void TearDown() override
    {
        QLocale::setDefault(QLocale::system());
        PlayLogsStationTest::TearDown();
    }

    PlayLogsModel model;
};

const QByteArray kHeadings = "Date,Time,Count,Count Numbers,Duration,Duration (Secs),Played,Played (Secs),Cart,"
                             "Description,Location,Login,Reference,Log Reference,Player,Active Hardware\r\n";
// The long date holds a comma and so is quoted. Times are HH:mm:ss, and each duration appears as
// m:ss.s beside its plain seconds.
const QByteArray kLine1 =
    "\"Monday, 2 March 2026\",14:03:27,n/a,n/a,0:12.5,12.5,0:12.6,12.6,10,Morning Jingle,2,Anna,P45000-1-3,L-10,"
    "Player 1,Card 1\r\n";
const QByteArray kLine2 = "\"Monday, 2 March 2026\",15:00:00,n/a,n/a,0:30.0,30.0,0:30.0,30.0,20,"
                          "\"Say \"\"Hello\"\", world\",1,Anna,\"P2,1\",L-20,Player 1,Card 1\r\n";
const QByteArray kLine3 =
    "\"Tuesday, 3 March 2026\",06:00:00,n/a,n/a,0:12.5,12.5,0:08.0,8.0,10,Morning Jingle,1,Anna,P3,L-10,"
    "Player 1,Card 1\r\n";

}  // namespace

TEST_F(PlayLogsCsvTest, TheHeadingsThenTheLinesQuotedWhereTheyMustBe)
{
    struct Case {
        const char* what;
        QList<int> selected;
        QByteArray bytes;
    };
    // A single selected line still exports the whole list. Two or more selected lines export just
    // those lines, in list order, whatever order they were picked in.
    const QList<Case> cases{
        {"nothing selected", {}, kHeadings + kLine1 + kLine2 + kLine3},
        {"one line selected: the whole list", {1}, kHeadings + kLine1 + kLine2 + kLine3},
        {"two lines selected, in list order", {2, 0}, kHeadings + kLine1 + kLine3},
    };
    for (const Case& c : cases) {
        const QString file = path("export.csv");
        QString error;
        ASSERT_TRUE(PlayLogsCsv::write(model, c.selected, file, &error)) << c.what << error.toStdString();
        EXPECT_EQ(readFile(file), c.bytes) << c.what;
    }
    EXPECT_EQ(PlayLogsCsv::savedMessage("/tmp/x.csv"), "Your Play Logs Report has been saved into /tmp/x.csv");
}

TEST_F(PlayLogsCsvTest, LettersBeyondTheCodePageAreWrittenAsTheirNearest)
{
    // A cart and a reference with letters the code page lacks.
    cart(30, QString::fromUtf8("Zoë Łukasz"), QString::fromUtf8("日"));
    play(30, kDay + 5, at(9), 30.0, 1, QString::fromUtf8("Ø-Đ"));
    PlayLogsModel one;
    ASSERT_TRUE(run(one, days(kDay + 5, kDay + 5)));
    ASSERT_EQ(one.rowCount(), 1);
    ASSERT_TRUE(PlayLogsCsv::write(one, {}, path("letters.csv")));
    const QByteArray bytes = readFile(path("letters.csv"));
    // Letters the code page has stay as single bytes, Ł and Đ lose their marks, and 日 becomes '?'.
    EXPECT_TRUE(bytes.contains(",30,Zo\xEB Lukasz ?,1,Anna,\xD8-D,L-30,")) << bytes.toStdString();
    EXPECT_FALSE(bytes.contains('\x1A'));
}

TEST_F(PlayLogsCsvTest, AFailedWriteIsReportedAndLeavesTheOldFile)
{
    QString error;
    // A folder that does not exist makes write fail with an error text and create nothing.
    EXPECT_FALSE(PlayLogsCsv::write(model, {}, path("no such folder/export.csv"), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFile::exists(path("no such folder/export.csv")));

    // A folder in the file's place cannot be replaced: it stays as it was.
    ASSERT_TRUE(QDir().mkpath(path("taken.csv")));
    EXPECT_FALSE(PlayLogsCsv::write(model, {}, path("taken.csv"), &error));
    EXPECT_TRUE(QFileInfo(path("taken.csv")).isDir());
}

TEST_F(PlayLogsCsvTest, TheExportFolderIsRememberedFromTheChosenFile)
{
    EXPECT_FALSE(PlayLogsCsv::exportFolder().isEmpty());
    // The folder is taken from the chosen file's path, without the file name.
    PlayLogsCsv::rememberExportFolder(path("exports/monday.csv"));
    EXPECT_EQ(PlayLogsCsv::exportFolder(), path("exports"));
}
