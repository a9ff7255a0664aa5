/*
 * Exercises cCopyAudioFileNCT, which converts one file in a single CopyAudioFile call or joins
 * several through CreateDestinationFile, AddFile and FinishDestAudioFile or AbandonDestAudioFile.
 * The same test group covers the format and duration readers, CreateAudioFile and AudioCodecTags.
 * Sources are tones written by writeTone, and results are decoded with decode and checked for
 * rate, channels, frame count and peak. Calls return 0 or a negative code, which LastErrorCode and
 * GetLastErrorDescription repeat. The destination is written under a hidden .part name and
 * replaces the named file only when finished, so failed, cancelled or abandoned work leaves the
 * old file and no temporary.
 */
#include "GeneratedAudio.h"
#include "components/codec/AudioCodecTags.h"
#include "components/codec/CreateAudioFile.h"
#include "components/MultimediaNCTAdditions.h"
#include "components/codec/WavFormatTags.h"
#include "components/codec/cCopyAudioFileNCT.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <functional>
#include <vector>

namespace {

using generated::decode;
using generated::Decoded;
using generated::putLE;
using generated::writeTone;

// Builds a WAV format with the given tag and bit depth, defaulting to tag 1 at 16 bits. A rate or
// channel count of 0 is left for the copier to choose.
AudioFormatNCT wavFormat(int rate, int channels, int tag = 1, int bits = 16)
{
    AudioFormatNCT f;
    f.FormatType = AudioFormatNCT::TypeWav;
    f.SampleRate = rate;
    f.Channels = channels;
    f.FormatTag = tag;
    f.BitsPerSample = bits;
    return f;
}

// Builds a format of a given type. A BitRate of 0 means no bit rate was asked for.
AudioFormatNCT typeFormat(int type, int rate, int channels, int kbps = 0)
{
    AudioFormatNCT f;
    f.FormatType = type;
    f.SampleRate = rate;
    f.Channels = channels;
    f.BitRate = kbps;
    return f;
}

class AudioCopyTest : public HavrelTest {};

}  // namespace

TEST_F(AudioCopyTest, FormatAndDurationOfWavAndUnreadableFiles)
{
    // writeTone's arguments are path, rate, channels and seconds. Optional ones follow: level,
    // leading silence, extra chunks and the one sounding channel.
    const QString wav = writeTone(path("tone.wav"), 33075, 2, 1.5);
    qint64 samples = 0;
    const auto format = MultimediaNCTAdditions::GetAudioFileFormatNCT(wav, samples);
    ASSERT_TRUE(format);
    EXPECT_EQ(format->FormatType, AudioFormatNCT::TypeWav);
    EXPECT_EQ(format->FormatTag, 1);
    EXPECT_EQ(format->SampleRate, 33075);
    EXPECT_EQ(format->Channels, 2);
    // 1.5 × 33075 = 49612.5 frames, which llround rounds to 49613.
    EXPECT_EQ(samples, std::llround(1.5 * 33075));
    EXPECT_NEAR(MultimediaNCTAdditions::GetAudioFileDurationNCT(wav), 1.5, 1e-3);

    // Converted to 44.1 kHz and cut, it keeps its length to the sample.
    cCopyAudioFileNCT copier;
    // The last two arguments are the start and end in seconds. 0.25 to 1.25 s at 44100 Hz gives
    // 44100 frames, within one.
    ASSERT_EQ(copier.CopyAudioFile(wav, path("up.wav"), wavFormat(44100, 2), 0.25f, 1.25f), 0);
    const Decoded up = decode(path("up.wav"));
    EXPECT_EQ(up.rate, 44100);
    EXPECT_NEAR(double(up.frames), 44100.0, 1);

    writeFile(path("empty.wav"), {});
    writeFile(path("junk.mp3"), QByteArray(4000, 'x'));
    // A missing file, an empty file and a file of junk bytes each give no format and a duration of
    // -1.
    for (const QString& bad : {path("missing.wav"), path("empty.wav"), path("junk.mp3")}) {
        EXPECT_FALSE(MultimediaNCTAdditions::GetAudioFileFormatNCT(bad, samples)) << bad.toStdString();
        EXPECT_EQ(MultimediaNCTAdditions::GetAudioFileDurationNCT(bad), -1) << bad.toStdString();
    }
}

// One parameterised conversion of a 2 s stereo tone at 44100 Hz.
struct ConversionCase {
    const char* name;
    AudioFormatNCT format;
    const char* extension;
    int frameTolerance;  // frames the decoded length may differ by (0: exact); MP2 and WMA
                         // files carry no count of their padding, so they are off by up to a frame
};

class AudioConversionTest : public AudioCopyTest, public ::testing::WithParamInterface<ConversionCase> {};

