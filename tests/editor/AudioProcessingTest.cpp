/*
 * Tests the AudioProcessing edits and the AudioDocument history against sample data built from
 * generated sine waves. The helpers build interleaved stereo signals, wrap them as AudioVersion
 * values, pull out one channel and estimate a sine's frequency from zero crossings. Each test
 * compares what an edit's result reads back with values computed from the source samples. Edits
 * take a version and return a new one; several tests also check that results reuse the source's
 * blocks (bytesBeyond, sharesBlock) instead of holding new samples. The history tests drive an
 * AudioDocument through apply, runProcess and waitForProcess, compound edits, undo and redo,
 * cancellation and failure.
 */
#include "editor/AudioDocument.h"
#include "editor/AudioProcessing.h"
#include "support/TestEnvironment.h"

#include <QProcess>
#include <QRegularExpression>

#include <cmath>

using namespace AudioProcessing;

namespace {

// One block's frame count. Lengths and ranges below are multiples of it plus offsets, so edits
// start and end inside blocks.
constexpr qint64 B = AudioBlock::MaxFrames;
// Channel bit masks: bit 0 selects channel 0 (left) and bit 1 selects channel 1 (right).
constexpr unsigned Left = 1, Right = 2;

// Interleaved stereo: left a sine of 'hz' at 'level', right a different sine at half of it.
std::vector<float> sines(qint64 frames, int rate, double hz = 440, double level = 0.5)
{
    // Two floats per frame: left at the even index, right at the odd one.
    std::vector<float> s(size_t(frames * 2));
    for (qint64 f = 0; f < frames; ++f) {
        s[size_t(2 * f)] = float(level * std::sin(2 * M_PI * hz * double(f) / rate));
        // The right channel is three times the frequency at half the level. With the defaults that
        // is 1320 Hz at 0.25, so a channel swap in an edit shows up in the expected values.
        s[size_t(2 * f + 1)] = float(level / 2 * std::sin(2 * M_PI * 3 * hz * double(f) / rate));
    }
    return s;
}

AudioVersion stereo(const std::vector<float>& s, int rate = 48000)
{
    // The frame count is half the sample count because the data has two channels.
    return AudioVersion::fromInterleaved(rate, 2, s.data(), qint64(s.size() / 2));
}

std::vector<float> channel(const std::vector<float>& s, int c)
{
    std::vector<float> out;
    // Starting at index c and stepping by two picks one channel out of the interleaved data.
    for (size_t i = size_t(c); i < s.size(); i += 2)
        out.push_back(s[i]);
    return out;
}

// Upward zero crossings of a channel per second: the frequency of a sine.
double frequency(const AudioVersion& v, int c)
{
    // Reads the whole version, then keeps one channel.
    const std::vector<float> s = channel(v.read(0, v.frames()), c);
    int crossings = 0;
    // A crossing counts only when a negative sample is followed by one at or above zero. A 440 Hz
    // sine over 2 s gives about 880 crossings, and 880 / 2 s = 440 Hz; silence gives 0.
    for (size_t i = 1; i < s.size(); ++i)
        crossings += s[i - 1] < 0 && s[i] >= 0;
    return crossings / v.durationSeconds();
}

void expectNear(const std::vector<float>& got, const std::vector<float>& want, float tolerance)
{
    // The sizes are asserted first so the index loop stays within both vectors.
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i)
        ASSERT_NEAR(got[i], want[i], tolerance) << "sample " << i;
}

// The fixture shares one ProcessControl and one error string across every call that can be
// cancelled or can fail. The error is read only after a null result.
class AudioProcessingTest : public HavrelTest {
protected:
    ProcessControl control;
    QString error;
};

