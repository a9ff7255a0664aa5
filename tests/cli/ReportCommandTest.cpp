#include "components/CartRecord.h"
#include "components/DayNumber.h"
#include "components/PlayRecord.h"
#include "components/PlayoutAudio.h"
#include "components/PlayoutInterface.h"
#include "components/PlayoutLogging.h"
#include "support/HavrelProgram.h"
#include "support/Station.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <memory>

namespace {

// havrel report copyright, run as a station's scripts run it, on a month of a few plays.
class ReportCommandTest : public HavrelTest {
protected:
    // The station must be prepared before its database file can be opened, and the PlayoutAudio
    // and PlayoutLogging views both work over this one connection.
    void SetUp() override
    {
        HavrelTest::SetUp();
        ASSERT_TRUE(prepareStation(station, root()));
        auto playout = std::make_shared<PlayoutInterface>();
        ASSERT_EQ(playout->openStationFile(PlayoutInterface::stationDatabaseFile(station.dataLocation), true), 0);
        PlayoutAudio audio(playout);
        PlayoutLogging logging(playout);
        // Each cart has the same performer and a length of 185.5 s, which a collated return shows
        // as 3:05.5 (3 × 60 + 5.5). An ASSERT inside the lambda ends only the lambda, so SetUp
        // goes on to the next cart after a failed write.
        const auto cart = [&](int number, const QString& music, const QString& code) {
            CartRecord r;
            r.CartNumber = number;
            r.Description = QStringLiteral("Cart %1").arg(number);
            r.MusicTitle = music;
            r.Performer = "Band";
            r.CopyrightCode = code;
            r.Length = 185.5f;
            ASSERT_EQ(audio.writeCart(r), 0);
        };
        // Every play lasts 62 s, printed as 1:02.0 in a return that is not collated. TimeOfDay is
        // in seconds since midnight, so 86000 comes out as 23:53:20 (23 × 3600 + 53 × 60 + 20).
        const auto play = [&](int number, const QDate& day, int seconds) {
            PlayRecord p;
            p.CartNumber = number;
            p.DayNumber = DayNumber::fromDate(day);
            p.TimeOfDay = seconds;
            p.PlayedDuration = 62.0;
            p.ComputerNumber = 1;
            ASSERT_EQ(logging.addPlay(p), 0);
        };
        // The comma in this music title is written to the return as a space, which is why the
        // expected rows read 'Song  One' with two spaces.
        cart(30, "Song, One", "D");
        cart(40, "Ident", "S");
        play(40, QDate(2026, 3, 1), 3600);
        play(30, QDate(2026, 3, 15), 7200);
        play(30, QDate(2026, 3, 31), 86000);
        play(30, QDate(2026, 4, 1), 10);  // the next month
    }

    static HavrelRun havrel(const QStringList& args) { return runHavrel(QStringList{"report", "copyright"} + args, 60000); }

    ReadyStation station;
};

// The header line of every PRS return, ended by CRLF; each expected return is this header followed
// by its rows.
const QByteArray kPrsHeader =
    "StationName,AirDate,ProgrammeName,ProgrammeStartTime,UsageIndicator,MusicTitle,Artist,Composers,Publishers,"
    "Arrangers,RecordLabel,RecordNumber,Duration,NumberOfPlays,TuneCode\r\n";

}  // namespace

// With --collate, the March plays become one row per cart with its play count and the cart's
// stored length: cart 30 was played twice and cart 40 once, and the April play is left out.
TEST_F(ReportCommandTest, AMonthsReturnIsWrittenAsTheWindowWritesIt)
{
    const QString file = path("march.csv");
    HavrelRun r = havrel({"--month", "2026-03", "--collate", "--format", "prs", "--output", file});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), kPrsHeader +
                                     ",,Programme,n/a,S,Song  One,Band,,,,,,3:05.5,2,\r\n"
                                     ",,Programme,n/a,I,Ident,Band,,,,,,3:05.5,1,\r\n");

    // Without --collate, each play is its own row with its air date, time and played length. Here
    // --carts 30-30 narrows the return to cart 30, and a --from/--to range running into April
    // takes in the play on 1 April.
    r = havrel({"--from", "2026-03-31", "--to", "2026-04-01", "--carts", "30-30", "--format", "prs"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out.toUtf8(), kPrsHeader +
                                  ",31/03/2026,Programme,23:53:20,S,Song  One,Band,,,,,,1:02.0,1,\r\n"
                                  ",01/04/2026,Programme,00:00:10,S,Song  One,Band,,,,,,1:02.0,1,\r\n");

    // The settings of a saved report are used here, with --carts 40- leaving the upper end open.
    // The csv format has a different column layout from the PRS one, so only its start and cart
    // 40's row are checked.
    r = havrel({"--month", "2026-03", "--saved", "UK PRS Commercial Return", "--carts", "40-", "--format", "csv"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.startsWith("Cart Number,Air Date,")) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("40,n/a,n/a,n/a,Cart 40,1,Ident,S,Band")) << r.out.toStdString();
}

