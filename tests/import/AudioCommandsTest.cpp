#include "GeneratedAudio.h"
#include "components/MultimediaNCTAdditions.h"
#include "setup/DemoStation.h"
#include "support/HavrelProgram.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <csignal>
#include <sys/resource.h>

namespace {

// The audio commands of the havrel program, run as a station's scripts run them.
class AudioCommandsTest : public HavrelTest {
protected:
    static HavrelRun havrel(const QStringList& args) { return runHavrel(args); }

    QString tone(const QString& name, double seconds)
    {
        QFile file(path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        EXPECT_TRUE(DemoStation::writeToneWav(file, seconds, 440.0));
        return file.fileName();
    }
};

TEST_F(AudioCommandsTest, WavInfoPrintsTheHeaderAndFailsOnAFileThatIsNotAudio)
{
    HavrelRun r = havrel({"wav-info", tone("a.wav", 2.0)});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    for (const char* line : {"ReadWaveHeader: 0", "nChannels: 1", "nSamplesPerSec: 22050", "DataLength: 88200",
                             "Duration: 2", "ReadBextChunk: false"})
        EXPECT_TRUE(r.out.contains(QString::fromLatin1(line) + '\n')) << line;

    r = havrel({"wav-info", writeFile(path("junk.wav"), "not a wave file at all")});
    EXPECT_NE(r.exitCode, 0);
}

TEST_F(AudioCommandsTest, ConvertAndJoinWriteWhatTheyAreAskedFor)
{
    const QString source = tone("source.wav", 3.0);
    HavrelRun r = havrel({"convert", source, path("out.wav"), "--rate", "44100", "--channels", "2", "--start", "0.5",
                    "--end", "2.5"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    qint64 samples = 0;
    const auto format = MultimediaNCTAdditions::GetAudioFileFormatNCT(path("out.wav"), samples);
    ASSERT_TRUE(format.has_value());
    EXPECT_EQ(format->SampleRate, 44100);
    EXPECT_EQ(format->Channels, 2);
    EXPECT_NEAR(double(samples) / 44100, 2.0, 0.01);

    r = havrel({"join", path("joined.wav"), source, tone("second.wav", 1.0)});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_NEAR(MultimediaNCTAdditions::GetAudioFileDurationNCT(path("joined.wav")), 4.0, 0.1);

    r = havrel({"convert", path("missing.wav"), path("never.wav")});
    EXPECT_NE(r.exitCode, 0);
    EXPECT_FALSE(r.err.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(path("never.wav")));
}

TEST_F(AudioCommandsTest, ConvertAndJoinMixSurroundDownAndTakeARateTheEncoderCan)
{
    // 5.1 at 96 kHz with the tone on the centre channel: neither MP3 nor MP2 takes the rate,
    // no format the program writes takes six channels.
    const QString surround = generated::writeTone(path("surround.wav"), 96000, 6, 1.0, 0.8, 0, {}, 2);
    for (const char* dest : {"stereo.mp3", "stereo.mp2"}) {
        SCOPED_TRACE(dest);
        const HavrelRun r = havrel({"convert", surround, path(dest)});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        const generated::Decoded d = generated::decode(path(dest));
        ASSERT_TRUE(d.ok);
        EXPECT_EQ(d.rate, 48000);
        ASSERT_EQ(d.channels, 2);
        EXPECT_GT(d.channelPeakPercent[0], 10);
        EXPECT_GT(d.channelPeakPercent[1], 10);
    }

    HavrelRun r = havrel({"join", path("joined.mp2"), surround, tone("mono.wav", 1.0)});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const generated::Decoded joined = generated::decode(path("joined.mp2"));
    EXPECT_EQ(joined.rate, 48000);
    EXPECT_EQ(joined.channels, 2);
    EXPECT_NEAR(double(joined.frames) / 48000, 2.0, 0.1);

    // Normalising needs a percentage that can be heard: refused, nothing written.
    r = havrel({"convert", surround, path("silent.wav"), "--normalise", "0"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("The Normalise Percentage was not given or too low to be heard")) << r.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(path("silent.wav")));
}

// A file of the join's sources as DEST, and a conversion refused for its range: DEST keeps
// what it held until a new file is complete.
TEST_F(AudioCommandsTest, ADestinationThatIsASourceOrARefusedConversionKeepsItsAudio)
{
    const QString a = tone("a.wav", 2.0);
    const QString b = tone("b.wav", 1.0);
    HavrelRun r = havrel({"join", a, a, a, b});  // DEST a of the sources a, a and b
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_NEAR(MultimediaNCTAdditions::GetAudioFileDurationNCT(a), 5.0 - 2 * 0.05, 0.01);

    const QByteArray joined = readFile(a);
    r = havrel({"convert", b, a, "--start", "5"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("The Start Position in the source file was invalid")) << r.err.toStdString();
    EXPECT_EQ(readFile(a), joined);
    EXPECT_EQ(QDir(root()).entryList(QDir::Files | QDir::Hidden), (QStringList{"a.wav", "b.wav"}));
}

// havrel with the largest file it may write limited (as a full disk would stop it), and the
// signal that limit sends ignored, so that the write itself fails.
HavrelRun havrelWithFileLimit(const QStringList& args, rlim_t bytes)
{
    QProcess p;
    p.setChildProcessModifier([bytes] {
        const rlimit limit{bytes, bytes};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ::signal(SIGXFSZ, SIG_IGN);
    });
    p.start(havrelProgram(), args);
    HavrelRun run;
    if (!p.waitForFinished(60000))
        return run;
    run.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    run.out = QString::fromUtf8(p.readAllStandardOutput());
    run.err = QString::fromUtf8(p.readAllStandardError());
    return run;
}

// A join that cannot write its whole result fails, whether the disk fills while the sources
// are added or while the file is finished, and leaves DEST as it was.
TEST_F(AudioCommandsTest, AJoinThatCannotBeWrittenFailsAndKeepsTheOldFile)
{
    const QString a = tone("a.wav", 2.0);
    const QString b = tone("b.wav", 3.0);
    ASSERT_EQ(havrel({"join", path("whole.wav"), a, b}).exitCode, 0);
    const rlim_t whole = rlim_t(QFileInfo(path("whole.wav")).size());
    const QString dest = tone("dest.wav", 0.5);
    const QByteArray before = readFile(dest);
    struct Case {
        const char* when;
        rlim_t limit;
    };
    // The join holds back its last 50 ms (2,205 bytes here) and its writer buffers more:
    // a limit a little below the whole size is met only as the file is finished.
    for (const Case& c : {Case{"while adding", whole / 3}, Case{"while finishing", whole - 1000}}) {
        SCOPED_TRACE(c.when);
        const HavrelRun r = havrelWithFileLimit({"join", dest, a, b}, c.limit);
        EXPECT_EQ(r.exitCode, 1) << r.out.toStdString();
        EXPECT_TRUE(r.err.contains("There was a problem")) << r.err.toStdString();
        EXPECT_FALSE(r.out.contains(" s\n")) << r.out.toStdString();
        EXPECT_EQ(readFile(dest), before);
        EXPECT_TRUE(QDir(root()).entryList({".*"}, QDir::Files | QDir::Hidden).isEmpty());
    }
}

}  // namespace