TEST_P(AudioConversionTest, DecodedResultHasTheFormatAndLength)
{
    const ConversionCase& c = GetParam();
    const QString source = writeTone(path("source.wav"), 44100, 2, 2.0, 0.5);
    const QString dest = path(QString("dest.") + c.extension);
    cCopyAudioFileNCT copier;
    ASSERT_EQ(copier.CopyAudioFile(source, dest, c.format), 0) << copier.GetLastErrorDescription().toStdString();
    const Decoded d = decode(dest);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.rate, c.format.SampleRate);
    EXPECT_EQ(d.channels, c.format.Channels);
    // Two seconds at the target rate, for example 96000 frames for the 48 kHz case.
    const qint64 expected = 2 * c.format.SampleRate;
    EXPECT_NEAR(double(d.frames), double(expected), c.frameTolerance);
    EXPECT_NEAR(copier.DestinationDuration(), 2.0, 0.001);
    EXPECT_GT(d.peakPercent, 40.0);  // the tone survived the codec
    // After a completed copy the copier no longer reports a source or destination name.
    EXPECT_TRUE(copier.DestFileName().isEmpty());
    EXPECT_TRUE(copier.SourceFilename().isEmpty());
    qint64 samples = 0;
    const auto format = MultimediaNCTAdditions::GetAudioFileFormatNCT(dest, samples);
    ASSERT_TRUE(format);
    EXPECT_EQ(format->FormatType, c.format.FormatType);
    if (c.format.FormatType == AudioFormatNCT::TypeWav) {
        // The format tag is only meaningful for WAV results.
        EXPECT_EQ(format->FormatTag, c.format.FormatTag);
    }
}