TEST_F(AudioProcessingTest, ViewEditsReadBackExactlyAcrossBlocks)
{
    // Four blocks plus 777 frames, so the last block is only partly filled.
    const qint64 frames = 4 * B + 777;
    const std::vector<float> s = sines(frames, 48000);
    const AudioVersion v = stereo(s);
    // The range starts 100 frames before the first block boundary and ends 50 frames past the
    // third one. Each edit therefore covers parts of two blocks and whole blocks in between.
    const qint64 from = B - 100, to = 3 * B + 50;

    struct Case {
        const char* name;
        AudioVersion result;
        // Gives the wanted sample for a frame and channel, computed from the source samples s.
        std::function<float(qint64 frame, int c)> expected;
    };
    // at reads a source sample; inside tests the half-open range [from, to).
    auto at = [&](qint64 f, int c) { return s[size_t(2 * f + c)]; };
    auto inside = [&](qint64 f) { return f >= from && f < to; };
    // Every result is computed once, here, from the same v, so the final check proves that none of
    // the edits changed v. For reverse, frame f takes the sample from from + to - 1 - f, so from
    // and to - 1 swap. For fade in, the gain runs from 0 at from to just under 1 at to - 1.
    const Case cases[] = {
        {"amplify 150%", amplify(v, {from, to}, AllChannels, 150),
         [&](qint64 f, int c) { return inside(f) ? at(f, c) * 1.5f : at(f, c); }},
        {"amplify left only", amplify(v, {from, to}, Left, 150),
         [&](qint64 f, int c) { return inside(f) && c == 0 ? at(f, c) * 1.5f : at(f, c); }},
        {"reverse", reverse(v, {from, to}, AllChannels, control),
         [&](qint64 f, int c) { return inside(f) ? at(from + to - 1 - f, c) : at(f, c); }},
        {"reverse right only", reverse(v, {from, to}, Right, control),
         [&](qint64 f, int c) { return inside(f) && c == 1 ? at(from + to - 1 - f, c) : at(f, c); }},
        {"erase", erase(v, {from, to}, AllChannels), [&](qint64 f, int c) { return inside(f) ? 0.0f : at(f, c); }},
        {"delete left only leaves silence", remove(v, {from, to}, Left),
         [&](qint64 f, int c) { return inside(f) && c == 0 ? 0.0f : at(f, c); }},
        {"fade in", fadeIn(v, {from, to}, AllChannels, control),
         [&](qint64 f, int c) { return inside(f) ? at(f, c) * float(double(f - from) / double(to - from)) : at(f, c); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.result.isNull());
        // Edits on a range keep the length. This includes a one-channel delete, which silences the
        // range instead of shortening the audio.
        ASSERT_EQ(c.result.frames(), frames);
        const std::vector<float> got = c.result.read(0, frames);
        for (qint64 f = 0; f < frames; ++f)
            for (int ch = 0; ch < 2; ++ch)
                ASSERT_NEAR(got[size_t(2 * f + ch)], c.expected(f, ch), 1e-6) << "frame " << f << " channel " << ch;
        // The summary agrees with the samples read through the views.
        for (int ch = 0; ch < 2; ++ch) {
            // lo starts at 1 and hi at -1 so the first sample replaces both. The test signals stay
            // well inside ±1, with 0.75 at most after the 150% gain.
            float lo = 1, hi = -1;
            // The window reaches 10 frames past each end of the range, so untouched neighbours are
            // part of the summary compared.
            for (qint64 f = from - 10; f < to + 10; ++f) {
                lo = std::min(lo, got[size_t(2 * f + ch)]);
                hi = std::max(hi, got[size_t(2 * f + ch)]);
            }
            // The stored min/max summary for the window must match the values scanned from the
            // samples.
            EXPECT_NEAR(c.result.peak(ch, from - 10, to + 10).min, lo, 1e-6);
            EXPECT_NEAR(c.result.peak(ch, from - 10, to + 10).max, hi, 1e-6);
        }
    }
    EXPECT_EQ(v.read(0, frames), s) << "the version edited is unchanged";
}

TEST_F(AudioProcessingTest, WholeFileGainReverseAndSilenceCostNoSamples)
{
    // Ten blocks of audio.
    const std::vector<float> s = sines(10 * B, 48000);
    const AudioVersion v = stereo(s);
    AudioVersion w = v;
    // Twenty rounds of gain 90%, normalise to 80% and reverse over the whole file (an empty
    // range). The passing of false to normalise skips bias removal, as the later test with true
    // shows.
    for (int i = 0; i < 20; ++i) {
        w = amplify(w, {}, AllChannels, 90);
        w = normalise(w, {}, AllChannels, 80, false, control);
        w = reverse(w, {}, AllChannels, control);
    }
    // Silences the first two blocks.
    w = erase(w, {0, 2 * B}, AllChannels);
    // Zero bytes beyond v means the result holds no sample storage of its own after 60 whole-file
    // edits.
    EXPECT_EQ(w.bytesBeyond(v), 0) << "every step a list of views over the same blocks";
    const PeakPair p = w.peak(0, 0, w.frames());
    // The last normalise set the peak to 0.8, and erasing cannot raise it, so the larger of |min|
    // and max is 0.8.
    EXPECT_NEAR(std::max(-p.min, p.max), 0.8f, 1e-5);
}

TEST_F(AudioProcessingTest, AmplifyPastFullScaleThenNormaliseGivesTheOriginal)
{
    const std::vector<float> s = sines(3 * B, 48000, 440, 0.5);
    const AudioVersion v = stereo(s);
    // 2000% of a 0.5 sine gives a peak of 10. The check for more than 9 shows that samples are not
    // clipped at full scale.
    const AudioVersion loud = amplify(v, {}, AllChannels, 2000);
    EXPECT_GT(loud.peak(0, 0, loud.frames()).max, 9.0f) << "no clipping while editing";
    // Normalising to 50% brings the peak back to 0.5, a gain of 1/20 on both channels, so the
    // result should match s within 1e-6.
    const AudioVersion back = normalise(loud, {}, AllChannels, 50, false, control);
    expectNear(back.read(0, back.frames()), s, 1e-6f);
}

TEST_F(AudioProcessingTest, NormaliseUsesOneGainAndRemovesTheBiasFirst)
{
    // The left channel spans -0.3 to 0.5 after the bias is added; the right channel peaks at 0.2.
    std::vector<float> s = sines(B + 500, 48000, 440, 0.4);
    for (size_t i = 0; i < s.size(); i += 2)
        s[i] += 0.1f;  // left: a bias of 0.1, peaks at 0.5 above it
    const AudioVersion v = stereo(s);
    // Without bias removal one gain, set by the largest peak (0.5), is used for both channels: ×2.
    // Left then peaks at 1.0 and right at 0.2 × 2 = 0.4.
    const AudioVersion plain = normalise(v, {}, AllChannels, 100, false, control);
    EXPECT_NEAR(plain.peak(0, 0, plain.frames()).max, 1.0f, 1e-5);
    EXPECT_NEAR(plain.peak(1, 0, plain.frames()).max, 0.2f / 0.5f, 1e-4) << "the same gain on both channels";

    // With the bias removed first, left becomes ±0.4 and a gain of 2.5 takes it to ±1.0. The
    // tolerance is looser here than for the plain case.
    const AudioVersion unbiased = normalise(v, {}, AllChannels, 100, true, control);
    const PeakPair left = unbiased.peak(0, 0, unbiased.frames());
    EXPECT_NEAR(left.max, 1.0f, 1e-3);
    EXPECT_NEAR(left.min, -1.0f, 1e-3);

    // 1000 frames of silence; normalising it must return the same version.
    const AudioVersion quiet = AudioVersion::silence(48000, 2, 1000);
    EXPECT_TRUE(normalise(quiet, {}, AllChannels, 100, false, control).isSameAs(quiet)) << "silence is left as it is";
}

TEST_F(AudioProcessingTest, CutPasteAndMixInOneChannelShiftNothing)
{
    const std::vector<float> s = sines(2 * B, 48000);
    const AudioVersion v = stereo(s);
    // The clip is 1000 frames of a 1000 Hz sine at 0.25.
    const std::vector<float> c = sines(1000, 48000, 1000, 0.25);
    const AudioVersion clip = stereo(c);

    // An empty range at 5000 with only the left channel chosen overwrites left frames 5000 to 5999
    // and leaves right and the length as they were.
    const AudioVersion pasted = paste(v, {5000, 5000}, clip, Left);
    ASSERT_EQ(pasted.frames(), v.frames()) << "a one-channel paste overwrites";
    const std::vector<float> got = pasted.read(0, pasted.frames());
    for (qint64 f = 0; f < pasted.frames(); ++f) {
        const bool inClip = f >= 5000 && f < 6000;
        ASSERT_EQ(got[size_t(2 * f)], inClip ? c[size_t(2 * (f - 5000))] : s[size_t(2 * f)]) << f;
        ASSERT_EQ(got[size_t(2 * f + 1)], s[size_t(2 * f + 1)]) << f;
    }
    // Only 10 frames remain after the paste point, so the 1000-frame clip adds 990 frames to the
    // length.
    const AudioVersion pastedAtEnd = paste(v, {v.frames() - 10, v.frames() - 10}, clip, Right);
    EXPECT_EQ(pastedAtEnd.frames(), v.frames() - 10 + 1000) << "past the end it lengthens the audio";

    // On all channels the 100-frame range is replaced by the clip, so the length changes by -100 +
    // 1000 and frames 100 to 1099 hold the clip.
    const AudioVersion inserted = paste(v, {100, 200}, clip, AllChannels);
    EXPECT_EQ(inserted.frames(), v.frames() - 100 + 1000);
    EXPECT_EQ(inserted.read(100, 1100), c);

    // The clip starts 400 frames before the end, so 600 frames hang past it. The expected values
    // below show the original scaled by 0.5 and the clip by 1.0.
    const AudioVersion mixed = mix(v, v.frames() - 400, clip, AllChannels, 50, 100, control);
    ASSERT_EQ(mixed.frames(), v.frames() + 600) << "a clip past the end lengthens the audio";
    const std::vector<float> m = mixed.read(v.frames() - 400, mixed.frames());
    for (qint64 f = 0; f < 1000; ++f) {
        // Past the original end the original contributes 0, so only the clip remains. Only the
        // left channel is checked.
        const float original = f < 400 ? s[size_t(2 * (v.frames() - 400 + f))] : 0.0f;
        ASSERT_NEAR(m[size_t(2 * f)], original * 0.5f + c[size_t(2 * f)], 1e-6) << f;
    }
}

TEST_F(AudioProcessingTest, DeleteSilenceRemovesTheGapBetweenTwoTones)
{
    const int rate = 48000;
    // Layout: 1 s tone, 0.5 s of zeros, a 10 ms constant 0.5 click (480 frames), 0.5 s of zeros, 1
    // s tone. The audio between the tones is 1.01 s long.
    std::vector<float> s = sines(rate, rate);  // 1 s tone
    const std::vector<float> gap(size_t(2 * rate / 2), 0.0f);  // 0.5 s silence
    std::vector<float> click(size_t(2 * rate / 100), 0.5f);    // 10 ms click inside it
    std::vector<float> all = s;
    all.insert(all.end(), gap.begin(), gap.end());
    all.insert(all.end(), click.begin(), click.end());
    all.insert(all.end(), gap.begin(), gap.end());
    all.insert(all.end(), s.begin(), s.end());
    const AudioVersion v = stereo(all, rate);

    struct Case {
        double attackMs, releaseMs;
        qint64 expectedFrames;
    };
    // The expected lengths are 2 s with the whole gap removed, 2 s plus the 480 click frames, or
    // the full length unchanged.
    const Case cases[] = {
        {100, 25, 2 * rate},                      // the click counts as silence: the whole gap goes
        {100, 5, 2 * rate + rate / 100},          // a 10 ms sound above a 5 ms release is kept
        {2000, 25, v.frames()},                   // the gap is shorter than the attack: kept
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attackMs);
        SCOPED_TRACE(c.releaseMs);
        // The tolerance of rate / 50 is 960 frames, or 20 ms.
        const AudioVersion w = deleteSilence(v, {}, 60, c.attackMs, c.releaseMs, control);
        ASSERT_FALSE(w.isNull());
        // Windows of 10 ms at the tones' edges may keep a few of their quiet frames.
        EXPECT_NEAR(double(w.frames()), double(c.expectedFrames), rate / 50.0);
    }
}

