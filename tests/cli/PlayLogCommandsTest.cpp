#include "components/CartRecord.h"
#include "components/DayNumber.h"
#include "components/PlayRecord.h"
#include "components/PlayoutGeneral.h"
#include "components/PlayoutInterface.h"
#include "components/PlayoutLogging.h"
#include "components/ReconciliationSettings.h"
#include "reports/PlayLogsCsv.h"
#include "reports/PlayLogsModel.h"
#include "reports/PlayLogsRun.h"
#include "support/HavrelProgram.h"
#include "support/Station.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>

#include <memory>

namespace {

const int kDay = DayNumber::fromDate(QDate(2026, 3, 2));

// havrel report playlog and havrel reconcile, run as a station's scripts run them.
class PlayLogCommandsTest : public HavrelTest {
protected:
    void SetUp() override
    {
        HavrelTest::SetUp();
        ASSERT_TRUE(prepareStation(station, root()));
        CartRecord jingle;
        jingle.CartNumber = 10042;
        jingle.Description = "Morning Jingle";
        jingle.Length = 14.0f;
        CartRecord bed;
        bed.CartNumber = 20;
        bed.Description = "News, Bed";
        bed.Length = 60.0f;
        ASSERT_TRUE(addStationCarts(station, {jingle, bed}));
        playout = std::make_shared<PlayoutInterface>();
        ASSERT_EQ(playout->openStationFile(PlayoutInterface::stationDatabaseFile(station.dataLocation), false), 0);
        PlayoutGeneral general(playout);
        // Only computer 3 gets a name, so the play from computer 7 has no entry in the name map
        // that windowCsv builds.
        ASSERT_EQ(general.addComputer(3, "Studio 3"), 0);
        // Logged out of order, with two plays alike in time and cart on the second day.
        play(20, kDay + 1, 7 * 3600, 59.6, 3, "B2");
        // Time of day is seconds since midnight: 14*3600 + 3*60 + 27 = 50607, which the
        // reconciliation file shows as 14:03:27.
        play(10042, kDay, 14 * 3600 + 3 * 60 + 27, 12.6, 3, "P45000-1-3");
        play(20, kDay, 6 * 3600, 60.0, 7, "B1");
        // This play and the next match in day, time, cart and computer and differ only in
        // reference, so reconciliation has to order them by the rest of the line: A before Z.
        play(10042, kDay + 1, 7 * 3600, 13.0, 3, "Z");
        play(10042, kDay + 1, 7 * 3600, 13.0, 3, "A");
        play(10042, kDay + 2, 9 * 3600, 12.4, 3, "P3");
    }

    // Stores one play through PlayoutLogging and fails the test if the store returns non-zero.
    void play(int cart, int day, double time, double played, int computer, const QString& reference)
    {
        PlayRecord record;
        record.CartNumber = cart;
        record.DayNumber = day;
        record.TimeOfDay = time;
        record.PlayedDuration = played;
        record.ComputerNumber = computer;
        record.PlayReference = reference;
        ASSERT_EQ(PlayoutLogging(playout).addPlay(record), 0);
    }

    void setReconciliation(const ReconciliationSettings& settings)
    {
        // The settings are saved to a file and the station keeps only that file's path, so a later
        // call overwrites the same file and takes effect for the next run.
        const QString file = path("rec.ini");
        ASSERT_TRUE(settings.save(file));
        ASSERT_EQ(PlayoutGeneral(playout).setReconciliationSettingsFile(file), 0);
    }

    // The window's CSV of the same settings, made in this process.
    QByteArray windowCsv(const QString& settings)
    {
        PlayLogsModel model;
        QHash<int, QString> names;
        for (const StationComputer& computer : PlayoutGeneral(playout).computers())
            names.insert(computer.Number, computer.Name);
        model.setComputerNames(names);
        PlayLogsRun run(model);
        run.setStationFile(PlayoutInterface::stationDatabaseFile(station.dataLocation));
        bool ended = false;
        QObject::connect(&run, &PlayLogsRun::finished, [&] { ended = true; });
        EXPECT_TRUE(run.start(settings));
        // PlayLogsRun reports its end through the finished signal, so the event loop runs in 5 ms
        // slices until that signal has been delivered, and the model is read only after that.
        while (!ended) {
            QEventLoop loop;
            QTimer::singleShot(5, &loop, &QEventLoop::quit);
            loop.exec();
        }
        // Written to a file and read back, so the comparison covers the bytes, line endings
        // included.
        EXPECT_TRUE(PlayLogsCsv::write(model, {}, path("window.csv")));
        return readFile(path("window.csv"));
    }

