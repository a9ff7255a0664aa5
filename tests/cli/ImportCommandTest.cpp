#include "../import/GeneratedAudio.h"
#include "components/PlayoutInterface.h"
#include "components/PlayoutAudio.h"
#include "components/PlayoutGeneral.h"
#include "support/HavrelProgram.h"
#include "support/Station.h"
#include "support/TestEnvironment.h"

#include "components/CartStore.h"
#include "components/codec/cCopyAudioFileNCT.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QDeadlineTimer>
#include <QThread>

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <functional>
#include <memory>

namespace {

// Polls 'done' until it holds or the time is up.
bool waitUntil(const std::function<bool()>& done, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(50);
    }
    return true;
}

// havrel import, run as a station's scripts run it, into a freshly prepared station.
class ImportCommandTest : public HavrelTest {
protected:
    void SetUp() override
    {
        HavrelTest::SetUp();
        ASSERT_TRUE(prepareStation(station, root()));
        ASSERT_TRUE(addStationCarts(station, {}));
        QDir().mkpath(path("in"));
    }

    QString tone(const QString& name, double seconds = 1.0)
    {
        return generated::writeTone(path("in/" + name), 22050, 1, seconds);
    }

    std::optional<CartRecord> cart(int number)
    {
        auto playout = std::make_shared<PlayoutInterface>();
        EXPECT_EQ(playout->openStationFile(PlayoutInterface::stationDatabaseFile(station.dataLocation), false), 0);
        return PlayoutAudio(playout).cart(number);
    }

    ReadyStation station;
};

TEST_F(ImportCommandTest, AFolderIsImportedInSequenceWithTitlesFromTheNames)
{
    tone("Anna Holt - Blue River.wav", 1.0);
    tone("Ben Brook - Night Line.wav", 2.0);
    writeFile(path("in/notes.txt"), "not audio");
    const HavrelRun r = runHavrel({"import", path("in"), "--from", "2000", "--format", "leave", "--titles", "213",
                                   "--separator", " - ", "--report", path("report.csv")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString() << r.out.toStdString();
    EXPECT_EQ(r.out, "Importing '" + path("in/Anna Holt - Blue River.wav") + "'... OK\nImporting '" +
                         path("in/Ben Brook - Night Line.wav") + "'... OK\nFinished!\n");
    const std::optional<CartRecord> first = cart(2000);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->Description, "Blue River");
    EXPECT_EQ(first->descriptionLine(2), "Anna Holt");
    ASSERT_TRUE(cart(2001));
    EXPECT_NEAR(cart(2001)->Length, 2.0, 0.01);
    const QString report = QString::fromUtf8(readFile(path("report.csv")));
    EXPECT_TRUE(report.contains("Source,Cart,Title,Artist,Description,Outcome,Reason")) << report.toStdString();
    EXPECT_TRUE(report.contains(",2001,Night Line,Ben Brook,,imported,")) << report.toStdString();
}

TEST_F(ImportCommandTest, ADryRunSaysWhatItWouldDoAndChangesNothing)
{
    tone("10 first.wav");
    tone("10 second.wav");
    writeFile(path("in/11 broken.mp3"), QByteArray(3000, 'x'));
    const HavrelRun r = runHavrel({"import", path("in"), "--number-from-name", "--dry-run", "--type", "mp2",
                                   "--rate", "44100", "--bitrate", "256"});
    // As the run itself would, a plan in which a file is not imported exits 1.
    ASSERT_EQ(r.exitCode, 1) << r.err.toStdString();
    const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3) << r.out.toStdString();
    // Without the station's numbering option, the whole name must be the number.
    EXPECT_TRUE(lines[0].endsWith("-> ? | 10 first |  |  | skip: no cart number; the run ends here")) << lines[0].toStdString();
    EXPECT_FALSE(cart(10).has_value());
}

TEST_F(ImportCommandTest, LoudnessDefaultIsTheStationsTargetWithinItsCeiling)
{
    tone("Song.wav");
    const auto dryRun = [&] {
        const HavrelRun r = runHavrel({"import", path("in"), "--from", "10", "--dry-run", "--loudness", "default"});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        return r.out;
    };
    EXPECT_TRUE(dryRun().contains(", loudness to -23 LUFS (true peak at most -1 dBTP)")) << dryRun().toStdString();

    {
        auto playout = std::make_shared<PlayoutInterface>();
        ASSERT_EQ(playout->openStationFile(PlayoutInterface::stationDatabaseFile(station.dataLocation), false), 0);
        PlayoutGeneral general(playout);
        ASSERT_EQ(general.setLoudnessTarget(-16.5), 0);
        ASSERT_EQ(general.setTruePeakCeiling(-2), 0);
    }
    EXPECT_TRUE(dryRun().contains(", loudness to -16.5 LUFS (true peak at most -2 dBTP)")) << dryRun().toStdString();
    // A target given on the command line keeps the station's ceiling.
    const HavrelRun given = runHavrel({"import", path("in"), "--from", "10", "--dry-run", "--loudness", "-20"});
    EXPECT_TRUE(given.out.contains(", loudness to -20 LUFS (true peak at most -2 dBTP)")) << given.out.toStdString();
}