TEST_F(AudioProcessingTest, TimeStretchGivesTheExactLengthAndKeepsOrMovesThePitch)
{
    const int rate = 48000;
    // 2 s of a 440 Hz sine.
    const AudioVersion v = stereo(sines(2 * rate, rate, 440, 0.5), rate);
    struct Case {
        bool preservePitch;
        qint64 newFrames;
        double expectedHz;
    };
    // With pitch kept, any new length stays at 440 Hz. Without it, doubling the length to 4 s
    // halves the pitch to 220 Hz and halving it to 1 s doubles it to 880 Hz. The check allows 3%.
    const Case cases[] = {
        {true, 3 * rate, 440},
        {true, rate + 12345, 440},
        {false, 4 * rate, 220},
        {false, rate, 880},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.newFrames);
        const AudioVersion w = timeStretch(v, {}, c.newFrames, c.preservePitch, control, error);
        ASSERT_FALSE(w.isNull()) << error.toStdString();
        EXPECT_EQ(w.frames(), c.newFrames);
        EXPECT_NEAR(frequency(w, 0), c.expectedHz, c.expectedHz * 0.03);
        // The last 1/20 s (2400 frames) must still hold the sine above 0.3, so the exact length is
        // not reached by adding silence.
        EXPECT_GT(w.peak(0, w.frames() - rate / 20, w.frames()).max, 0.3f) << "sound to the very end, no padding";
    }
    // A range in the middle: the frames around it stay where they were.
    const AudioVersion middle = timeStretch(v, {rate / 2, rate}, rate, true, control, error);
    // Half a second stretched to one second adds 0.5 s, giving 2.5 s in all.
    ASSERT_EQ(middle.frames(), 2 * rate + rate / 2);
    // The frames before the range are identical.
    EXPECT_EQ(middle.read(0, rate / 2), v.read(0, rate / 2));
    // The result's last second equals v's second second sample for sample, so the frames after the
    // range are only moved.
    EXPECT_EQ(middle.read(middle.frames() - rate, middle.frames()), v.read(rate, 2 * rate));
}