    ReadyStation station;
    std::shared_ptr<PlayoutInterface> playout;
};

}  // namespace

TEST_F(PlayLogCommandsTest, TheReportIsTheWindowsCsv)
{
    // Covers the start of kDay to 86399.99 seconds into kDay + 2, which is the last hundredth of a
    // second of that day.
    const QString days = QStringLiteral("PlayedStartD=\"%1\" PlayedStartT=\"0\" PlayedEndD=\"%2\" PlayedEndT=\"86399.99\"")
                             .arg(kDay)
                             .arg(kDay + 2);
    struct Case {
        QStringList args;
        QString settings;
    };
    // Each command-line option has to give the same report as the window setting beside it:
    // --collate as Collate, --computers as Computers, and --carts 1-100 as HDStart and HDEnd.
    const QList<Case> cases{
        {{"--from", "2026-03-02", "--to", "2026-03-04"}, days},
        {{"--from", "2026-03-02", "--to", "2026-03-04", "--collate"}, days + " Collate=\"1\""},
        {{"--from", "2026-03-02", "--to", "2026-03-04", "--computers", "7", "--carts", "1-100"},
         days + " Computers=\"7\" HDStart=\"1\" HDEnd=\"100\""},
    };
    for (const Case& c : cases) {
        const HavrelRun r = runHavrel(QStringList{"report", "playlog"} + c.args);
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_EQ(r.out, QString::fromLatin1(windowCsv(c.settings))) << c.args.join(' ').toStdString();
    }
    const HavrelRun written = runHavrel({"report", "playlog", "--from", "2026-03-02", "--to", "2026-03-04", "--output",
                                         path("out.csv")});
    ASSERT_EQ(written.exitCode, 0) << written.err.toStdString();
    EXPECT_EQ(readFile(path("out.csv")), windowCsv(days));
    // Six plays fall in the range, plus a header line: 7 lines, each ending in CRLF.
    EXPECT_EQ(readFile(path("out.csv")).count("\r\n"), 7);

    // Refused here: --from without --to, a range that ends before it starts, an unreadable
    // --recent, a --carts value that is not a range, and an unknown saved report.
    for (const QStringList& wrong : QList<QStringList>{{"--from", "2026-03-02"},
                                                       {"--from", "2026-03-05", "--to", "2026-03-02"},
                                                       {"--recent", "soon"},
                                                       {"--carts", "12"},
                                                       {"--saved", "No such report"}}) {
        const HavrelRun r = runHavrel(QStringList{"report", "playlog"} + wrong);
        EXPECT_EQ(r.exitCode, 2) << wrong.join(' ').toStdString();
        EXPECT_TRUE(r.err.startsWith("havrel report playlog: ")) << r.err.toStdString();
    }
}

