#include "GeneratedAudio.h"
#include "components/MultimediaNCTAdditions.h"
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

}  // namespace