// Each case pairs bad arguments with text that the error output must contain, and the command must
// fail for every case.
TEST_F(ReportCommandTest, WrongUsageIsExplainedAndWritesNothing)
{
    struct Case {
        QStringList args;
        const char* says;
    } cases[] = {
        {{"--format", "prs"}, "give the period"},
        {{"--month", "2026-13", "--format", "prs"}, "--month needs a month"},
        {{"--from", "2026-03-05", "--to", "2026-03-01", "--format", "prs"}, "ends before it starts"},
        {{"--month", "2026-03", "--format", "xls"}, "--format must be"},
        {{"--month", "2026-03", "--format", "prs", "--saved", "No such report"}, "no saved copyright report"},
        {{"--month", "2026-03", "--format", "prs", "--carts", "9-x", "--output", "unused.csv"},
         "You must enter a valid 'To' cart number"},
    };
    for (const Case& c : cases) {
        const HavrelRun r = havrel(c.args);
        EXPECT_NE(r.exitCode, 0) << c.says;
        EXPECT_TRUE(r.err.contains(c.says)) << r.err.toStdString();
    }
    // The last case names unused.csv as its output, a path relative to the current directory; the
    // bad cart range must stop the command before that file is made.
    EXPECT_FALSE(QFile::exists("unused.csv"));
}

// A good March return is written first, so that the failing runs can be shown to leave it byte for
// byte as it was.
TEST_F(ReportCommandTest, AFailedSearchWritesNoReturnKeepsTheOldOneAndFails)
{
    const QString file = path("march.csv");
    HavrelRun r = havrel({"--month", "2026-03", "--format", "prs", "--output", file});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QByteArray good = readFile(file);
    ASSERT_TRUE(good.contains("Song  One"));

    // The play logs can no longer be read: their table has another name.
    {
        // The renaming goes through a separate Qt connection. The braces end the QSqlQuery and
        // QSqlDatabase handles before removeDatabase, which Qt expects to be called only once
        // nothing still uses the connection.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "report-command-test");
        db.setDatabaseName(PlayoutInterface::stationDatabaseFile(station.dataLocation));
        ASSERT_TRUE(db.open());
        QSqlQuery rename(db);
        ASSERT_TRUE(rename.exec("ALTER TABLE \"Plays\" RENAME TO \"PlaysElsewhere\""));
    }
    QSqlDatabase::removeDatabase("report-command-test");

    // All four combinations of collated or not, and written to a file or to standard output, must
    // fail with exit code 1, pass on the database's own 'no such table' message, and print nothing
    // on standard output.
    for (const QStringList& collate : {QStringList{}, QStringList{"--collate"}}) {
        for (const QStringList& output : {QStringList{"--output", file}, QStringList{}}) {
            const QStringList args = QStringList{"--month", "2026-03", "--format", "prs"} + collate + output;
            r = havrel(args);
            EXPECT_EQ(r.exitCode, 1) << args.join(' ').toStdString();
            EXPECT_TRUE(r.err.contains("There was a problem searching the play logs")) << r.err.toStdString();
            EXPECT_TRUE(r.err.contains("no such table")) << "the search's own error: " << r.err.toStdString();
            EXPECT_TRUE(r.err.contains("no return was written")) << r.err.toStdString();
            EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
        }
        // After each pair of runs, including the run given --output, the file must still hold the
        // first good return.
        EXPECT_EQ(readFile(file), good) << "the good return stays";
    }
}