TEST_F(PlayLogCommandsTest, ReconcileWritesTheSameFilesEveryTime)
{
    const HavrelRun without = runHavrel({"reconcile", "--day", "2026-03-02"});
    EXPECT_EQ(without.exitCode, 1);
    EXPECT_EQ(without.err, "havrel reconcile: the station has no reconciliation settings\n");

    // Files go into the rec folder, named HDR followed by the day as yyyyMMdd and .REC, and HVR1
    // is written into every line, as the expected text shows.
    setReconciliation({path("rec"), "HDR", "yyyyMMdd", "HVR1"});
    const HavrelRun first = runHavrel({"reconcile", "--from", "2026-03-02", "--to", "2026-03-04"});
    ASSERT_EQ(first.exitCode, 0) << first.err.toStdString();
    const QStringList files{path("rec/HDR20260302.REC"), path("rec/HDR20260303.REC"), path("rec/HDR20260304.REC")};
    EXPECT_EQ(first.out, files.join('\n') + '\n');
    // Each line holds the time, the HVR1 code, the cart right-aligned in 8, the description padded
    // to 30, the played seconds rounded in a field of 4 (12.4 gives 12) and the reference, ending
    // in CRLF. The computer number does not appear.
    EXPECT_EQ(readFile(files[0]), "06:00:00|HVR1|      20|News, Bed                     |  60|B1\r\n"
                                  "14:03:27|HVR1|   10042|Morning Jingle                |  13|P45000-1-3\r\n");
    // By time, then cart, then the rest of the line.
    EXPECT_EQ(readFile(files[1]), "07:00:00|HVR1|      20|News, Bed                     |  60|B2\r\n"
                                  "07:00:00|HVR1|   10042|Morning Jingle                |  13|A\r\n"
                                  "07:00:00|HVR1|   10042|Morning Jingle                |  13|Z\r\n");
    EXPECT_EQ(readFile(files[2]), "09:00:00|HVR1|   10042|Morning Jingle                |  12|P3\r\n");

    QList<QByteArray> before;
    for (const QString& file : files)
        before << readFile(file);
    // A second run over the same days has to rewrite identical bytes and leave exactly the three
    // files.
    const HavrelRun second = runHavrel({"reconcile", "--from", "2026-03-02", "--to", "2026-03-04"});
    ASSERT_EQ(second.exitCode, 0) << second.err.toStdString();
    for (qsizetype i = 0; i < files.size(); ++i)
        EXPECT_EQ(readFile(files[i]), before[i]) << files[i].toStdString();
    EXPECT_EQ(QDir(path("rec")).entryList(QDir::Files).size(), 3);

    // A day with no plays is not an error: the run exits 0 and prints a message instead of writing
    // a file.
    const HavrelRun empty = runHavrel({"reconcile", "--day", "2026-01-01"});
    EXPECT_EQ(empty.exitCode, 0) << empty.err.toStdString();
    EXPECT_EQ(empty.out, "No reconciliation files were generated: the list holds no plays\n");

    // A prefix holding a path separator is refused while running, with exit 1 and a message that
    // quotes the '/'.
    setReconciliation({path("rec"), "HDR/", "yyyyMMdd", "HVR1"});
    const HavrelRun refused = runHavrel({"reconcile", "--day", "2026-03-02"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.err.contains("'/'")) << refused.err.toStdString();
}

TEST_F(PlayLogCommandsTest, ADayBeforeThePlayLogsCanHoldIsRefusedAndWritesNothing)
{
    setReconciliation({path("rec"), "HDR", "yyyyMMdd", "HVR1"});
    // Yesterday has a play: a refused day must not stand for it.
    play(20, DayNumber::fromDate(QDate::currentDate()) - 1, 3600, 60.0, 3, "Y");
    // Each case asks, through --day, --from or --month, for a day before the first one the logs
    // can hold, for reconcile and for both reports.
    const QList<QStringList> early{
        {"reconcile", "--day", "1026-12-01"},
        {"reconcile", "--from", "1899-12-30", "--to", "2026-03-02"},
        {"report", "playlog", "--from", "1026-12-01", "--to", "1026-12-31"},
        {"report", "copyright", "--from", "0026-12-01", "--to", "2026-03-02", "--format", "prs"},
        {"report", "copyright", "--month", "1899-12", "--format", "prs"},
    };
    for (const QStringList& args : early) {
        const HavrelRun r = runHavrel(args);
        EXPECT_EQ(r.exitCode, 2) << args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains("is before 1899-12-31, the first day the play logs can hold"))
            << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    }
    // The refusal comes before any output, so the rec folder is never created.
    EXPECT_FALSE(QFileInfo::exists(path("rec"))) << "no file, yesterday's least of all";

    // The first day itself can be asked for.
    const HavrelRun first = runHavrel({"reconcile", "--day", "1899-12-31"});
    EXPECT_EQ(first.exitCode, 0) << first.err.toStdString();
    EXPECT_EQ(first.out, "No reconciliation files were generated: the list holds no plays\n");
}

TEST_F(PlayLogCommandsTest, AStandardOutputThatCannotBeWrittenIsAFailure)
{
    setReconciliation({path("rec"), "HDR", "yyyyMMdd", "HVR1"});
    const QList<QStringList> commands{
        {"report", "playlog", "--from", "2026-03-02", "--to", "2026-03-04"},
        {"report", "playlog", "--from", "2026-03-02", "--to", "2026-03-04", "--output", path("out.csv")},
        {"report", "copyright", "--from", "2026-03-02", "--to", "2026-03-04", "--format", "prs"},
        {"reconcile", "--day", "2026-03-02"},
    };
    for (const QStringList& args : commands) {
        QProcess havrel;
        // Writes to /dev/full fail for lack of space, so each command finds it cannot write
        // standard output. It still has to exit normally with 1 and name standard output, and the
        // --output case is held to this as well.
        havrel.setStandardOutputFile(QStringLiteral("/dev/full"));
        havrel.start(havrelProgram(), args);
        ASSERT_TRUE(havrel.waitForFinished(60000)) << args.join(' ').toStdString();
        EXPECT_EQ(havrel.exitStatus(), QProcess::NormalExit) << args.join(' ').toStdString();
        EXPECT_EQ(havrel.exitCode(), 1) << args.join(' ').toStdString();
        const QString err = QString::fromUtf8(havrel.readAllStandardError());
        EXPECT_TRUE(err.contains("standard output")) << args.join(' ').toStdString() << ": " << err.toStdString();
    }
}
