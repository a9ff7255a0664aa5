/*
 * Tests the diagnostic log that WriteDebugLine writes. The tests cover which messages the debug
 * level lets through and how brIndent, brOutdent and brResetIndent move the indent depth. They
 * also cover the line layout at the normal and maximum levels, which day's file and which folder a
 * line goes to, and concurrent writing from several threads. Most tests turn the log on with the
 * fixture's enableLog and read it back with logLines or logTexts. Others set the debug level and
 * path on GeneralLibrary or in the registry directly. setDiagnosticClock replaces the time used
 * for both the stamp and the file name.
 */
#include "core/DiagnosticLog.h"
#include "core/ConfigRoot.h"
#include "components/GeneralLibrary.h"
#include "core/Registry.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <optional>
#include <thread>
#include <vector>

using namespace brGeneral;

namespace {

// This is the local machine key whose DebugPath value chooses the log folder when GeneralLibrary
// has no path of its own.
const QString kBrindle = QStringLiteral("SOFTWARE\\Brindle");

// The part of a level-5 line after its time stamp: the indent, one space, the text.
QString afterTime(const QString& line) { return line.mid(8); }

// Builds the expected body: four spaces per level of depth, plus the one separating space, so
// depth 2 gives nine spaces before the text.
QString indented(int depth, const QString& text) { return QString(4 * depth, ' ') + ' ' + text; }

}  // namespace

class DiagnosticLogTest : public HavrelTest {};

// --- which lines are written -----------------------------------------------------------

struct FilterCase {
    int debugLevel;
    int messageLevel;
    bool written;
};

class WriteDebugLineFilterTest : public HavrelTest, public ::testing::WithParamInterface<FilterCase> {};

TEST_P(WriteDebugLineFilterTest, WritesOnlyWhatTheLevelAllows)
{
    const FilterCase& c = GetParam();
    const QString folder = enableLog(c.debugLevel);

    WriteDebugLine("Start Something", c.messageLevel, brIndent);

    // An unwritten line must also leave the depth at 0, so brIndent only counts when the line
    // passes the level filter.
    if (c.written) {
        EXPECT_TRUE(logTexts().value(0).endsWith("Start Something")) << logLines().join('\n').toStdString();
        EXPECT_EQ(DebugIndentDepth(), 1);
    } else {
        EXPECT_TRUE(QDir(folder).isEmpty()) << "a log file was written";
        EXPECT_EQ(DebugIndentDepth(), 0);
    }
}

// The rows show these rules. Log level 0 writes nothing. Otherwise a message at or below the log's
// level is written, and so is a message of level -1. Log level -1 writes any message level, even
// 1000.
INSTANTIATE_TEST_SUITE_P(Cases, WriteDebugLineFilterTest,
                         ::testing::Values(FilterCase{0, 1, false}, FilterCase{0, -1, false},
                                           FilterCase{5, 5, true}, FilterCase{5, 1, true},
                                           FilterCase{5, 6, false}, FilterCase{5, -1, true},
                                           FilterCase{10, 10, true}, FilterCase{10, 11, false},
                                           FilterCase{-1, 10, true}, FilterCase{-1, 1000, true}));

// --- indenting -------------------------------------------------------------------------

TEST_F(DiagnosticLogTest, LinesOfAProcedureAreIndentedUnderItsFirstLine)
{
    enableLog(5);

    WriteDebugLine("Start Outer", dbmNormal, brIndent);
    WriteDebugLine("outer work");
    WriteDebugLine("Start Inner", dbmNormal, brIndent);
    WriteDebugLine("inner work");
    WriteDebugLine("End Inner", dbmNormal, brOutdent);
    WriteDebugLine("End Outer", dbmNormal, brOutdent);
    // An outdent at depth 0 still writes its line at the margin, and the depth does not go below
    // 0.
    WriteDebugLine("One outdent too many", dbmNormal, brOutdent);

    QStringList bodies;
    for (const QString& line : logLines())
        bodies << afterTime(line);
    EXPECT_EQ(bodies, QStringList({indented(0, "Start Outer"), indented(1, "outer work"), indented(1, "Start Inner"),
                                   indented(2, "inner work"), indented(1, "End Inner"), indented(0, "End Outer"),
                                   indented(0, "One outdent too many")}));
    EXPECT_EQ(DebugIndentDepth(), 0);
}

TEST_F(DiagnosticLogTest, ResetIndentWritesAtTheLeftMargin)
{
    enableLog(5);
    WriteDebugLine("Start A", dbmNormal, brIndent);
    WriteDebugLine("Start B", dbmNormal, brIndent);
    ASSERT_EQ(DebugIndentDepth(), 2);

    // brResetIndent writes its own line at depth 0 and drops both open procedures, so the
    // following line is also at the margin.
    WriteDebugLine("Back to the menu", dbmNormal, brResetIndent);
    WriteDebugLine("next");

    const QStringList lines = logLines();
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(afterTime(lines[2]), indented(0, "Back to the menu"));
    EXPECT_EQ(afterTime(lines[3]), indented(0, "next"));
    EXPECT_EQ(DebugIndentDepth(), 0);
}