// Each instance is named after its case, so a failure reads as, for example,
// AudioConversionTest/Formats/Mp3.
INSTANTIATE_TEST_SUITE_P(
    Formats, AudioConversionTest,
    ::testing::Values(ConversionCase{"Pcm48k", wavFormat(48000, 2), "wav", 0},
                      ConversionCase{"Pcm33075Mono", wavFormat(33075, 1), "wav", 0},
                      ConversionCase{"Pcm8Bit", wavFormat(22050, 1, 1, 8), "wav", 0},
                      ConversionCase{"ImaAdpcm", wavFormat(22050, 1, 17), "wav", 0},
                      ConversionCase{"MsAdpcm", wavFormat(44100, 2, 2), "wav", 0},
                      ConversionCase{"MuLaw", wavFormat(8000, 1, 7), "wav", 0},
                      ConversionCase{"G721", wavFormat(8000, 1, 0x40), "wav", 0},
                      ConversionCase{"G723At24k", wavFormat(8000, 1, 0x14), "wav", 0},
                      ConversionCase{"G723At40k", wavFormat(8000, 1, 0x14, 5), "wav", 0},
                      ConversionCase{"OkiAdpcm", wavFormat(8000, 1, 0x17), "wav", 0},
                      ConversionCase{"Mp3", typeFormat(AudioFormatNCT::TypeMp3, 44100, 2, 192), "mp3", 0},
                      ConversionCase{"Mp2", typeFormat(AudioFormatNCT::TypeMp2, 48000, 2, 256), "mp2", 1152},
                      ConversionCase{"OggVorbis", typeFormat(AudioFormatNCT::TypeOggVorbis, 44100, 2), "ogg", 0},
                      ConversionCase{"Wma", typeFormat(AudioFormatNCT::TypeWma, 44100, 2, 128), "wma", 2048}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AudioCopyTest, ErrorCodes)
{
    const QString source = writeTone(path("twelve.wav"), 8000, 1, 12.0);
    writeFile(path("junk.wav"), QByteArray(3000, 'j'));
    struct Case {
        const char* what;
        QString source;
        std::optional<AudioFormatNCT> format;
        float start, end;
        int code;
    };
    // Each case pairs an input with the code the copier returns. A start exactly at the 12 s
    // duration is accepted while 12.01 s is refused with -6, so the start may equal the length. A
    // copy onto the source itself succeeds.
    const std::vector<Case> cases = {
        {"missing source", path("nothing.wav"), wavFormat(44100, 1), -1, -1, -1},
        {"unreadable source", path("junk.wav"), wavFormat(44100, 1), -1, -1, -5},
        {"32075 Hz", source, wavFormat(32075, 1), -1, -1, -3},
        {"three channels", source, wavFormat(44100, 3), -1, -1, -4},
        {"type 0", source, typeFormat(0, 44100, 1), -1, -1, -12},
        {"start 10, end 5", source, wavFormat(44100, 1), 10, 5, -8},
        {"start beyond the duration", source, wavFormat(44100, 1), 12.01f, -1, -6},
        {"negative start", source, wavFormat(44100, 1), -0.5f, -1, -6},
        {"end beyond the duration", source, wavFormat(44100, 1), -1, 12.5f, -7},
        {"start at the duration", source, wavFormat(44100, 1), 12.0f, -1, 0},
        {"G.721 at 44.1 kHz", source, wavFormat(44100, 1, 0x40), -1, -1, -10},
        {"a type we do not write", source, typeFormat(64, 44100, 1), -1, -1, -12},
        {"onto itself", source, wavFormat(8000, 1), -1, -1, 0},
    };
    for (const Case& c : cases) {
        cCopyAudioFileNCT copier;
        const bool ontoItself = QString(c.what) == "onto itself";
        // The onto-itself case writes to the source path. The others go to out.wav.
        const QString dest = ontoItself ? source : path("out.wav");
        EXPECT_EQ(copier.CopyAudioFile(c.source, dest, c.format, c.start, c.end), c.code) << c.what;
        EXPECT_EQ(copier.LastErrorCode(), c.code) << c.what;
        if (ontoItself) {
            // Copying onto itself leaves the source its full 12 × 8000 frames.
            EXPECT_EQ(decode(source).frames, 12 * 8000);
            continue;
        }
        // A destination exists only after a successful copy, and it is removed so the next case
        // starts clean.
        EXPECT_EQ(QFileInfo::exists(dest), c.code == 0) << c.what;
        QFile::remove(dest);
    }

    cCopyAudioFileNCT copier;
    // AddFile with no destination created gives -2.
    EXPECT_EQ(copier.AddFile(source), -2);
    EXPECT_EQ(copier.GetLastErrorDescription(), "The destination file was invalid");
    // A join needs an explicit format: nullopt is refused with -11 here, although CopyAudioFile
    // accepts nullopt.
    EXPECT_EQ(copier.CreateDestinationFile(path("x.wav"), std::nullopt), -11);
    EXPECT_EQ(copier.CreateDestinationFile("", wavFormat(44100, 1)), -2);
    // 33075 Hz is accepted when creating a destination, even though 32075 Hz was refused above.
    EXPECT_EQ(copier.CreateDestinationFile(path("x.wav"), wavFormat(33075, 1)), 0);
    // With a destination open, AddFile still checks its own range (-8) and source (-1).
    EXPECT_EQ(copier.AddFile(source, 10, 5), -8);
    EXPECT_EQ(copier.AddFile(path("none.wav")), -1);
    // Abandoning deletes the unfinished output and clears the destination name.
    copier.AbandonDestAudioFile();
    EXPECT_FALSE(QFileInfo::exists(path("x.wav")));
    EXPECT_TRUE(copier.DestFileName().isEmpty());
    // With nothing open, finishing gives -2.
    EXPECT_EQ(copier.FinishDestAudioFile(), -2);  // nothing open to finish

    // An object destroyed with its destination open abandons it.
    {
        // The destination is left open when this object goes out of scope.
        cCopyAudioFileNCT open;
        ASSERT_EQ(open.CreateDestinationFile(path("left.wav"), wavFormat(8000, 1)), 0);
        ASSERT_EQ(open.AddFile(source, 0, 1), 0);
        // Until it is finished the file is written under a hidden name of its own beside it.
        EXPECT_EQ(QDir(root()).entryList({".left.wav.*.part"}, QDir::Files | QDir::Hidden).size(), 1);
        EXPECT_FALSE(QFileInfo::exists(path("left.wav")));
    }
    EXPECT_FALSE(QFileInfo::exists(path("left.wav")));
    // Neither the named file nor its hidden .part companion survives the destructor.
    EXPECT_TRUE(QDir(root()).entryList({".left.wav*"}, QDir::Files | QDir::Hidden).isEmpty());
}

TEST_F(AudioCopyTest, CancelFromProgressGivesMinus14WithItsOwnTextAndLeavesNoFile)
{
    const QString source = writeTone(path("long.wav"), 44100, 2, 3.0);
    cCopyAudioFileNCT copier;
    int calls = 0;
    bool ended = false;
    copier.AddAudioProgress = [&](int percent, bool& cancel) {
        ++calls;
        EXPECT_GE(percent, 0);
        // Cancellation is requested from the first progress report at 10% or more, so several
        // reports arrive before it takes effect.
        cancel = percent >= 10;
    };
    copier.AddAudioEnd = [&] { ended = true; };
    // A cancelled copy returns -14.
    EXPECT_EQ(copier.CopyAudioFile(source, path("cut.mp3"), typeFormat(AudioFormatNCT::TypeMp3, 44100, 2)), -14);
    EXPECT_EQ(copier.GetLastErrorDescription(), "The copy was cancelled");
    // The end callback is not raised for a cancelled copy.
    EXPECT_FALSE(ended);
    EXPECT_GT(calls, 1);
    EXPECT_FALSE(QFileInfo::exists(path("cut.mp3")));
    // Only the source remains in the test directory.
    EXPECT_EQ(QDir(root()).entryList(QDir::Files | QDir::Hidden), QStringList{"long.wav"});  // no temporary left
    EXPECT_TRUE(copier.DestFileName().isEmpty());
}

// NormalisePercentage is kept within 0.00001 to 500. AutoTopThreshold is capped at 100. MixVolume
// starts at 75 and is kept at 0.00001 or more.
TEST_F(AudioCopyTest, PropertiesAreLimited)
{
    cCopyAudioFileNCT copier;
    EXPECT_FLOAT_EQ(copier.MixVolume(), 75);
    copier.setNormalisePercentage(1000);
    EXPECT_FLOAT_EQ(copier.NormalisePercentage(), 500);
    copier.setNormalisePercentage(0);
    EXPECT_FLOAT_EQ(copier.NormalisePercentage(), 0.00001f);
    copier.setAutoTopThreshold(150);
    EXPECT_FLOAT_EQ(copier.AutoTopThreshold(), 100);
    copier.setMixVolume(-3);
    EXPECT_FLOAT_EQ(copier.MixVolume(), 0.00001f);
}

TEST_F(AudioCopyTest, NormaliseScansThenReachesTheTargetPeak)
{
    const QString source = writeTone(path("quiet.wav"), 44100, 2, 1.0, 0.25);
    for (const auto& [format, extension] : {std::pair{wavFormat(48000, 2), "wav"},
                                            std::pair{typeFormat(AudioFormatNCT::TypeMp3, 44100, 2, 256), "mp3"}}) {
        cCopyAudioFileNCT copier;
        // With Normalise set, the copy first scans the source for its peak and then writes with a
        // gain that brings the peak to the target percentage.
        copier.Normalise = true;
        copier.setNormalisePercentage(90);
        QStringList events;
        copier.ScanAudioStart = [&] { events << "scan start"; };
        copier.ScanAudioProgress = [&](int percent, bool&) {
            if (percent == 100)
                events << "scan 100";
        };
        copier.ScanAudioEnd = [&] { events << "scan end"; };
        copier.AddAudioStart = [&] { events << "add start"; };
        copier.AddAudioProgress = [&](int percent, bool&) {
            if (percent == 100)
                events << "add 100";
        };
        copier.AddAudioEnd = [&] { events << "add end"; };
        const QString dest = path(QString("loud.") + extension);
        ASSERT_EQ(copier.CopyAudioFile(source, dest, format), 0);
        // The scan runs to completion, with its 100% report and end, before the writing pass
        // starts.
        EXPECT_EQ(events, QStringList({"scan start", "scan 100", "scan end", "add start", "add 100", "add end"}));
        const Decoded d = decode(dest);
        // WAV reaches 90% within 0.2. MP3's lossy coding moves the peak, so it is given 3.
        EXPECT_NEAR(d.peakPercent, 90.0, extension == QString("wav") ? 0.2 : 3.0) << extension;
    }
}

TEST_F(AudioCopyTest, NormaliseWithoutAnAudiblePercentageIsRefusedAndChangesNothing)
{
    const QString source = writeTone(path("quiet.wav"), 8000, 1, 0.5, 0.25);
    const QByteArray before("an older file of that name");
    struct Case {
        const char* what;
        std::optional<float> percentage;
    };
    // One step of 16-bit audio is 1/32768, about 0.003%, so 0.002% lies under it. The 0.01% tried
    // below is about three steps.
    const Case cases[] = {
        {"never given", std::nullopt},
        {"0, stored as the least the property takes", 0.0f},
        {"below one step of 16-bit audio", 0.002f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The destination already holds other bytes, which must survive the refusal.
        const QString dest = writeFile(path("loud.wav"), before);
        cCopyAudioFileNCT copier;
        copier.Normalise = true;
        if (c.percentage)
            copier.setNormalisePercentage(*c.percentage);
        // A normalised copy without an audible percentage is refused with -15 before anything is
        // written.
        EXPECT_EQ(copier.CopyAudioFile(source, dest, wavFormat(8000, 1)), -15);
        EXPECT_EQ(copier.GetLastErrorDescription(), "The Normalise Percentage was not given or too low to be heard");
        EXPECT_EQ(readFile(dest), before);

        // A join refuses the source the same way and writes none of it.
        ASSERT_EQ(copier.CreateDestinationFile(path("joined.wav"), wavFormat(8000, 1)), 0);
        // AddFile refuses the source the same way and the join gains no duration.
        EXPECT_EQ(copier.AddFile(source), -15);
        EXPECT_EQ(copier.DestinationDuration(), 0.0f);
        copier.AbandonDestAudioFile();
    }

    // The least audible percentage still gives a tone.
    cCopyAudioFileNCT copier;
    copier.Normalise = true;
    // 0.01% is the smallest percentage shown to pass, and it still yields a non-zero peak.
    copier.setNormalisePercentage(0.01f);
    ASSERT_EQ(copier.CopyAudioFile(source, path("soft.wav"), wavFormat(8000, 1)), 0);
    EXPECT_GT(decode(path("soft.wav")).peakPercent, 0.0);
}

TEST_F(AudioCopyTest, MoreThanTwoChannelsAreMixedDownToStereoWhereTheChannelsAreLeftOpen)
{
    // 5.1 in the order of WAV files: front left, front right, centre, LFE, left and right
    // surround. A tone on one channel shows on the side(s) of the stereo result it belongs to.
    struct Case {
        const char* what;
        int channel;
        bool left;
        bool right;
    };
    const Case cases[] = {
        {"front left", 0, true, false},
        {"front right", 1, false, true},
        {"centre", 2, true, true},
        {"left surround", 4, true, false},
        {"right surround", 5, false, true},
    };
    // Rate and channels left open in WAV, and no format at all, both take the source's rate. Both
    // mix more than two channels down to stereo.
    const std::pair<const char*, std::optional<AudioFormatNCT>> formats[] = {
        {"WAV, rate and channels open", wavFormat(0, 0)},
        {"the source's own format", std::nullopt},
    };
    for (const Case& c : cases) {
        // The last writeTone argument picks the one channel that carries the tone.
        const QString source = writeTone(path("surround.wav"), 48000, 6, 1.0, 0.8, 0, {}, c.channel);
        for (const auto& [how, format] : formats) {
            SCOPED_TRACE(std::string(c.what) + ", " + how);
            cCopyAudioFileNCT copier;
            ASSERT_EQ(copier.CopyAudioFile(source, path("stereo.wav"), format), 0) << copier.GetLastErrorDescription().toStdString();
            const Decoded d = decode(path("stereo.wav"));
            ASSERT_EQ(d.channels, 2);
            EXPECT_EQ(d.rate, 48000);
            EXPECT_EQ(d.frames, 48000);
            for (const auto& [side, sounding] : {std::pair{0, c.left}, std::pair{1, c.right}}) {
                if (sounding) {
                    // A side that should carry the tone peaks above 10%. The other stays below
                    // 0.1%.
                    EXPECT_GT(d.channelPeakPercent[size_t(side)], 10) << side;
                } else {
                    EXPECT_LT(d.channelPeakPercent[size_t(side)], 0.1) << side;
                }
            }
        }
    }

    // Channels asked for stay as asked: three are refused, one is a mono mix.
    const QString source = writeTone(path("surround.wav"), 48000, 6, 1.0, 0.8, 0, {}, 2);
    cCopyAudioFileNCT copier;
    // An explicit channel count is kept as asked: three channels are refused with -4 and no file
    // is written.
    EXPECT_EQ(copier.CopyAudioFile(source, path("three.wav"), wavFormat(0, 3)), -4);
    EXPECT_FALSE(QFileInfo::exists(path("three.wav")));
    // One channel asked for gives a mono mix that still carries the centre tone.
    ASSERT_EQ(copier.CopyAudioFile(source, path("mono.wav"), wavFormat(0, 1)), 0);
    EXPECT_EQ(decode(path("mono.wav")).channels, 1);
    EXPECT_GT(decode(path("mono.wav")).peakPercent, 10);
}

TEST_F(AudioCopyTest, ASourceRateTheEncoderCannotTakeBecomesTheNearestItCan)
{
    struct Case {
        const char* name;
        int sourceRate;
        int sourceChannels;
        AudioFormatNCT format;  // rate and channels left open
        const char* extension;
        int rate;
        int channels;
        int frameTolerance;  // MP2 and WMA carry no count of their padding
    };
    // With the rate left open, each source rate becomes the nearest rate the target encoder takes.
    // For example, 11025 Hz becomes 22050 Hz for MP2, and 96000 Hz becomes 48000 Hz for MP2 and
    // WMA.
    const Case cases[] = {
        {"MP2 from 11025 Hz", 11025, 2, typeFormat(AudioFormatNCT::TypeMp2, 0, 0), "mp2", 22050, 2, 1152},
        {"MP2 from 96000 Hz", 96000, 2, typeFormat(AudioFormatNCT::TypeMp2, 0, 0), "mp2", 48000, 2, 1152},
        // 22050 Hz would be nearer, but MP2 takes 256 kbit/s only at 32000 Hz and above.
        {"MP2 at 256 kbit/s from 11025 Hz", 11025, 2, typeFormat(AudioFormatNCT::TypeMp2, 0, 0, 256), "mp2", 32000, 2, 1152},
        {"MP2 from 96000 Hz 5.1", 96000, 6, typeFormat(AudioFormatNCT::TypeMp2, 0, 0), "mp2", 48000, 2, 1152},
        {"MP2 from a rate it takes", 32000, 2, typeFormat(AudioFormatNCT::TypeMp2, 0, 0), "mp2", 32000, 2, 1152},
        {"WMA from 96000 Hz", 96000, 1, typeFormat(AudioFormatNCT::TypeWma, 0, 0, 64), "wma", 48000, 1, 2048},
        {"PCM from 16000 Hz, not one of our rates", 16000, 1, wavFormat(0, 0), "wav", 22050, 1, 0},
        {"G.721 from 44100 Hz stereo", 44100, 2, wavFormat(0, 0, 0x40, 0), "wav", 8000, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString source = writeTone(path("source.wav"), c.sourceRate, c.sourceChannels, 1.0, 0.5);
        const QString dest = path(QString("dest.") + c.extension);
        cCopyAudioFileNCT copier;
        ASSERT_EQ(copier.CopyAudioFile(source, dest, c.format), 0) << copier.GetLastErrorDescription().toStdString();
        const Decoded d = decode(dest);
        ASSERT_TRUE(d.ok);
        EXPECT_EQ(d.rate, c.rate);
        EXPECT_EQ(d.channels, c.channels);
        // One second of tone at the result rate, within each codec's padding tolerance.
        EXPECT_NEAR(double(d.frames), double(c.rate), c.frameTolerance);
        EXPECT_GT(d.peakPercent, 30.0);  // the tone came through
    }

    // A rate asked for is not changed: MP2 at 11025 Hz is refused.
    const QString source = writeTone(path("low.wav"), 11025, 2, 0.5);
    cCopyAudioFileNCT copier;
    // An explicitly given rate the encoder cannot take is refused with -10 and leaves no file.
    EXPECT_EQ(copier.CopyAudioFile(source, path("asked.mp2"), typeFormat(AudioFormatNCT::TypeMp2, 11025, 0)), -10);
    EXPECT_FALSE(QFileInfo::exists(path("asked.mp2")));
}

TEST_F(AudioCopyTest, AutoTopDropsTheLeadingQuiet)
{
    // A 1.5 s tone at half level whose first 0.5 s is silent.
    const QString source = writeTone(path("late.wav"), 44100, 1, 1.5, 0.5, 0.5);
    cCopyAudioFileNCT copier;
    copier.AutoTop = true;
    // With AutoTop set, audio before the first sample reaching the threshold percentage is
    // dropped.
    copier.setAutoTopThreshold(1);
    ASSERT_EQ(copier.CopyAudioFile(source, path("topped.wav"), std::nullopt), 0);
    const Decoded d = decode(path("topped.wav"), true);
    // The tone starts at zero and crosses 1% in its second sample.
    EXPECT_NEAR(double(d.frames), 44100.0, 2);
    ASSERT_FALSE(d.samples.empty());
    // 1% of 32767 is about 327, so the first kept sample already exceeds the threshold.
    EXPECT_GT(std::abs(int(d.samples[0])), 327);

    // Through MP3 (encoder delay and padding trimmed) the length and the start hold to the sample.
    copier.AutoTop = false;
    ASSERT_EQ(copier.CopyAudioFile(source, path("late.mp3"), typeFormat(AudioFormatNCT::TypeMp3, 44100, 1, 320)), 0);
    // The MP3 decodes to exactly 66150 frames, the 1.5 s × 44100 of the source.
    ASSERT_EQ(decode(path("late.mp3")).frames, std::llround(1.5 * 44100));
    copier.AutoTop = true;
    ASSERT_EQ(copier.CopyAudioFile(path("late.mp3"), path("topped2.wav"), wavFormat(44100, 1)), 0);
    // Topping the MP3 gives the same length as topping the WAV, within two frames.
    EXPECT_NEAR(double(decode(path("topped2.wav")).frames), double(d.frames), 2);
}

TEST_F(AudioCopyTest, JoinMixesTheHeldBackTailIntoTheNextSource)
{
    const int rate = 8000;
    const QString a = writeTone(path("a.wav"), rate, 1, 1.0, 0.4);
    const QString b = writeTone(path("b.wav"), rate, 1, 0.5, 0.4);
    cCopyAudioFileNCT copier;
    // MixVolume 50 scales both sides of the overlap to half, as the expected values below show.
    copier.setMixVolume(50);
    ASSERT_EQ(copier.CreateDestinationFile(path("joined.wav"), wavFormat(rate, 1)), 0);
    EXPECT_EQ(copier.DestFileName(), path("joined.wav"));
    ASSERT_EQ(copier.AddFile(a), 0);
    // The fourth argument keeps only the last 0.25 s of b, starting at frame rate/4 of its 0.5 s.
    ASSERT_EQ(copier.AddFile(b, -1, -1, 0.25f), 0);  // only its last quarter second
    ASSERT_EQ(copier.FinishDestAudioFile(), 0);
    // A join holds back the last HeldBackTailSeconds of each source and mixes them into the start
    // of the next. A 0.05 s tail at 8000 Hz, for example, would be 400 frames.
    const qint64 tail = std::llround(cCopyAudioFileNCT::HeldBackTailSeconds * rate);
    const Decoded d = decode(path("joined.wav"), true);
    // 8000 frames of a plus 2000 of b's quarter, less one overlapping tail.
    ASSERT_EQ(d.frames, rate + rate / 4 - tail);
    EXPECT_NEAR(copier.DestinationDuration(), double(d.frames) / rate, 1e-4);
    // Inside the overlap each sample is (end of a + start of b's quarter) at 50%.
    const Decoded da = decode(a, true);
    const Decoded db = decode(b, true);
    // Every 37th sample of the overlap is checked, enough to cover its whole span.
    for (qint64 i = 0; i < tail; i += 37) {
        const int expected = std::lround((da.samples[size_t(rate - tail + i)] + db.samples[size_t(rate / 4 + i)]) * 0.5);
        EXPECT_NEAR(d.samples[size_t(rate - tail + i)], expected, 1) << i;
    }
    // After it, b plays as it is.
    EXPECT_EQ(d.samples[size_t(rate + 10)], db.samples[size_t(rate / 4 + tail + 10)]);
}

// The destination keeps what it held until the new file is complete: it may be one of the
// sources of a join, and a copy that fails or is abandoned leaves it as it was.
TEST_F(AudioCopyTest, TheDestinationIsReplacedOnlyOnceTheNewFileIsComplete)
{
    const int rate = 8000;
    const QString a = writeTone(path("a.wav"), rate, 1, 2.0);
    const QString b = writeTone(path("b.wav"), rate, 1, 1.0);
    {
        cCopyAudioFileNCT join;
        // The destination is a itself, which is also read as a source below.
        ASSERT_EQ(join.CreateDestinationFile(a, wavFormat(rate, 1)), 0);
        ASSERT_EQ(join.AddFile(a), 0);
        ASSERT_EQ(join.AddFile(a), 0);
        ASSERT_EQ(join.AddFile(b), 0);
        ASSERT_EQ(join.FinishDestAudioFile(), 0);
    }
    const qint64 tail = std::llround(cCopyAudioFileNCT::HeldBackTailSeconds * rate);
    // 2 + 2 + 1 seconds less two overlaps, one at each of the two joins.
    EXPECT_EQ(decode(a).frames, 5 * rate - 2 * tail);

    const QByteArray joined = readFile(a);
    struct Case {
        const char* what;
        std::function<void(cCopyAudioFileNCT&)> copy;
    };
    // Each case fails, cancels or abandons work aimed at a. The copier is destroyed before a is
    // checked.
    const Case cases[] = {
        {"a start beyond the source", [&](cCopyAudioFileNCT& c) { EXPECT_EQ(c.CopyAudioFile(b, a, wavFormat(rate, 1), 5.0f), -6); }},
        {"a cancelled copy", [&](cCopyAudioFileNCT& c) {
             c.AddAudioProgress = [](int, bool& cancel) { cancel = true; };
             EXPECT_EQ(c.CopyAudioFile(b, a, wavFormat(rate, 1)), -14);
         }},
        {"an abandoned join", [&](cCopyAudioFileNCT& c) {
             ASSERT_EQ(c.CreateDestinationFile(a, wavFormat(rate, 1)), 0);
             ASSERT_EQ(c.AddFile(b), 0);
             c.AbandonDestAudioFile();
         }},
        {"a join destroyed unfinished", [&](cCopyAudioFileNCT& c) {
             ASSERT_EQ(c.CreateDestinationFile(a, wavFormat(rate, 1)), 0);
             ASSERT_EQ(c.AddFile(b), 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            cCopyAudioFileNCT copier;
            c.copy(copier);
        }
        // a still holds the joined audio, and no temporary is left.
        EXPECT_EQ(readFile(a), joined);
        EXPECT_EQ(QDir(root()).entryList(QDir::Files | QDir::Hidden), (QStringList{"a.wav", "b.wav"}));
    }
}

TEST_F(AudioCopyTest, ImaAdpcmFactHoldsTheExactFrameCount)
{
    // 0.3337 s at 22050 Hz is 7358.085, rounded to 7358 frames, which does not fill the last IMA
    // ADPCM block.
    const QString source = writeTone(path("odd.wav"), 22050, 1, 0.3337);  // not whole blocks
    const qint64 frames = std::llround(0.3337 * 22050);
    cCopyAudioFileNCT copier;
    ASSERT_EQ(copier.CopyAudioFile(source, path("ima.wav"), wavFormat(22050, 1, 17)), 0);
    const QByteArray bytes = readFile(path("ima.wav"));
    const int fact = bytes.indexOf("fact");
    ASSERT_GT(fact, 0);
    // The sample count sits eight bytes after the "fact" tag, past the tag and its size. Three low
    // bytes are enough for 7358.
    const quint32 count = quint8(bytes[fact + 8]) | quint8(bytes[fact + 9]) << 8 | quint8(bytes[fact + 10]) << 16;
    EXPECT_EQ(count, frames);
    // Decoding stops at the fact count rather than at the block's padding.
    EXPECT_EQ(decode(path("ima.wav")).frames, frames);
}

TEST_F(AudioCopyTest, CreateAudioFileWritesOnlyFormatsItCanProduce)
{
    // Logging is enabled so the refusal reasons can be read back below.
    enableLog();
    EXPECT_TRUE(MultimediaAPI::CreateAudioFile(path("ima.wav"), 22050, 1, 17));
    qint64 samples = -1;
    const auto format = MultimediaNCTAdditions::GetAudioFileFormatNCT(path("ima.wav"), samples);
    ASSERT_TRUE(format);
    EXPECT_EQ(format->FormatTag, 17);
    EXPECT_EQ(format->SampleRate, 22050);
    // A newly created file holds no samples.
    EXPECT_EQ(samples, 0);

    // G.721 is 8 kHz only: no file, and the caller is told so.
    EXPECT_FALSE(MultimediaAPI::CreateAudioFile(path("g721.wav"), 44100, 1, 0x40));
    EXPECT_FALSE(QFileInfo::exists(path("g721.wav")));
    EXPECT_FALSE(MultimediaAPI::CreateAudioFile(path("oki2.wav"), 8000, 2, 0x17));  // OKI is mono only
    EXPECT_FALSE(QFileInfo::exists(path("oki2.wav")));
    EXPECT_TRUE(MultimediaAPI::CreateAudioFile(path("oki.wav"), 8000, 1, 0x17));
    EXPECT_TRUE(QFileInfo::exists(path("oki.wav")));

    EXPECT_FALSE(MultimediaAPI::CreateAudioFile(path("odd.wav"), 44100, 1, 0x1234));
    EXPECT_FALSE(MultimediaAPI::CreateAudioFile("", 44100, 1, 1));
    EXPECT_FALSE(MultimediaAPI::CreateAudioFile(path("zero.wav"), 0, 1, 1));
    EXPECT_FALSE(MultimediaAPI::CreateAudioFile(path("zero.wav"), 44100, 0, 1));
    // Each refused call logs its reason on exit.
    const QStringList log = logTexts();
    EXPECT_TRUE(log.contains("Exit CreateAudioFile (Filename = \"\")"));
    EXPECT_TRUE(log.contains("Exit CreateAudioFile (SampleRate = 0)"));
    EXPECT_TRUE(log.contains("Exit CreateAudioFile (Channels = 0)"));
    EXPECT_TRUE(log.contains("Exit CreateAudioFile (acmFormatTagDetails failed. rc = 512"));
    // g723_1 is another codec: tag 0x14 must come from the G.726 encoder.
    EXPECT_EQ(WavFormatTags::find(0x14).encoder, "g726");
}

TEST_F(AudioCopyTest, CopyTagsReadsBothWavTagPlacesAndWritesThem)
{
    // A LIST INFO chunk (title and artist) and an 'ID3 ' chunk (another title), written by
    // hand as other programs write them.
    QByteArray info("INFOINAM");
    // putLE appends the value as four little-endian bytes. 6 is the size of "Hello" with its
    // terminating zero.
    putLE(info, 6, 4);
    info.append("Hello", 6);
    info.append("IART");
    putLE(info, 4, 4);
    info.append("Bob", 4);
    QByteArray chunks("LIST");
    putLE(chunks, quint32(info.size()), 4);
    chunks.append(info);
    // The leading zero byte marks the text encoding as Latin-1.
    const QByteArray title = QByteArray(1, '\0') + "From ID3";  // Latin-1 text
    QByteArray frame("TIT2");
    // A four-byte frame size follows the ID, then two flag bytes. Only the low byte is used
    // because the size is small.
    frame.append(char(0)).append(char(0)).append(char(0)).append(char(title.size()));
    frame.append(char(0)).append(char(0));
    frame.append(title);
    QByteArray id3("ID3");
    // ID3 version 3, no flags, then a four-byte tag size.
    id3.append(char(3)).append(char(0)).append(char(0));
    id3.append(char(0)).append(char(0)).append(char(0)).append(char(frame.size()));
    id3.append(frame);
    chunks.append("ID3 ");
    putLE(chunks, quint32(id3.size()), 4);
    chunks.append(id3);
    // RIFF chunks are padded to an even length.
    if (id3.size() & 1)
        chunks.append(char(0));
    const QString source = writeTone(path("tagged.wav"), 44100, 2, 0.5, 0.5, 0, chunks);

    AudioCodecTags::Properties tags;
    ASSERT_TRUE(AudioCodecTags::read(source, tags));
    EXPECT_EQ(tags.value("TITLE"), QStringList{"From ID3"});  // ID3 wins where both hold one
    EXPECT_EQ(tags.value("ARTIST"), QStringList{"Bob"});      // LIST INFO fills the rest

    cCopyAudioFileNCT copier;
    // The final true asks CopyAudioFile to copy the tags.
    ASSERT_EQ(copier.CopyAudioFile(source, path("tagged.mp3"), typeFormat(AudioFormatNCT::TypeMp3, 44100, 2), -1, -1, true), 0);
    ASSERT_TRUE(AudioCodecTags::read(path("tagged.mp3"), tags));
    EXPECT_EQ(tags.value("TITLE"), QStringList{"From ID3"});
    EXPECT_EQ(tags.value("ARTIST"), QStringList{"Bob"});

    // Into a WAV the tags go to both places; without CopyTags none are written.
    ASSERT_EQ(copier.CopyAudioFile(path("tagged.mp3"), path("back.wav"), wavFormat(44100, 2), -1, -1, true), 0);
    ASSERT_TRUE(AudioCodecTags::read(path("back.wav"), tags));
    EXPECT_EQ(tags.value("ARTIST"), QStringList{"Bob"});
    const QByteArray back = readFile(path("back.wav"));
    // A WAV destination gets both a LIST INFO chunk and an ID3 chunk.
    EXPECT_TRUE(back.contains("INFO") && back.contains("ID3"));
    ASSERT_EQ(copier.CopyAudioFile(path("tagged.mp3"), path("plain.wav"), wavFormat(44100, 2)), 0);
    ASSERT_TRUE(AudioCodecTags::read(path("plain.wav"), tags));
    // Without the flag the result carries no tags.
    EXPECT_TRUE(tags.isEmpty());
}

TEST_F(AudioCopyTest, RetainKeepsTheLastSecondsOfAnEstimatedLengthSource)
{
    const QString wav = writeTone(path("tone.wav"), 44100, 2, 2.0);
    cCopyAudioFileNCT copier;
    ASSERT_EQ(copier.CopyAudioFile(wav, path("tone.mp3"), typeFormat(AudioFormatNCT::TypeMp3, 44100, 2, 160)), 0);
    // Without a format the copy takes the source's own.
    ASSERT_EQ(copier.CopyAudioFile(path("tone.mp3"), path("copy.mp3"), std::nullopt), 0);
    qint64 samples = 0;
    const auto format = MultimediaNCTAdditions::GetAudioFileFormatNCT(path("copy.mp3"), samples);
    ASSERT_TRUE(format);
    EXPECT_EQ(format->FormatType, AudioFormatNCT::TypeMp3);
    EXPECT_EQ(format->BitRate, 160);
    // 88200 frames is exactly 2 s at 44100 Hz after the MP3 round trip.
    EXPECT_EQ(decode(path("copy.mp3")).frames, 88200);

    ASSERT_EQ(copier.CreateDestinationFile(path("last.wav"), wavFormat(44100, 2)), 0);
    // Keeping the last 0.5 s of the MP3, whose length is an estimate, gives 22050 frames.
    ASSERT_EQ(copier.AddFile(path("tone.mp3"), -1, -1, 0.5f), 0);
    copier.FinishDestAudioFile();
    EXPECT_EQ(decode(path("last.wav")).frames, 22050);
}
