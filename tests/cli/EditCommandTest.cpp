/*
 * Runs the havrel edit command on WAV files and on station carts, and checks the written audio
 * against what the editor's own processing produces. Test audio is built by toneThenSilence and
 * read back through AudioDocument, with peakOf giving its largest absolute sample. The file tests
 * cover in-place and separate output, byte-exact agreement of streamed normalising with
 * AudioProcessing, argument and input errors that leave the file untouched, 24-bit precision with
 * extra chunks kept, and a full disk. EditCartCommandTest imports audio into cart 10 and sets its
 * markers, then checks that the command keeps them within the new length and honours the
 * workstation's cart range.
 */
#include "components/CartStore.h"
#include "components/ComponentDialogs.h"
#include "components/PlayoutInterface.h"
#include "components/PlayoutGeneral.h"
#include "components/PlayoutAudio.h"
#include "components/RereduridInterface.h"
#include "editor/AudioDocument.h"
#include "editor/AudioProcessing.h"
#include "support/CiRun.h"
#include "support/HavrelProgram.h"
#include "support/Station.h"
#include "support/TestEnvironment.h"
#include "editor/WavFixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>

#include <cmath>
#include <functional>
#include <memory>

namespace {

constexpr int kRate = 44100;

// Stereo: 'toneSeconds' of a 440 Hz sine at 'level', then 'silenceSeconds' of silence.
AudioVersion toneThenSilence(double toneSeconds, double silenceSeconds, double level)
{
    // Frames are counted per channel: 2 s of tone and 1 s of silence at 44100 give 88200 tone
    // frames and 132300 in all, and the buffer holds twice that for the two channels.
    const qint64 tone = qint64(toneSeconds * kRate), frames = tone + qint64(silenceSeconds * kRate);
    std::vector<float> s(size_t(frames * 2), 0.0f);
    for (qint64 f = 0; f < tone; ++f)
        s[size_t(2 * f)] = s[size_t(2 * f + 1)] = float(level * std::sin(2 * M_PI * 440 * double(f) / kRate));
    return AudioVersion::fromInterleaved(kRate, 2, s.data(), frames);
}

AudioVersion readBack(const QString& file)
{
    AudioDocument doc;
    // A file that fails to open or load yields a default AudioVersion instead of an error, so the
    // checks then compare its frames and peak against what was expected.
    if (!doc.open(file) || !doc.waitForLoaded())
        return {};
    return doc.current();
}

double peakOf(const AudioVersion& v)
{
    const PeakPair p = v.peak(0, 0, v.frames());
    // The peak is the larger of the negated minimum and the maximum; for example, a minimum of
    // -0.6 and a maximum of 0.5 give 0.6.
    return std::max(-double(p.min), double(p.max));
}

class EditCommandTest : public HavrelTest {
protected:
    static HavrelRun havrel(const QStringList& args) { return runHavrel(QStringList{"edit"} + args, 120000); }