TEST_F(AudioProcessingTest, LoudnessNormaliseMeetsTheTargetAsFfmpegMeasuresIt)
{
    const int rate = 48000;
    // 10 s of a quiet 1000 Hz sine at 0.05.
    const AudioVersion v = stereo(sines(10 * rate, rate, 1000, 0.05), rate);
    // Targets -23 LUFS with a -1 dB true-peak ceiling.
    const AudioVersion w = normaliseLoudness(v, {}, AllChannels, -23, -1, control, error);
    ASSERT_FALSE(w.isNull()) << error.toStdString();
    const QString file = path("loud.wav");
    QString why;
    // Written to a WAV file so an independent meter can measure it.
    ASSERT_TRUE(AudioDocument::writeWav(w, file, &why)) << why.toStdString();
    QProcess ffmpeg;
    // ffmpeg's ebur128 filter prints its measurement to standard error; the audio itself goes to
    // the null muxer. The test needs ffmpeg on the PATH.
    ffmpeg.start("ffmpeg", {"-hide_banner", "-nostats", "-i", file, "-af", "ebur128", "-f", "null", "-"});
    ASSERT_TRUE(ffmpeg.waitForFinished(60000));
    const QString out = QString::fromUtf8(ffmpeg.readAllStandardError());
    // Searching from the last "Summary" matches the summary's integrated value, not the running
    // values printed before it.
    const QRegularExpressionMatch m = QRegularExpression(R"(I:\s+(-?[0-9.]+) LUFS)").match(out, out.lastIndexOf("Summary"));
    ASSERT_TRUE(m.hasMatch()) << out.toStdString();
    // The integrated loudness must be within 0.1 of the target.
    EXPECT_NEAR(m.captured(1).toDouble(), -23.0, 0.1);

    // A loud signal is held under the true-peak ceiling instead.
    const AudioVersion loud = stereo(sines(5 * rate, rate, 1000, 0.9), rate);
    // A -5 LUFS target on a 0.9 sine is limited by the ceiling instead. 10^(-1/20) is about 0.891;
    // the tolerance is 1e-3 and only left's sample peak is checked.
    const AudioVersion capped = normaliseLoudness(loud, {}, AllChannels, -5, -1, control, error);
    EXPECT_LE(capped.peak(0, 0, capped.frames()).max, std::pow(10.0, -1.0 / 20) + 1e-3);
}