// --- line layout -----------------------------------------------------------------------

TEST_F(DiagnosticLogTest, MaximumLevelAddsTwoRightAlignedMemoryColumns)
{
    enableLog(10);
    WriteDebugLine("Start Thing", dbmNormal, brIndent);
    WriteDebugLine("inside");

    const QStringList lines = logLines();
    ASSERT_EQ(lines.size(), 2);
    // The time comes first, then two numeric columns, each padded with spaces to ten characters,
    // then the usual indent and text. The first column is expected to be a positive resident
    // memory figure.
    const QRegularExpression layout(R"(^\d\d:\d\d:\d\d ( {0,9}\d{1,10}) ( {0,9}\d{1,10})(.*)$)");
    const auto first = layout.match(lines[0]);
    const auto second = layout.match(lines[1]);
    ASSERT_TRUE(first.hasMatch()) << lines[0].toStdString();
    ASSERT_TRUE(second.hasMatch()) << lines[1].toStdString();
    EXPECT_EQ(first.captured(1).size(), 10);
    EXPECT_EQ(first.captured(2).size(), 10);
    EXPECT_GT(first.captured(1).trimmed().toLongLong(), 0) << "resident memory of a running process";
    EXPECT_EQ(first.captured(3), indented(0, "Start Thing"));
    EXPECT_EQ(second.captured(3), indented(1, "inside"));
}

TEST_F(DiagnosticLogTest, NormalLevelHasOnlyTheTimeBeforeTheText)
{
    enableLog(5);
    WriteDebugLine("plain");

    const QStringList lines = logLines();
    ASSERT_EQ(lines.size(), 1);
    // At the normal level the text follows the time and one space directly, with no memory
    // columns.
    EXPECT_TRUE(QRegularExpression(R"(^\d\d:\d\d:\d\d plain$)").match(lines[0]).hasMatch()) << lines[0].toStdString();
}

// --- which file ------------------------------------------------------------------------

TEST_F(DiagnosticLogTest, ALineAfterMidnightGoesToTheNewDaysFile)
{
    const QString folder = enableLog(5);
    QDateTime clock(QDate(2024, 2, 29), QTime(23, 59, 59));
    setDiagnosticClock([&clock] { return clock; });

    WriteDebugLine("before midnight");
    // The file name takes its date from the diagnostic clock, so moving the clock past midnight
    // between two lines splits them across two files, each line with its own stamp.
    clock = QDateTime(QDate(2024, 3, 1), QTime(0, 0, 1));
    WriteDebugLine("after midnight");

    EXPECT_EQ(readFile(folder + "havrel-test.20240229.log"), QByteArray("23:59:59 before midnight\n"));
    EXPECT_EQ(readFile(folder + "havrel-test.20240301.log"), QByteArray("00:00:01 after midnight\n"));
}

TEST_F(DiagnosticLogTest, RegistryDebugPathWithOrWithoutTrailingSlashGivesTheSameFile)
{
    const QDateTime when(QDate(2024, 5, 6), QTime(12, 0, 0));
    setDiagnosticClock([when] { return when; });
    const QString expected = path("station logs/havrel-test.20240506.log");

    // The same folder with and without a trailing slash must give the same file path.
    for (const QString& registered : {path("station logs"), path("station logs/")}) {
        SCOPED_TRACE(registered.toStdString());
        // Each pass starts clean. The earlier file is removed, the log state is reset and the
        // clock is set again. GeneralLibrary's path is cleared so that the registry value is the
        // one used.
        QFile::remove(expected);
        resetDiagnosticLogState();
        setDiagnosticClock([when] { return when; });
        GeneralLibrary::instance().setDebugPath({});
        GeneralLibrary::instance().setDebugLevel(5);
        ASSERT_TRUE(Registry::writeText(Hive::LocalMachine, kBrindle, "DebugPath", registered));

        WriteDebugLine("to the station folder");

        EXPECT_EQ(DebugLogFileName(when), expected);
        EXPECT_EQ(readFile(expected), QByteArray("12:00:00 to the station folder\n"));
    }
}

TEST_F(DiagnosticLogTest, WithoutAnyDebugPathTheLogGoesToTheDefaultFolder)
{
    GeneralLibrary::instance().setDebugLevel(5);
    const QDateTime when(QDate(2024, 5, 6), QTime(8, 30, 0));
    setDiagnosticClock([when] { return when; });

    WriteDebugLine("default folder");

    const QString folder = ConfigRoot::defaultLogFolder();
    // The default is the logs folder under the fixture's config root. Both sides go through
    // cleanPath so a trailing slash or dot segments do not matter.
    EXPECT_EQ(QDir::cleanPath(folder), QDir::cleanPath(QDir(configRoot()).absolutePath() + "/logs"));
    // The file name is appended directly, so defaultLogFolder is expected to end with a separator.
    EXPECT_EQ(DebugLogFileName(when), folder + "havrel-test.20240506.log");
    EXPECT_EQ(readFile(folder + "havrel-test.20240506.log"), QByteArray("08:30:00 default folder\n"));
}

