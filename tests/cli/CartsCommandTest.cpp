/*
 * Runs the havrel carts command against a prepared station holding four carts, which are written
 * straight through PlayoutAudio, and checks its CSV output and exit codes. The selection made by
 * search text, number range and settings string is read back from the first field of each data
 * line. Bad arguments must give exit code 2, an error prefixed with the command name and no
 * output.
 */
#include "components/CartRecord.h"
#include "components/PlayoutInterface.h"
#include "components/PlayoutAudio.h"
#include "support/Station.h"
#include "support/HavrelProgram.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>

#include <memory>

namespace {

// havrel carts, run as a station's scripts run it, on a station of a few carts.
class CartsCommandTest : public HavrelTest {
protected:
    // The station database is opened and the four carts are written before any test runs the
    // command, so every run reads the same rows.
    void SetUp() override
    {
        HavrelTest::SetUp();
        ASSERT_TRUE(prepareStation(station, root()));
        auto playout = std::make_shared<PlayoutInterface>();
        ASSERT_EQ(playout->openStationFile(PlayoutInterface::stationDatabaseFile(station.dataLocation), true), 0);
        PlayoutAudio audio(playout);
        // Extro is half the length and End is the length; a negative length, as for cart 15, sets
        // both to 0. Only cart 12 gets a last play.
        const auto add = [&](int number, const QString& description, const QString& performer, float length) {
            CartRecord r;
            r.CartNumber = number;
            r.Description = description;
            r.Performer = performer;
            r.Category = "Music";
            r.Length = length;
            r.IntroEnd = 4.5f;
            r.Extro = length > 0 ? length / 2 : 0.0f;
            r.End = length > 0 ? length : 0.0f;
            r.CopyrightCode = "CC-" + QString::number(number);
            if (number == 12)
                r.addLastPlay(QDateTime(QDate(2024, 3, 5), QTime(14, 30, 15)), 1);
            ASSERT_EQ(audio.writeCart(r), 0);
        };
        add(10, "Blue River", "Anna Holt", 180.0f);
        add(12, "Hello, \"World\"", "Ben Brook", 200.5f);
        add(15, "Night Line\nLate", "Anna Brook", -1.0f);
        add(20, "Summer Blue", "Carla Holt", 95.5f);
    }

    // Every run is given the carts subcommand before its own arguments.
    static HavrelRun havrel(const QStringList& args) { return runHavrel(QStringList{"carts"} + args, 60000); }

    ReadyStation station;
};

const QString kHeader =
    "CartNumber,Description,DescriptionLine2,DescriptionLine3,Length,Intro,Extro,CopyrightCode,Category,LastPlayed,"
    "AudioLength,FormatTag\n";

TEST_F(CartsCommandTest, ListsTheMatchingCartsAsCsv)
{
    HavrelRun r = havrel({});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Fields that hold a comma, quote or newline are quoted, with inner quotes doubled. Cart 15's
    // negative length gives an empty Length field, and Extro is half the length, so 200.50 gives
    // 100.25.
    EXPECT_EQ(r.out, kHeader +
                         "10,Blue River,,,180.00,4.50,90.00,CC-10,Music,,,\n"
                         "12,\"Hello, \"\"World\"\"\",,,200.50,4.50,100.25,CC-12,Music,2024-03-05 14:30:15,,\n"
                         "15,\"Night Line\nLate\",,,,4.50,0.00,CC-15,Music,,,\n"
                         "20,Summer Blue,,,95.50,4.50,47.75,CC-20,Music,,,\n");

    struct Case {
        QStringList args;
        QStringList carts;
    };
    // Search ignores case and looks at description and performer: "ANNA brook" fits only cart 15,
    // while "holt" with --from 11 drops cart 10 and leaves 20. The settings cases are judged only
    // by the carts they leave.
    const QList<Case> cases{
        {{"--search", "blue"}, {"10", "20"}},
        {{"--search", "ANNA brook"}, {"15"}},
        {{"--from", "12", "--to", "15"}, {"12", "15"}},
        {{"--search", "holt", "--from", "11"}, {"20"}},
        {{"--settings", "OvSizeExtro=\"80\""}, {"10", "12"}},
        {{"--settings", "OvSizeExtro=100"}, {"12"}},
        {{"--settings", "HDStart=\"20\" Chart=\"1\""}, {"20"}},
        {{"--search", "nothing like it"}, {}},
    };
    for (const Case& c : cases) {
        r = havrel(c.args);
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        QStringList carts;
        const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_EQ(lines.first() + '\n', kHeader);
        // Cart 15's description spans two lines, so its second line, which starts with "Late", is
        // skipped rather than read as a cart.
        for (const QString& line : lines.mid(1))
            if (!line.startsWith("Late"))
                carts << line.section(',', 0, 0);
        EXPECT_EQ(carts, c.carts) << c.args.join(' ').toStdString();
    }
}

TEST_F(CartsCommandTest, WrongArgumentsAreRefusedWithExitCode2)
{
    // Each list holds one fault: a number that does not parse, a zero or reversed range, a missing
    // value, an unknown option, a setting value that is not accepted, or an unknown profile.
    const QList<QStringList> wrong{
        {"--from", "abc"},
        {"--to", "0"},
        {"--from", "20", "--to", "10"},
        {"--search"},
        {"--colour", "red"},
        {"--settings", "AudFmtMode=\"9\""},
        {"--profile", "Elsewhere"},
    };
    for (const QStringList& args : wrong) {
        const HavrelRun r = havrel(args);
        EXPECT_EQ(r.exitCode, 2) << args.join(' ').toStdString();
        EXPECT_TRUE(r.err.startsWith("havrel carts: ")) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << args.join(' ').toStdString();
    }
}

}  // namespace