TEST_F(AudioProcessingTest, ConversionOnTheWayInMatchesTheDocumentsFormat)
{
    // 1 s of mono at 22050 Hz: a 441 Hz sine at 0.3.
    std::vector<float> mono(22050);
    for (size_t i = 0; i < mono.size(); ++i)
        mono[i] = float(0.3 * std::sin(2 * M_PI * 441 * double(i) / 22050));
    const AudioVersion clip = AudioVersion::fromInterleaved(22050, 1, mono.data(), 22050);
    // Resampled to 44100 Hz and spread to two channels. One second stays one second, so the result
    // has 44100 frames.
    const AudioVersion w = convertedTo(clip, 44100, 2, control, error);
    ASSERT_FALSE(w.isNull()) << error.toStdString();
    EXPECT_EQ(w.sampleRate(), 44100);
    EXPECT_EQ(w.channels(), 2);
    EXPECT_EQ(w.frames(), 44100);
    // Checks the new right channel, within 10 Hz.
    EXPECT_NEAR(frequency(w, 1), 441, 10);
    // A version already in the target format comes back as the same version.
    EXPECT_TRUE(convertedTo(w, 44100, 2, control, error).isSameAs(w));
}

// ---------------------------------------------------------------- the document's history

class AudioHistoryTest : public AudioProcessingTest {
protected:
    // Starts the process and blocks until it ends. The && skips the wait if the document refuses
    // to start. The result is false for a cancelled process, a failed one, or one that changes
    // nothing, as the last test shows.
    bool run(AudioDocument& doc, AudioDocument::Process p)
    {
        return doc.runProcess(std::move(p)) && doc.waitForProcess();
    }
};