TEST_F(ImportCommandTest, FailuresExitWithOneAndAReportOfEachFile)
{
    tone("1500.wav");
    writeFile(path("in/1501.mp3"), QByteArray(3000, 'x'));
    tone("1502.wav");
    const HavrelRun r = runHavrel({"import", path("in"), "--number-from-name", "--format", "leave"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("Some files were not imported")) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(path("in/1501.mp3") + ": failed: it is not a readable audio file")) << r.err.toStdString();
    EXPECT_TRUE(cart(1500).has_value());
    EXPECT_FALSE(cart(1501).has_value());
    EXPECT_TRUE(cart(1502).has_value());
}

// Killed at several moments of a run, the import leaves each cart as it was or complete;
// the next run removes the work files the killed one left and completes the carts.
TEST_F(ImportCommandTest, AKilledImportLeavesNoHalfWrittenCart)
{
    QStringList files;
    for (int i = 0; i < 6; ++i)
        files << tone(QString("Song %1.wav").arg(i), 3.0);
    const QStringList args{"import", path("in"), "--from", "1000", "--overwrite", "--type", "mp2", "--rate", "44100",
                           "--bitrate", "256", "--jobs", "2"};
    const auto checkCarts = [&](bool allThere) {
        for (int number = 1000; number < 1006; ++number) {
            const std::optional<CartRecord> record = cart(number);
            if (!record) {
                EXPECT_FALSE(allThere) << number;
                continue;
            }
            EXPECT_FALSE(record->Description.isEmpty()) << number;
            const std::optional<double> measured = measureAudioFile(record->FileName);
            ASSERT_TRUE(measured.has_value()) << number;
            EXPECT_NEAR(*measured, record->Length, 0.01) << number;
            EXPECT_NEAR(record->Length, 3.0, 0.1) << number;
        }
    };
    for (int linesBeforeKill : {1, 4, 7, 10}) {
        SCOPED_TRACE(linesBeforeKill);
        QProcess p;
        p.start(havrelProgram(), args);
        ASSERT_TRUE(p.waitForStarted());
        int lines = 0;
        while (lines < linesBeforeKill && p.state() == QProcess::Running) {
            p.waitForReadyRead(20000);
            while (p.canReadLine()) {
                p.readLine();
                ++lines;
            }
        }
        ::kill(pid_t(p.processId()), SIGKILL);
        p.waitForFinished();
        checkCarts(false);
    }
    const HavrelRun again = runHavrel(args);
    ASSERT_EQ(again.exitCode, 0) << again.err.toStdString();
    checkCarts(true);
    // Every work file a killed run made: the converter's hidden one beside each work file too.
    const QStringList left = QDir(station.audioLocation)
                                 .entryList({"*import-*"}, QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    EXPECT_TRUE(left.isEmpty()) << left.join(' ').toStdString();
}

// --watch imports a file once it has stopped growing, moves it, sets a broken one aside with
// its reason, ignores hidden and partial names, and ends on SIGTERM.
TEST_F(ImportCommandTest, AWatchedFolderImportsAFileOnceItHasStoppedGrowing)
{
    for (const char* folder : {"watch", "done", "failed"})
        QDir().mkpath(path(folder));
    writeFile(path("watch/.hidden.wav"), generated::pcmWav(22050, 1, QByteArray(44100, '\0')));
    writeFile(path("watch/coming.wav.part"), generated::pcmWav(22050, 1, QByteArray(44100, '\0')));
    QProcess p;
    p.start(havrelProgram(), {"import", "--watch", path("watch"), "--settle", "2", "--from", "3000", "--format",
                              "leave", "--done", path("done"), "--failed", path("failed")});
    ASSERT_TRUE(p.waitForStarted());

    // A WAV written a little at a time: each write comes well within the settle time.
    const QString growing = path("watch/Growing.wav");
    const QByteArray whole = generated::pcmWav(22050, 1, QByteArray(22050 * 2 * 3, '\x10'));
    for (qsizetype written = 0; written < whole.size();) {
        const qsizetype piece = std::min<qsizetype>(whole.size() - written, whole.size() / 8 + 1);
        QFile file(growing);
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write(whole.mid(written, piece));
        file.close();
        written += piece;
        QThread::msleep(200);
        EXPECT_FALSE(cart(3000).has_value()) << "imported while it grew";
    }
    writeFile(path("watch/broken.mp3"), QByteArray(3000, 'x'));

    EXPECT_TRUE(waitUntil([&] { return QFileInfo::exists(path("done/Growing.wav")); }, 30000)) << p.readAllStandardError().toStdString();
    EXPECT_TRUE(waitUntil([&] { return QFileInfo::exists(path("failed/broken.mp3.txt")); }, 30000));
    ::kill(pid_t(p.processId()), SIGTERM);
    ASSERT_TRUE(p.waitForFinished(20000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);

    const std::optional<CartRecord> imported = cart(3000);
    ASSERT_TRUE(imported.has_value());
    EXPECT_NEAR(imported->Length, 3.0, 0.01);
    EXPECT_EQ(imported->Description, "Growing");
    EXPECT_TRUE(QFileInfo::exists(path("watch/.hidden.wav")));
    EXPECT_TRUE(QFileInfo::exists(path("watch/coming.wav.part")));
    EXPECT_TRUE(QFileInfo::exists(path("failed/broken.mp3")));
    EXPECT_TRUE(readFile(path("failed/broken.mp3.txt")).startsWith("failed: it is not a readable audio file"));
    EXPECT_FALSE(cart(3001).has_value());
}

// A file that settled but is not whole (a writer paused longer than --settle) is not imported:
// it is looked at again when it changes, and set aside once it has stayed quiet for --give-up.
// A file another program holds locked waits until it lets go.
TEST_F(ImportCommandTest, AWatchImportsAFileOnlyWhenItIsWholeAndNoWriterHoldsIt)
{
    for (const char* folder : {"watch", "failed"})
        QDir().mkpath(path(folder));
    const QByteArray cutWav = generated::pcmWav(22050, 1, QByteArray(22050 * 2 * 3, '\x10'));
    const qsizetype firstPart = cutWav.size() / 2;
    AudioFormatNCT mp3Format;
    mp3Format.FormatType = AudioFormatNCT::TypeMp3;
    cCopyAudioFileNCT encoder;
    ASSERT_EQ(encoder.CopyAudioFile(tone("song.wav", 4.0), path("whole.mp3"), mp3Format), 0);
    const QByteArray mp3 = readFile(path("whole.mp3"));

    QProcess p;
    p.start(havrelProgram(), {"import", "--watch", path("watch"), "--settle", "1", "--give-up", "4", "--from", "3000",
                              "--format", "leave", "--failed", path("failed")});
    ASSERT_TRUE(p.waitForStarted());
    writeFile(path("watch/Cut.wav"), cutWav.left(firstPart));
    writeFile(path("watch/Half.mp3"), mp3.left(mp3.size() / 2));
    const QString held = generated::writeTone(path("watch/Held.wav"), 22050, 1, 1.0);
    const int lock = ::open(QFile::encodeName(held).constData(), O_RDONLY);
    ASSERT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);

    QThread::msleep(3000);  // each has settled and been looked at
    EXPECT_FALSE(cart(3000).has_value()) << "imported while incomplete or held";
    // The pause ends: the rest is written, and the file is imported whole.
    QFile cut(path("watch/Cut.wav"));
    ASSERT_TRUE(cut.open(QIODevice::Append));
    cut.write(cutWav.mid(firstPart));
    cut.close();
    EXPECT_TRUE(waitUntil([&] { return cart(3000).has_value(); }, 15000));
    // The writer lets go of its file: it is imported once the give-up time has passed.
    ::close(lock);
    EXPECT_TRUE(waitUntil([&] { return cart(3001).has_value(); }, 15000));
    // The MP3 never became whole: set aside with its reason.
    EXPECT_TRUE(waitUntil([&] { return QFileInfo::exists(path("failed/Half.mp3.txt")); }, 15000));
    ::kill(pid_t(p.processId()), SIGTERM);
    ASSERT_TRUE(p.waitForFinished(20000));
    const QString said = QString::fromUtf8(p.readAllStandardError());

    ASSERT_TRUE(cart(3000).has_value()) << said.toStdString();
    EXPECT_EQ(cart(3000)->Description, "Cut");
    EXPECT_NEAR(cart(3000)->Length, 3.0, 0.01);
    ASSERT_TRUE(cart(3001).has_value());
    EXPECT_EQ(cart(3001)->Description, "Held");
    EXPECT_FALSE(cart(3002).has_value());
    EXPECT_TRUE(readFile(path("failed/Half.mp3.txt")).startsWith("incomplete: its header says 4.")) << said.toStdString();
    EXPECT_TRUE(said.contains(path("watch/Cut.wav") + " is not complete yet")) << said.toStdString();
}

TEST_F(ImportCommandTest, WrongWordsExitWithTwoAndChangeNothing)
{
    tone("a.wav");
    QDir().mkpath(path("other"));
    const QString mp3 = writeFile(path("other/b.mp3"), QByteArray(3000, 'x'));
    const QList<QStringList> cases{
        {"import", path("in")},
        {"import", path("in"), "--from", "10", "--number-from-name"},
        {"import", path("in"), "--from", "0"},
        {"import", path("in"), "--from", "10", "--titles", "312"},
        {"import", path("in"), "--from", "10", "--link"},
        {"import", path("missing"), "--from", "10"},
        {"import", path("in"), "--from", "10", "--to", "5"},
        {"import", path("in"), "--from", "10", "--loudness", "loud"},
        {"import", path("in"), "--from", "10", "--loudness", "3"},
        {"import", path("in"), "--from", "10", "--loudness", "default", "--normalise", "80"},
        // A link plays the user's own file: nothing converted or normalised, WAV files only.
        {"import", path("in"), "--from", "10", "--link", "--format", "leave", "--normalise", "80"},
        {"import", path("in"), "--from", "10", "--link", "--format", "leave", "--loudness", "-23"},
        {"import", path("in"), "--from", "10", "--link", "--format", "leave", "--loudness", "default"},
        {"import", path("in"), "--from", "10", "--link", "--format", "leave", "--rate", "44100"},
        {"import", path("in"), mp3, "--from", "10", "--link", "--format", "leave"},
        // Each file a watch imports gets a cart of its own: never one cart overwritten by the next.
        {"import", "--watch", path("in"), "--from", "10", "--overwrite"},
        {"import", path("in"), "--from", "10", "--give-up", "5"},
    };
    for (const QStringList& args : cases) {
        SCOPED_TRACE(args.join(' ').toStdString());
        const HavrelRun r = runHavrel(args);
        EXPECT_EQ(r.exitCode, 2) << r.err.toStdString();
        EXPECT_TRUE(r.err.startsWith("havrel import: ")) << r.err.toStdString();
    }
    EXPECT_FALSE(cart(10).has_value());
}

// The report is UTF-8 behind a byte-order mark, written by a dry run too, which exits 1
// when a file would not be imported.
TEST_F(ImportCommandTest, TheReportIsUtf8AndADryRunThatWouldFailExitsOne)
{
    const QString name = QString::fromUtf8("\u03a9\u65e5\u672c\u8a9e");
    tone(name + ".wav");
    writeFile(path("in/broken.mp3"), QByteArray(3000, 'x'));
    const HavrelRun plan = runHavrel({"import", path("in"), "--from", "10", "--format", "leave", "--dry-run",
                                      "--report", path("plan.csv")});
    EXPECT_EQ(plan.exitCode, 1) << plan.err.toStdString();
    const QByteArray planned = readFile(path("plan.csv"));
    EXPECT_TRUE(planned.startsWith("\xEF\xBB\xBF")) << planned.left(16).toHex().toStdString();
    EXPECT_TRUE(planned.contains(("," + name + ",,,would be imported,import as it is").toUtf8())) << planned.toStdString();
    EXPECT_TRUE(planned.contains("broken.mp3,10,broken,,,would not be imported,skip: ")) << planned.toStdString();
    EXPECT_FALSE(cart(10).has_value());

    QFile::remove(path("in/broken.mp3"));
    const HavrelRun r = runHavrel({"import", path("in"), "--from", "10", "--format", "leave", "--report", path("done.csv")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QByteArray done = readFile(path("done.csv"));
    EXPECT_TRUE(done.startsWith("\xEF\xBB\xBF"));
    EXPECT_TRUE(done.contains((path("in/" + name + ".wav") + ",10," + name + ",,,imported,").toUtf8())) << done.toStdString();
    EXPECT_EQ(cart(10)->Description, name);
}

// Every option the help lists is one the command takes.
TEST_F(ImportCommandTest, TheHelpListsOnlyOptionsTheCommandTakes)
{
    tone("a.wav");
    const HavrelRun help = runHavrel({"import", "--help"});
    ASSERT_EQ(help.exitCode, 0);
    const QRegularExpression option(QStringLiteral("^\\s+(--[a-z0-9-]+)"), QRegularExpression::MultilineOption);
    QStringList listed;
    for (auto it = option.globalMatch(help.out); it.hasNext();)
        listed << it.next().captured(1);
    EXPECT_TRUE(listed.contains("--normalise")) << help.out.toStdString();
    for (const QString& word : listed) {
        SCOPED_TRACE(word.toStdString());
        // The value may be wrong for the option: only a refusal of the option itself counts.
        const QStringList folders{"--report", "--watch", "--done", "--failed"};
        const QString value = folders.contains(word) ? path("value") : QStringLiteral("10");
        const HavrelRun r = runHavrel({"import", path("in"), "--from", "10", "--dry-run", word, value});
        EXPECT_FALSE(r.err.contains("unknown option")) << r.err.toStdString();
        EXPECT_FALSE(r.err.contains("not import options")) << r.err.toStdString();
    }
}

}  // namespace
