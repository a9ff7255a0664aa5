#include "import/MultimediaNCTAdditions.h"
#include "setup/DemoStation.h"
#include "support/HavrelProgram.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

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

}  // namespace