TEST_F(AudioHistoryTest, UndoAndRedoAreSampleExactAndShareUntouchedBlocks)
{
    // Six blocks plus 99 frames.
    const std::vector<float> s = sines(6 * B + 99, 48000);
    AudioDocument doc;
    ASSERT_TRUE(doc.openVersion(stereo(s)));
    const AudioVersion original = doc.current();
    // Copied before the cut so the same span can be pasted back later.
    const AudioVersion clip = copy(original, {B / 2, 2 * B + 7});
    ASSERT_TRUE(doc.apply(remove(doc.current(), {B / 2, 2 * B + 7}, AllChannels)));        // cut across blocks
    ASSERT_TRUE(doc.apply(paste(doc.current(), {4 * B, 4 * B}, clip, AllChannels)));        // paste
    // Two edits run as processes: a mix of the clip at frame 100, and a stretch of the first block
    // by 1000 frames.
    ASSERT_TRUE(run(doc, [&](const AudioVersion& a, ProcessControl& c, QString&) { return mix(a, 100, clip, AllChannels, 50, 50, c); }));
    ASSERT_TRUE(run(doc, [&](const AudioVersion& a, ProcessControl& c, QString& e) { return timeStretch(a, {0, B}, B + 1000, true, c, e); }));

    std::vector<std::vector<float>> states;
    // Five entries: the opened version plus four edits, each read in full.
    for (size_t i = 0; i < doc.historySize(); ++i)
        states.push_back(doc.historyEntry(i).read(0, doc.historyEntry(i).frames()));
    ASSERT_EQ(states.size(), 5u);
    EXPECT_EQ(states[0], s);
    // The loop counts i from 3 down to 0, so each undo must step back exactly one entry.
    for (size_t i = states.size() - 1; i-- > 0;) {
        ASSERT_TRUE(doc.undo());
        EXPECT_EQ(doc.current().read(0, doc.frames()), states[i]) << "undone to " << i;
    }
    EXPECT_FALSE(doc.canUndo());
    EXPECT_TRUE(doc.current().isSameAs(original));
    // Redo runs until it fails, checking entries 1 to 4 in turn.
    for (size_t i = 1; doc.redo(); ++i)
        EXPECT_EQ(doc.current().read(0, doc.frames()), states[i]);

    // Blocks the edits did not touch are shared by the versions, not copied.
    const AudioVersion last = doc.current();
    // Counts pairs of views in the last and the original versions that point at the same block.
    size_t shared = 0;
    for (size_t i = 0; i < last.views().size(); ++i)
        for (size_t j = 0; j < original.views().size(); ++j)
            shared += last.sharesBlock(original, i, j);
    EXPECT_GE(shared, 3u);
    // At most eight blocks' worth of stereo float samples are new storage.
    EXPECT_LE(last.bytesBeyond(original), qint64(8 * B * 2 * sizeof(float)));
}