TEST_F(DiagnosticLogTest, AFolderThatCannotBeWrittenLosesTheLineQuietly)
{
    // A file where the folder should be: not even root can make the folder.
    writeFile(path("blocker"), "x");
    GeneralLibrary::instance().setDebugLevel(5);
    GeneralLibrary::instance().setDebugPath(path("blocker/logs"));

    // Neither write may fail the test, even though the folder cannot be created.
    WriteDebugLine("Start Lost", dbmNormal, brIndent);
    WriteDebugLine("also lost");

    EXPECT_FALSE(QFileInfo::exists(DebugLogFileName(QDateTime::currentDateTime())));
    EXPECT_EQ(DebugIndentDepth(), 1) << "the depth still follows the procedures";
}

TEST_F(DiagnosticLogTest, AFolderRemovedWhileRunningIsMadeAgain)
{
    const QString folder = enableLog(5);
    WriteDebugLine("first");
    // The first line went with the removed folder. The next write must make the folder and file
    // again, so only second is left.
    ASSERT_TRUE(QDir(folder).removeRecursively());

    WriteDebugLine("second");

    EXPECT_EQ(logTexts(), QStringList{"second"});
}

// --- several threads -------------------------------------------------------------------

TEST_F(DiagnosticLogTest, AWorkerThreadIndentsUnderItsOwnProceduresNotTheMainThreads)
{
    enableLog(5);
    WriteDebugLine("Start Main", dbmNormal, brIndent);

    // The worker starts at depth 0 while the main thread has a procedure open, which shows that
    // the depth is kept per thread.
    std::thread worker([] {
        WriteDebugLine("Start Search", dbmNormal, brIndent);
        WriteDebugLine("searching");
        WriteDebugLine("Start Batch", dbmNormal, brIndent);  // left open: the worker's own affair
    });
    worker.join();
    // The main thread is still at depth 1 from Start Main. The worker's unfinished Start Batch
    // does not carry over.
    WriteDebugLine("main work");
    WriteDebugLine("End Main", dbmNormal, brOutdent);

    QStringList bodies;
    for (const QString& line : logLines())
        bodies << afterTime(line);
    EXPECT_EQ(bodies, QStringList({indented(0, "Start Main"), indented(0, "Start Search"), indented(1, "searching"),
                                   indented(1, "Start Batch"), indented(1, "main work"), indented(0, "End Main")}));
    EXPECT_EQ(DebugIndentDepth(), 0);
}

TEST_F(DiagnosticLogTest, ThreadsWritingAtOnceWriteWholeLinesEachAtItsOwnIndent)
{
    enableLog(5);
    constexpr int kThreads = 6;
    constexpr int kRounds = 150;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            const QString name = QStringLiteral("T%1").arg(t);
            for (int round = 0; round < kRounds; ++round) {
                WriteDebugLine("Start " + name, dbmNormal, brIndent);
                // Each middle line carries its thread number and sixty copies of that thread's own
                // letter, so a line mixed with another thread's text fails the inside pattern.
                WriteDebugLine(name + " inside " + QString::number(round) + ' ' + QString(60, QChar('a' + t)));
                WriteDebugLine("End " + name, dbmNormal, brOutdent);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();

    const QStringList lines = logLines();
    // All 6 × 150 × 3 = 2700 lines must be present.
    EXPECT_EQ(lines.size(), kThreads * kRounds * 3);
    const QRegularExpression edge(R"(^\d\d:\d\d:\d\d (Start|End) T\d$)");
    // Five spaces mean depth 1: four for the indent plus the separator. The backreference requires
    // all sixty letters to be the same.
    const QRegularExpression inside(R"(^\d\d:\d\d:\d\d {5}T(\d) inside \d+ ([a-z])\2{59}$)");
    int wrong = 0;
    for (const QString& line : lines) {
        const auto body = inside.match(line);
        // A line is whole if it matches the edge pattern at the margin, or the inside pattern with
        // the letter 'a' plus its thread number. Only the first five bad lines are reported in
        // detail.
        const bool whole = edge.match(line).hasMatch()
            || (body.hasMatch() && body.captured(2) == QChar('a' + body.captured(1).toInt()));
        if (!whole && ++wrong <= 5)
            ADD_FAILURE() << "not a whole line at its thread's indent: " << line.toStdString();
    }
    EXPECT_EQ(wrong, 0);
}