    QString wav(const QString& name, const AudioVersion& audio)
    {
        const QString file = path(name);
        QString error;
        // A failed write is recorded as a test failure, but the path is still returned.
        EXPECT_TRUE(AudioDocument::writeWav(audio, file, &error)) << error.toStdString();
        return file;
    }
};

TEST_F(EditCommandTest, EditsAWavFileInPlaceOrIntoAnother)
{
    const QString file = wav("tone.wav", toneThenSilence(2, 1, 0.25));
    // Normalising a 0.25 tone to 50 lifts its peak to 0.5, so the percentage is taken of full
    // scale.
    HavrelRun r = havrel({file, "--normalise", "50"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_NEAR(peakOf(readBack(file)), 0.5, 1e-3);

    const QString stretched = path("stretched.wav");
    // With --output, the stretched audio goes to another file: 3 s stretched to 4.5 s gives 198450
    // frames, while the source keeps its 132300.
    r = havrel({file, "--stretch", "4.5", "--preserve-pitch", "--output", stretched});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(readBack(stretched).frames(), qint64(4.5 * kRate));
    EXPECT_EQ(readBack(file).frames(), 3 * kRate) << "the source is left as it was";

    r = havrel({file, "--delete-silence", "60,100,25"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The 1 s of silence is removed, leaving about 2 s; the tolerance is 1/50 s, which is 882
    // frames.
    EXPECT_NEAR(double(readBack(file).frames()), 2.0 * kRate, kRate / 50.0);
}

TEST_F(EditCommandTest, NormalisingAFileStreamedWritesWhatTheEditorWouldSave)
{
    // Longer than a block, a range that starts and ends inside blocks, and a short loud burst.
    AudioVersion audio = toneThenSilence(4, 1, 0.25);
    // Frames 44100 to 44200 get a gain of 4.5, a short burst at 1.125 well above the tone's 0.25.
    audio = audio.withGain(kRate, kRate + 100, AudioProcessing::AllChannels, 4.5f);
    // Each case pairs the command's arguments with the editor call that should produce the same
    // audio.
    const struct {
        QStringList args;
        std::function<AudioVersion(const AudioVersion&, AudioProcessing::Range)> editor;
    } cases[] = {
        {{"--normalise", "80"},
         [](const AudioVersion& a, AudioProcessing::Range r) {
             ProcessControl control;
             return AudioProcessing::normalise(a, r, AudioProcessing::AllChannels, 80, false, control);
         }},
        {{"--loudness", "-16"},
         [](const AudioVersion& a, AudioProcessing::Range r) {
             ProcessControl control;
             QString error;
             return AudioProcessing::normaliseLoudness(a, r, AudioProcessing::AllChannels, -16, -1, control, error);
         }},
    };
    for (const auto& c : cases) {
        // Each operation is run over the whole audio and over 0.7 s to 3.3 s, whose ends fall
        // inside blocks.
        for (const QStringList& range : {QStringList(), QStringList({"--start", "0.7", "--end", "3.3"})}) {
            SCOPED_TRACE((c.args + range).join(' ').toStdString());
            const QString file = wav("streamed.wav", audio);
            // The source is read back from the written file, so the editor works on the same
            // stored samples that the command reads.
            const AudioVersion source = readBack(file);
            AudioProcessing::Range r;
            if (!range.isEmpty())
                r = {std::llround(0.7 * kRate), std::llround(3.3 * kRate)};
            const QString expected = path("expected.wav");
            ASSERT_TRUE(AudioDocument::writeWav(c.editor(source, r), expected, nullptr));
            const HavrelRun run = havrel(QStringList{file} + c.args + range);
            ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
            EXPECT_EQ(readFile(file), readFile(expected)) << "sample for sample, header included";
        }
    }
}

TEST_F(EditCommandTest, BadInputChangesNothing)
{
    const QString file = wav("tone.wav", toneThenSilence(1, 0, 0.25));
    const QByteArray before = readFile(file);
    const QString notAudio = writeFile(path("notes.wav"), "these are not samples");
    struct Case {
        QStringList args;
        int exitCode;
        QString message;
    };
    // Exit code 2 goes with faults in the arguments themselves, and 1 goes with what the audio or
    // file makes impossible, such as a range past its 1 s end or a stretch of more than 4 times.
    const QList<Case> cases{
        {{file, "--amplify", "5000"}, 2, "out of its range"},
        {{file, "--normalise", "0"}, 2, "out of its range"},
        {{file, "--reverse", "--fade-in"}, 2, "give one operation"},
        {{file}, 2, "give an operation"},
        {{file, "--start", "0.5", "--reverse"}, 2, "--start and --end go together"},
        {{file, "--start", "0.5", "--end", "9", "--reverse"}, 1, "the range lies outside the audio"},
        {{file, "--stretch", "4.5"}, 1, "more than 4 times"},
        {{file, "--delete-silence", "60,100"}, 2, "three numbers"},
        // A range shorter than one sample is no range: it never stands for the whole audio.
        {{file, "--start", "0.5", "--end", "0.50001", "--normalise", "100"}, 2, "less than one sample"},
        {{file, "--start", "0.5", "--end", "0.50001", "--amplify", "200"}, 2, "less than one sample"},
        {{file, "--delete-silence", "0,0,0"}, 1, "would leave no audio"},
        {{file, "--bits", "8", "--reverse"}, 2, "--bits takes 16 or 24"},
        {{path("missing.wav"), "--reverse"}, 1, "cannot be found"},
        {{notAudio, "--reverse"}, 1, "There was a problem opening the audio file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const HavrelRun r = havrel(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_TRUE(r.err.contains(c.message)) << r.err.toStdString();
        // Every case, whatever its exit code, must leave the file's bytes as they were.
        EXPECT_EQ(readFile(file), before);
    }
}

TEST_F(EditCommandTest, AnEditLeavingNoAudioRunsOnlyWhenAllowed)
{
    const QString file = wav("tone.wav", toneThenSilence(1, 0, 0.25));
    // The same 0,0,0 silence deletion that fails without --allow-empty succeeds with it and leaves
    // zero frames.
    const HavrelRun r = havrel({file, "--delete-silence", "0,0,0", "--allow-empty"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(readBack(file).frames(), 0);
}

TEST_F(EditCommandTest, A24BitFileKeepsItsPrecisionDepthAndChunks)
{
    constexpr int rate = 48000;
    // One second of two-channel 24-bit tone at 48000 Hz.
    const std::vector<qint32> source = WavFixture::quiet24BitTone(rate, 2, rate);
    const QByteArray bext = WavFixture::chunk("bext", QByteArray(602, 'B'));
    const QByteArray cart = WavFixture::chunk("cart", QByteArray(2048, 'C'));
    double peak = 0;
    // peak is the largest absolute source sample, so 8388608 / peak is the gain that normalising
    // to 100 applies to every sample.
    for (qint32 v : source)
        peak = std::max(peak, std::abs(double(v)));
    struct Case {
        QStringList args;
        double gain;  // what the edit does to every sample
        int bits;
        double largestError;  // in steps of the depth written
    };
    const Case cases[] = {
        // The gain is applied in float: within a step of the exact value.
        {{"--normalise", "100"}, 8388608.0 / peak, 24, 1.0},
        {{"--amplify", "300"}, 3.0, 24, 1.0},
        // A lower depth chosen: rounded with dither (a step of noise at most).
        {{"--normalise", "100", "--bits", "16"}, 8388608.0 / peak, 16, 1.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const QString file = writeFile(path("s24.wav"), WavFixture::wav(source, 2, rate, 24, {bext, cart}));
        const HavrelRun r = havrel(QStringList{file} + c.args);
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        const QByteArray written = WavFixture::readAll(file);
        EXPECT_TRUE(written.contains(bext)) << "the bext chunk is kept";
        EXPECT_TRUE(written.contains(cart)) << "the cart chunk is kept";
        int bits = 0;
        const std::vector<qint32> out = WavFixture::samplesOf(written, bits);
        EXPECT_EQ(bits, c.bits);
        ASSERT_EQ(out.size(), source.size());
        // Errors are measured in steps of the depth written: a 16-bit step is 256 in 24-bit units,
        // so an output of 100 stands for 25600.
        const double step = c.bits == 24 ? 1.0 : 256.0;  // the depth's step in 24-bit units
        double largest = 0;
        for (size_t i = 0; i < out.size(); ++i) {
            // The exact value is clamped to the 24-bit range, so a gain that goes past full scale
            // is compared with the limit.
            const double exact = std::clamp(double(source[i]) * c.gain, -8388608.0, 8388607.0);
            largest = std::max(largest, std::abs(double(out[i]) * step - exact) / step);
        }
        EXPECT_LE(largest, c.largestError) << "as close as the depth written allows";
    }
}

TEST_F(EditCommandTest, AFullDiskIsNamedAndTheFileKeptAsItWas)
{
    // A file system of 64 KB holding a file of 48 KB: the edited copy beside it cannot fit.
    const QString disk = path("small-disk");
    ASSERT_TRUE(QDir().mkpath(disk));
    // Mounting a 64k tmpfs needs root; if the mount fails, the test is skipped outside CI and
    // fails under CI.
    if (QProcess::execute("mount", {"-t", "tmpfs", "-o", "size=64k", "tmpfs", disk}) != 0) {
        if (runningUnderCi())
            FAIL() << "no small file system could be mounted (the test run is root under CI)";
        GTEST_SKIP() << "no small file system can be mounted here (it takes root)";
    }
    // Once the mount has succeeded, the guard unmounts it on every way out of the test.
    const auto unmount = qScopeGuard([&] { QProcess::execute("umount", {disk}); });
    // 24000 mono samples at 16 bits make 48000 bytes of data, so the file alone fits on the disk
    // but a second copy does not.
    std::vector<qint32> tone(3 * 8000);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = qint32(8000 * std::sin(double(i) / 10));
    const QString file = writeFile(disk + "/tone.wav", WavFixture::wav(tone, 1, 8000, 16));
    const QByteArray before = readFile(file);
    const HavrelRun r = havrel({file, "--amplify", "50"});
    EXPECT_EQ(r.exitCode, 1);
    // The message names the system's own out-of-space error, and the original bytes remain.
    EXPECT_TRUE(r.err.contains("No space left on device")) << r.err.toStdString();
    EXPECT_EQ(readFile(file), before);
}

// A cart on a prepared station: its audio and markers change together.
class EditCartCommandTest : public EditCommandTest {
protected:
    void SetUp() override
    {
        EditCommandTest::SetUp();
        ASSERT_TRUE(prepareStation(station, root()));
        playout = std::make_shared<PlayoutInterface>();
        ASSERT_EQ(playout->openStationFile(PlayoutInterface::stationDatabaseFile(station.dataLocation), true), 0);
        reredurid = std::make_unique<RereduridInterface>(dialogs);
        ASSERT_TRUE(reredurid->loadProfile(station.profile));
        audio = std::make_unique<PlayoutAudio>(playout);
        store = std::make_unique<CartStore>(*reredurid, *audio);
        // Cart 10 gets 5 s of tone then 3 s of silence, 8 s in all; markers are then set with
        // Extro at the 8 s end, a hook from 6 s to 7.5 s inside the silence, and the intro ending
        // at 1 s.
        ASSERT_EQ(store->importAudio(10, wav("source.wav", toneThenSilence(5, 3, 0.5)), false), 0);
        CartRecord r;
        ASSERT_EQ(store->readCart(10, r), 0);
        r.Description = "Morning Tone";
        r.Extro = 8.0f;
        r.HookStart = 6.0f;
        r.HookEnd = 7.5f;
        r.IntroEnd = 1.0f;
        ASSERT_EQ(store->writeCart(10, r), 0);
    }

    ReadyStation station;
    NoComponentDialogs dialogs;
    std::shared_ptr<PlayoutInterface> playout;
    std::unique_ptr<RereduridInterface> reredurid;
    std::unique_ptr<PlayoutAudio> audio;
    std::unique_ptr<CartStore> store;
};

TEST_F(EditCartCommandTest, TrimsACartsSilenceAndKeepsItsMarkersWithinTheAudio)
{
    // Deleting the silence leaves 5 s, and markers past the new end are drawn back to it, so
    // Extro, HookStart and HookEnd all become the length while IntroEnd stays at 1 s.
    const HavrelRun r = havrel({"--cart", "10", "--delete-silence", "60,100,25", "--profile", station.profile});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const CartRecord after = store->lookUp(10).value();
    EXPECT_NEAR(after.Length, 5.0, 0.02);
    EXPECT_FLOAT_EQ(after.End, after.Length);
    EXPECT_FLOAT_EQ(after.Extro, after.Length) << "the extro at the end follows it";
    EXPECT_FLOAT_EQ(after.HookStart, after.Length);
    EXPECT_FLOAT_EQ(after.HookEnd, after.Length);
    EXPECT_FLOAT_EQ(after.IntroEnd, 1.0f);
    EXPECT_EQ(after.Description, "Morning Tone") << "the details are not the command's";
    EXPECT_NEAR(double(readBack(store->audioFilePath(10)).frames()), 5.0 * kRate, kRate / 50.0);
}

TEST_F(EditCartCommandTest, RefusesACartThisWorkstationMayNotWrite)
{
    PlayoutGeneral general(playout);
    // Restricting this workstation to carts 100 to 200 puts cart 10 outside its range, so the
    // command must fail with exit code 1 and leave the audio and the record unchanged.
    ASSERT_EQ(general.setCartNumberRange(100, 200), 0);
    const QByteArray audioBefore = readFile(store->audioFilePath(10));
    const CartRecord recordBefore = store->lookUp(10).value();
    const HavrelRun r = havrel({"--cart", "10", "--reverse", "--profile", station.profile});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("may write only to carts 100 to 200")) << r.err.toStdString();
    EXPECT_EQ(readFile(store->audioFilePath(10)), audioBefore);
    EXPECT_EQ(store->lookUp(10).value(), recordBefore);
}

}  // namespace