TEST_F(AudioHistoryTest, ACompoundEditIsOneStepOfTheHistory)
{
    AudioDocument doc;
    ASSERT_TRUE(doc.openVersion(stereo(sines(B, 48000))));
    // Edits applied between begin and end do not become undoable until the edit ends.
    doc.beginCompoundEdit();
    ASSERT_TRUE(doc.apply(insertSilence(doc.current(), {0, 0}, 100)));
    ASSERT_TRUE(doc.apply(amplify(doc.current(), {}, AllChannels, 50)));
    EXPECT_FALSE(doc.canUndo()) << "not until the edit ends";
    doc.endCompoundEdit();
    // The opened version plus one compound step.
    EXPECT_EQ(doc.historySize(), 2u);
    ASSERT_TRUE(doc.undo());
    // One undo removes both the 100 frames of inserted silence and the gain.
    EXPECT_EQ(doc.frames(), B);
    EXPECT_FALSE(doc.canUndo());
}

TEST_F(AudioHistoryTest, ACancelledOrFailedProcessLeavesTheDocumentAsItWas)
{
    AudioDocument doc;
    // 20 s of audio, so the doubling stretch is still running when it is cancelled.
    ASSERT_TRUE(doc.openVersion(stereo(sines(20 * 48000, 48000))));
    const AudioVersion before = doc.current();
    QList<bool> finished;
    // Records the applied flag of every processFinished signal.
    QObject::connect(&doc, &AudioDocument::processFinished, [&](bool applied) { finished.append(applied); });

    // runProcess returns while the stretch runs. Until it ends, undo is unavailable and apply is
    // refused.
    ASSERT_TRUE(doc.runProcess([](const AudioVersion& a, ProcessControl& c, QString& e) {
        return timeStretch(a, {}, a.frames() * 2, true, c, e);
    }));
    EXPECT_FALSE(doc.canUndo()) << "no edits while a process runs";
    EXPECT_FALSE(doc.apply(before));
    doc.cancelProcess();
    // A cancelled process waits to false and leaves the version and the single history entry as
    // they were.
    EXPECT_FALSE(doc.waitForProcess());
    EXPECT_TRUE(doc.current().isSameAs(before));
    EXPECT_EQ(doc.historySize(), 1u);

    // A process that fails sets its error and returns a null version. The document prefixes the
    // error text with "changing the audio: ".
    EXPECT_FALSE(run(doc, [](const AudioVersion&, ProcessControl&, QString& e) {
        e = "the disk is full";
        return AudioVersion();
    }));
    EXPECT_EQ(doc.errorText(), "changing the audio: the disk is full");
    // A channel mask of 0 selects no channel. The document treats the unchanged result as not
    // applied.
    EXPECT_FALSE(run(doc, [&](const AudioVersion& a, ProcessControl& c, QString&) {
        return normalise(a, {}, 0, 100, false, c);  // no channel to normalise: nothing changes
    })) << "a process that changes nothing";
    EXPECT_TRUE(doc.current().isSameAs(before));
    EXPECT_EQ(doc.historySize(), 1u);
    // All three processes report finished with applied false.
    EXPECT_EQ(finished, QList<bool>({false, false, false}));
}

}  // namespace
