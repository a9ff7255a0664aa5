/*
 * Tests AudioDocument and AudioVersion. Audio files are decoded in the background into blocks of
 * at most AudioBlock::MaxFrames frames, and per-channel min/max peaks are summarized. Edits build
 * new versions that share untouched blocks with the old ones, and the document keeps an undo and
 * redo history and an edited flag. Loads can be cancelled or replaced, audio is saved as 16-bit or
 * 24-bit WAV, and files that are not audio are refused. Silence is held without sample storage.
 * Samples are interleaved floats, with 16-bit values divided by 32768. Most checks compare against
 * brute-force results from the same synthetic signal.
 */
#include "editor/AudioDocument.h"
#include "components/AudioEncoder.h"
#include "support/TestEnvironment.h"
#include "editor/WavFixture.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>

namespace {

// Interleaved 16-bit frames of a test signal: channel 0 a ramp that wraps, channel 1 a
// 440 Hz sine, channel 2 (if any) a square wave.
std::vector<qint16> testSignal(qint64 frames, int channels, int rate)
{
    // Frames are interleaved, so sample c of frame f sits at f * channels + c.
    std::vector<qint16> pcm(size_t(frames * channels));
    for (qint64 f = 0; f < frames; ++f) {
        for (int c = 0; c < channels; ++c) {
            qint16 v = 0;
            // Channel 0 steps by 7 and wraps. Frame 0 gives -32768, frame 9362 gives 65534 - 32768
            // = 32766, and frame 9363 wraps to 65541 % 65536 - 32768 = -32763. Channel 1 is a sine
            // of amplitude 20000, and any further channel switches between ±12000 every 100
            // frames.
            if (c == 0)
                v = qint16((f * 7) % 65536 - 32768);
            else if (c == 1)
                v = qint16(std::lrint(20000 * std::sin(2 * M_PI * 440 * double(f) / rate)));
            else
                v = (f / 100) % 2 ? 12000 : -12000;
            pcm[size_t(f * channels + c)] = v;
        }
    }
    return pcm;
}

// Builds a 44-byte PCM WAV header followed by the samples. The RIFF size is 36 plus the data
// bytes, the fmt chunk is 16 bytes with format 1, and byte rate and block align follow from 2
// bytes per sample. Stereo at 44100 gives 176400 bytes per second and 4 bytes per frame.
QByteArray wavBytes(const std::vector<qint16>& pcm, int channels, int rate)
{
    QByteArray out;
    auto u32 = [&](quint32 v) {
        char b[4];
        qToLittleEndian(v, b);
        out.append(b, 4);
    };
    auto u16 = [&](quint16 v) {
        char b[2];
        qToLittleEndian(v, b);
        out.append(b, 2);
    };
    const quint32 data = quint32(pcm.size() * 2);
    out.append("RIFF");
    u32(36 + data);
    out.append("WAVEfmt ");
    u32(16);
    u16(1);
    u16(quint16(channels));
    u32(quint32(rate));
    u32(quint32(rate * channels * 2));
    u16(quint16(channels * 2));
    u16(16);
    out.append("data");
    u32(data);
    for (qint16 s : pcm)
        u16(quint16(s));
    return out;
}

std::vector<float> toFloat(const std::vector<qint16>& pcm)
{
    std::vector<float> out(pcm.size());
    for (size_t i = 0; i < pcm.size(); ++i)
        out[i] = pcm[i] / 32768.0f;
    return out;
}

// Min and max of one channel over frames [from, to). The pair starts from the sample at from, so
// from must name a real frame.
PeakPair brutePeak(const std::vector<float>& s, int channels, int channel, qint64 from, qint64 to)
{
    PeakPair p{s[size_t(from * channels + channel)], s[size_t(from * channels + channel)]};
    for (qint64 f = from; f < to; ++f) {
        p.min = std::min(p.min, s[size_t(f * channels + channel)]);
        p.max = std::max(p.max, s[size_t(f * channels + channel)]);
    }
    return p;
}

// Runs the event loop for a while, so queued deliveries from the decoder arrive.
void pumpEvents(int ms)
{
    // Processes events in 10 ms slices until the time is up, so signals queued by the decoder are
    // delivered. It is used where waiting for a load cannot be, as after a cancel.
    QDeadlineTimer until(ms);
    while (!until.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

class AudioDocumentTest : public HavrelTest {
protected:
    QString writeWav(const QString& name, qint64 frames, int channels, int rate)
    {
        // Keeps the samples written so a test can compare the decoded audio with them.
        m_pcm = testSignal(frames, channels, rate);
        return writeFile(path(name), wavBytes(m_pcm, channels, rate));
    }
    std::vector<qint16> m_pcm;
    AudioDocument& doc() { return m_doc; }
    AudioDocument m_doc;
};

TEST_F(AudioDocumentTest, DecodesAWavFileIntoBlocksWithItsFormat)
{
    // Three full blocks plus 1234 frames make four blocks, the last one partial, hence the four
    // views checked below.
    const qint64 frames = 3 * AudioBlock::MaxFrames + 1234;
    const QString file = writeWav("ramp.wav", frames, 2, 44100);
    AudioDocument doc;
    int loaded = 0;
    QList<int> progress;
    QObject::connect(&doc, &AudioDocument::loaded, [&] { ++loaded; });
    QObject::connect(&doc, &AudioDocument::loadProgress, [&](int percent) { progress.append(percent); });
    ASSERT_TRUE(doc.open(file)) << doc.errorText().toStdString();
    // open returns before decoding ends. The state is Loading and expectedFrames is already known,
    // but edits are refused until the load completes.
    EXPECT_EQ(doc.state(), AudioDocument::State::Loading);
    EXPECT_EQ(doc.expectedFrames(), frames);
    EXPECT_FALSE(doc.deleteRange(0, 10)) << "no edits while loading";
    // waitForLoaded blocks until decoding ends. loaded then fires exactly once, and the last
    // progress report is 100.
    ASSERT_TRUE(doc.waitForLoaded());
    EXPECT_EQ(loaded, 1);
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_EQ(progress.last(), 100);

    EXPECT_EQ(doc.sampleRate(), 44100);
    EXPECT_EQ(doc.channels(), 2);
    EXPECT_EQ(doc.frames(), frames);
    EXPECT_NEAR(doc.durationSeconds(), double(frames) / 44100, 1e-9);
    const AudioVersion v = doc.current();
    EXPECT_EQ(v.views().size(), 4u);
    const std::vector<float> expected = toFloat(m_pcm);
    // 16-bit input decodes exactly, so the whole read equals the input divided by 32768.
    EXPECT_EQ(v.read(0, frames), expected);
    // A range across a block boundary.
    const qint64 a = AudioBlock::MaxFrames - 5, b = AudioBlock::MaxFrames + 7;
    EXPECT_EQ(v.read(a, b), std::vector<float>(expected.begin() + a * 2, expected.begin() + b * 2));
    // A range that runs past the end gives nothing rather than a clipped read.
    EXPECT_TRUE(v.read(frames - 1, frames + 1).empty());
}

TEST_F(AudioDocumentTest, SummaryGivesTheMinAndMaxAtEveryLevel)
{
    const int channels = 3;
    const qint64 frames = 2 * AudioBlock::MaxFrames + 5000;
    const std::vector<float> s = toFloat(testSignal(frames, channels, 48000));
    const AudioVersion v = AudioVersion::fromInterleaved(48000, channels, s.data(), frames);

    // Columns aligned with each level's entries match the samples exactly.
    for (double fpp : {64.0, 256.0, 1024.0, 4096.0, 65536.0, 100000.0}) {
        SCOPED_TRACE(fpp);
        // Columns cover the audio in steps of fpp frames, rounded up. Three spare slots let the
        // check confirm that only the covering columns are counted.
        const int columns = int(std::ceil(frames / fpp));
        std::vector<PeakPair> out(size_t(columns) + 3);
        for (int c = 0; c < channels; ++c) {
            EXPECT_EQ(v.columnPeaks(c, 0, fpp, columns + 3, out.data()), columns);
            for (int col = 0; col < columns; ++col) {
                // Column col covers frames [col * fpp, (col + 1) * fpp), cut at the end of the
                // audio.
                const qint64 from = qint64(col * fpp), to = std::min(frames, qint64((col + 1) * fpp));
                // Columns not aligned with a level may take in a straddling entry: never less than the truth.
                const PeakPair want = brutePeak(s, channels, c, from, to);
                // Widths that are multiples of 256 up to 65536 must give exact peaks. For 64 and
                // 100000 a column edge can fall inside a summary entry, so only containment of the
                // true range is required.
                if (std::fmod(fpp, 256.0) == 0 && fpp <= 65536) {
                    ASSERT_EQ(out[size_t(col)].min, want.min) << "channel " << c << " column " << col;
                    ASSERT_EQ(out[size_t(col)].max, want.max) << "channel " << c << " column " << col;
                } else {
                    ASSERT_LE(out[size_t(col)].min, want.min);
                    ASSERT_GE(out[size_t(col)].max, want.max);
                }
            }
            // The slot just past the last column keeps its zero pair, so nothing is written beyond
            // the audio.
            EXPECT_EQ(out[size_t(columns)].min, 0.0f);
            EXPECT_EQ(out[size_t(columns)].max, 0.0f);
        }
    }

    // Exact peaks of arbitrary ranges, through every level and the sample edges.
    std::mt19937 random(7);
    // The fixed seed 7 gives the same 200 ranges on every run.
    for (int i = 0; i < 200; ++i) {
        qint64 a = std::uniform_int_distribution<qint64>(0, frames - 1)(random);
        qint64 b = std::uniform_int_distribution<qint64>(0, frames - 1)(random);
        if (a > b)
            std::swap(a, b);
        // The increment makes the range half-open and never empty, so a == b still covers one
        // frame.
        ++b;
        const int c = i % channels;
        const PeakPair got = v.peak(c, a, b), want = brutePeak(s, channels, c, a, b);
        ASSERT_EQ(got.min, want.min) << a << ".." << b;
        ASSERT_EQ(got.max, want.max) << a << ".." << b;
    }
}

TEST_F(AudioDocumentTest, EditsShareTheBlocksTheyDoNotTouch)
{
    const int ch = 2;
    const qint64 frames = 5 * AudioBlock::MaxFrames;
    const std::vector<float> original = toFloat(testSignal(frames, ch, 48000));
    const AudioVersion v = AudioVersion::fromInterleaved(48000, ch, original.data(), frames);
    const std::vector<float> inserted(size_t(1000 * ch), 0.25f);
    const qint64 B = AudioBlock::MaxFrames;

    struct Case {
        const char* name;
        qint64 from, to, count;
        size_t sharedBefore;  // leading blocks kept
        size_t sharedAfter;   // trailing blocks kept
    };
    // The audio is five full blocks. Deleting inside block 2 rebuilds only block 2 and keeps
    // blocks 0–1 and 3–4. Inserting at the 2B boundary keeps all five blocks around a new one.
    // Replacing the start rebuilds block 0 and keeps blocks 1–4.
    const Case cases[] = {
        {"delete inside block 2", 2 * B + 10, 2 * B + 500, 0, 2, 2},
        {"delete whole blocks 1 and 2", B, 3 * B, 0, 1, 2},
        {"delete across blocks 1 to 3", B + 5, 3 * B + 5, 0, 1, 1},
        {"insert at a block boundary", 2 * B, 2 * B, 1000, 2, 3},
        {"insert inside block 4", 4 * B + 3, 4 * B + 3, 1000, 4, 0},
        {"insert at the end", frames, frames, 1000, 5, 0},
        {"replace the start", 0, 100, 1000, 0, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // replaced removes frames [from, to) and puts count frames from the given data in their
        // place.
        const AudioVersion w = v.replaced(c.from, c.to, inserted.data(), c.count);
        ASSERT_FALSE(w.isNull());
        ASSERT_EQ(w.frames(), frames - (c.to - c.from) + c.count);

        std::vector<float> expected(original.begin(), original.begin() + c.from * ch);
        expected.insert(expected.end(), inserted.begin(), inserted.begin() + c.count * ch);
        expected.insert(expected.end(), original.begin() + c.to * ch, original.end());
        EXPECT_EQ(w.read(0, w.frames()), expected);
        // Edits make a new version, so the old one must read as before.
        EXPECT_EQ(v.read(0, frames), original) << "the old version is unchanged";

        // Trailing blocks are matched from the end of each version, because the edit shifts their
        // indices.
        const size_t n = v.views().size(), m = w.views().size();
        for (size_t i = 0; i < c.sharedBefore; ++i)
            EXPECT_TRUE(w.sharesBlock(v, i, i)) << "leading block " << i;
        for (size_t i = 1; i <= c.sharedAfter; ++i)
            EXPECT_TRUE(w.sharesBlock(v, m - i, n - i)) << "trailing block " << i;
        // Nothing else is shared: the blocks the edit touched are new.
        size_t shared = 0;
        // Counting every shared pair shows that the edited blocks are new, not reused.
        for (size_t i = 0; i < m; ++i)
            for (size_t j = 0; j < n; ++j)
                shared += w.sharesBlock(v, i, j);
        EXPECT_EQ(shared, c.sharedBefore + c.sharedAfter);
        // The summary of the new version is right across the seams.
        const PeakPair want = brutePeak(expected, ch, 1, 0, w.frames());
        EXPECT_EQ(w.peak(1, 0, w.frames()).min, want.min);
        EXPECT_EQ(w.peak(1, 0, w.frames()).max, want.max);
    }

    // Ranges that are reversed, past the end or negative are refused, as are frames to insert with
    // no data. Each gives a null version.
    EXPECT_TRUE(v.replaced(10, 5, nullptr, 0).isNull());
    EXPECT_TRUE(v.replaced(0, frames + 1, nullptr, 0).isNull());
    EXPECT_TRUE(v.replaced(-1, 5, nullptr, 0).isNull());
    EXPECT_TRUE(v.replaced(0, 5, nullptr, 3).isNull());
}

TEST_F(AudioDocumentTest, UndoAndRedoWalkTheVersions)
{
    const std::vector<float> s = toFloat(testSignal(10000, 1, 8000));
    AudioDocument doc;
    // openVersion installs a ready version directly, with no file and no decoding.
    ASSERT_TRUE(doc.openVersion(AudioVersion::fromInterleaved(8000, 1, s.data(), 10000)));
    const AudioVersion first = doc.current();
    const std::vector<float> half(500, 0.5f);
    ASSERT_TRUE(doc.deleteRange(0, 1000));
    ASSERT_TRUE(doc.insertAt(0, half.data(), 500));
    // 10000 - 1000 deleted + 500 inserted = 9500 frames.
    EXPECT_EQ(doc.frames(), 9500);
    ASSERT_TRUE(doc.undo());
    ASSERT_TRUE(doc.undo());
    EXPECT_FALSE(doc.canUndo());
    // After two undos, the current version shares block 0 with the very first version, so undo
    // returns the earlier version itself.
    EXPECT_TRUE(doc.current().sharesBlock(first, 0, 0));
    ASSERT_TRUE(doc.redo());
    // Redo re-applies only the deletion: 10000 - 1000 = 9000.
    EXPECT_EQ(doc.frames(), 9000);
    // A new edit drops what could have been redone.
    ASSERT_TRUE(doc.replaceRange(0, 10, half.data(), 10));
    EXPECT_FALSE(doc.canRedo());
    // A reversed range is refused, and errorWhere names the editing step that failed.
    EXPECT_FALSE(doc.deleteRange(5, 1));
    EXPECT_EQ(doc.errorWhere(), "editing the audio");
}

TEST_F(AudioDocumentTest, CancelStopsDecodingAndKeepsNothing)
{
    // Forty seconds of stereo at 48000 frames per second, so the cancel on the next lines comes
    // while decoding is under way.
    const QString file = writeWav("long.wav", 40 * 48000, 2, 48000);
    AudioDocument doc;
    int loaded = 0;
    QObject::connect(&doc, &AudioDocument::loaded, [&] { ++loaded; });
    ASSERT_TRUE(doc.open(file));
    doc.cancel();
    // The state is Empty at once. The 200 ms of event processing lets any queued delivery arrive,
    // and no loaded signal may come.
    EXPECT_EQ(doc.state(), AudioDocument::State::Empty);
    pumpEvents(200);
    EXPECT_EQ(loaded, 0);
    EXPECT_EQ(doc.frames(), 0);
    EXPECT_TRUE(doc.current().isNull());

    // Opening again while a load runs replaces it.
    ASSERT_TRUE(doc.open(file));
    const QString other = writeWav("short.wav", 1000, 1, 8000);
    // The second open replaces the running load. loaded fires once, for the short file only.
    ASSERT_TRUE(doc.open(other));
    ASSERT_TRUE(doc.waitForLoaded());
    EXPECT_EQ(doc.frames(), 1000);
    EXPECT_EQ(loaded, 1);
}

TEST_F(AudioDocumentTest, SavesA16BitWavThatReadsBackTheSame)
{
    const qint64 frames = AudioBlock::MaxFrames + 999;
    const QString file = writeWav("in.wav", frames, 2, 22050);
    AudioDocument doc;
    ASSERT_TRUE(doc.open(file));
    ASSERT_TRUE(doc.waitForLoaded());
    ASSERT_TRUE(doc.deleteRange(100, 200));
    // Out of range values are clipped, not wrapped.
    const float loud[4] = {1.5f, -1.5f, 0.5f, -0.25f};
    ASSERT_TRUE(doc.insertAt(0, loud, 2));

    QDir().mkpath(path("out"));
    const QString saved = path("out/cart.wav");
    // An existing file stands at the save path. After the save only cart.wav remains in the
    // folder, with no temporary file beside it.
    writeFile(saved, "old contents");
    ASSERT_TRUE(doc.save(saved)) << doc.errorText().toStdString();
    EXPECT_EQ(QDir(path("out")).entryList(QDir::Files), QStringList{"cart.wav"}) << "no temporary file left";

    AudioDocument back;
    ASSERT_TRUE(back.open(saved));
    ASSERT_TRUE(back.waitForLoaded());
    EXPECT_EQ(back.sampleRate(), 22050);
    EXPECT_EQ(back.channels(), 2);
    ASSERT_EQ(back.frames(), doc.frames());
    std::vector<float> want = doc.current().read(0, doc.frames());
    // 1.5 clips to 32767, read back as 32767/32768, and -1.5 clips to -32768, read back as -1.0.
    // The other samples were 16-bit values, 0.5 or -0.25, so they survive the round trip exactly.
    want[0] = 32767 / 32768.0f;
    want[1] = -1.0f;
    EXPECT_EQ(back.current().read(0, back.frames()), want);

    // A folder that does not exist: refused, nothing written.
    EXPECT_FALSE(doc.save(path("missing/cart.wav")));
    // A save into a missing folder fails, and errorWhere names the target path.
    EXPECT_EQ(doc.errorWhere(), "saving the audio to " + path("missing/cart.wav"));
}

TEST_F(AudioDocumentTest, DecodesCompressedAudio)
{
    // The test needs an MP2 encoder in the installed codec libraries.
    ASSERT_TRUE(AudioCodec::Encoder::encoderPresent("mp2")) << "the codec libraries have no MP2 encoder (scripts/install-deps installs them)";
    const int rate = 44100;
    const std::vector<qint16> pcm = testSignal(rate, 2, rate);
    AudioCodec::Encoder enc;
    ASSERT_TRUE(enc.open(path("tone.mp2"), {"mp2", "mp2", 0, rate, 2, 192000})) << enc.errorText().toStdString();
    ASSERT_TRUE(enc.write(pcm.data(), rate));
    ASSERT_TRUE(enc.finish());
    AudioDocument doc;
    ASSERT_TRUE(doc.open(path("tone.mp2")));
    ASSERT_TRUE(doc.waitForLoaded());
    EXPECT_EQ(doc.sampleRate(), rate);
    EXPECT_EQ(doc.channels(), 2);
    // A compressed stream may gain or lose frames around its edges, so one second of input is
    // matched within 2000 frames.
    EXPECT_NEAR(double(doc.frames()), rate, 2000.0);
    // Channel 1 is the sine of amplitude 20000. Its decoded peak between a quarter and half a
    // second must stay within 0.05 of 20000/32768.
    EXPECT_NEAR(doc.current().peak(1, rate / 4, rate / 2).max, 20000 / 32768.0, 0.05);
}

TEST_F(AudioDocumentTest, FilesThatAreNotAudioAreRefusedAndChangeNothing)
{
    const QString good = writeWav("good.wav", 5000, 1, 8000);
    AudioDocument doc;
    ASSERT_TRUE(doc.open(good));
    ASSERT_TRUE(doc.waitForLoaded());

    // Only the first 30 bytes of a valid WAV, so the header is cut short.
    QByteArray truncated = wavBytes(testSignal(10, 1, 8000), 1, 8000).left(30);
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"empty.wav", QByteArray()},
        {"text.wav", "This is a note, not audio.\n"},
        {"header.wav", truncated},
        {"noise.mp3", QByteArray(4000, '\x5a')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = writeFile(path(c.name), c.bytes);
        // A refused file leaves the loaded document as it was, in state Ready with the same file
        // and all 5000 frames.
        EXPECT_FALSE(doc.open(file));
        EXPECT_EQ(doc.errorWhere(), "opening the audio file " + file);
        EXPECT_FALSE(doc.errorDescription().isEmpty());
        EXPECT_EQ(doc.state(), AudioDocument::State::Ready);
        EXPECT_EQ(doc.fileName(), good);
        EXPECT_EQ(doc.frames(), 5000);
    }
    EXPECT_FALSE(doc.open(path("nowhere.wav")));
    // A path that does not exist gets its own description.
    EXPECT_EQ(doc.errorDescription(), "the file cannot be found");
}

}  // namespace

namespace {

using WavFixture::chunk;

TEST_F(AudioDocumentTest, SilenceStaysAViewWhateverCutsThroughIt)
{
    // Twenty minutes of silence with a second of sound in the middle of it.
    constexpr int rate = 48000;
    // Twenty minutes at 48000 frames per second is 57,600,000 frames.
    const qint64 minutes20 = 20LL * 60 * rate;
    const std::vector<float> sound(size_t(2 * rate), 0.25f);
    const AudioVersion quiet = AudioVersion::silence(rate, 2, minutes20);
    // Splicing at one point with an empty removed range puts one second of sound, valued 0.25, in
    // the middle of the silence.
    const AudioVersion audio = quiet.spliced(minutes20 / 2, minutes20 / 2,
                                             AudioVersion::fromInterleaved(rate, 2, sound.data(), rate));
    const float one[2] = {0.5f, 0.5f};
    struct Case {
        const char* name;
        AudioVersion edited;
        qint64 frames;
    };
    const Case cases[] = {
        {"a second cut from the silence", quiet.removed(5 * 60 * rate, 5 * 60 * rate + rate), minutes20 - rate},
        {"a clip of the silence", quiet.slice(60 * rate, 2 * 60 * rate), 60 * rate},
        {"a frame put in the silence", quiet.inserted(7 * 60 * rate, one, 1), minutes20 + 1},
        {"the silence around the sound split", audio.removed(60 * rate, minutes20 - 60 * rate), 2 * 60 * rate + rate},
        {"silence erased inside silence", quiet.silenced(rate, 2 * rate), minutes20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.edited.isNull());
        EXPECT_EQ(c.edited.frames(), c.frames);
        // What the edit cost beyond the audio before it: at most the frames it put in,
        // never the silence it cut through.
        EXPECT_LE(c.edited.bytesBeyond(audio), qint64(sizeof one));
        EXPECT_LE(c.edited.bytesBeyond(quiet), qint64(sizeof one) + rate * 2 * qint64(sizeof(float)));
    }
    const AudioVersion split = quiet.removed(5 * 60 * rate, 5 * 60 * rate + rate);
    // Four stereo frames across the cut read as eight zeros.
    EXPECT_EQ(split.read(5 * 60 * rate - 2, 5 * 60 * rate + 2), std::vector<float>(8, 0.0f));
    const AudioVersion withFrame = quiet.inserted(7 * 60 * rate, one, 1);
    // Three frames around the insertion point: a zero frame, the inserted frame, then another zero
    // frame.
    EXPECT_EQ(withFrame.read(7 * 60 * rate - 1, 7 * 60 * rate + 2), std::vector<float>({0, 0, 0.5f, 0.5f, 0, 0}));
}

TEST_F(AudioDocumentTest, LongSilenceIsWrittenInBlocksAndReadsBackTheSame)
{
    constexpr int rate = 8000;
    const qint64 silent = 3 * AudioBlock::MaxFrames + 17;
    const std::vector<float> sound = {0.5f, -0.25f, 0.125f};
    // Mono silence spanning more than three blocks, with three sound frames inserted at its
    // middle.
    const AudioVersion audio = AudioVersion::silence(rate, 1, silent).inserted(silent / 2, sound.data(), 3);
    const QString file = path("silence.wav");
    ASSERT_TRUE(AudioDocument::writeWav(audio, file, nullptr));
    int bits = 0;
    const std::vector<qint32> samples = WavFixture::samplesOf(WavFixture::readAll(file), bits);
    EXPECT_EQ(bits, 16);
    ASSERT_EQ(qint64(samples.size()), silent + 3);
    // 0.5 × 32768 = 16384 and -0.25 × 32768 = -8192.
    EXPECT_EQ(samples[size_t(silent / 2)], 16384);
    EXPECT_EQ(samples[size_t(silent / 2 + 1)], -8192);
    // Every other sample is exactly zero, including across block boundaries, so the silence is
    // written in full.
    EXPECT_EQ(std::count(samples.begin(), samples.end(), 0), silent);
}

TEST_F(AudioDocumentTest, AnEditThatRunsOutOfMemoryIsReportedAndChangesNothing)
{
    const float frame[2] = {0, 0};
    ASSERT_TRUE(doc().openVersion(AudioVersion::fromInterleaved(8000, 2, frame, 1)));
    const AudioVersion before = doc().current();
    // Far more frames than any machine holds: the edit cannot get its memory.
    EXPECT_FALSE(doc().insertAt(1, frame, qint64(1) << 40));
    EXPECT_TRUE(doc().errorText().contains("not enough memory")) << doc().errorText().toStdString();
    EXPECT_TRUE(doc().current().isSameAs(before));
    EXPECT_EQ(doc().historySize(), 1u);
    EXPECT_FALSE(doc().isEdited());
}

// isEdited tracks whether the current version differs from the one marked as saved, not whether
// any edit has ever been made.
TEST_F(AudioDocumentTest, EditedFollowsTheHistoryFromTheSavedAudio)
{
    const QString file = writeWav("history.wav", 20000, 2, 8000);
    ASSERT_TRUE(doc().open(file));
    ASSERT_TRUE(doc().waitForLoaded());
    EXPECT_FALSE(doc().isEdited());
    ASSERT_TRUE(doc().deleteRange(100, 200));
    EXPECT_TRUE(doc().isEdited());
    ASSERT_TRUE(doc().undo());
    EXPECT_FALSE(doc().isEdited()) << "undone back to the audio as opened";
    ASSERT_TRUE(doc().redo());
    EXPECT_TRUE(doc().isEdited());
    // markSaved moves the saved mark to the current version. Undoing away from it then counts as
    // edited, even back to the audio as opened.
    doc().markSaved(doc().current());
    EXPECT_FALSE(doc().isEdited());
    ASSERT_TRUE(doc().undo());
    EXPECT_TRUE(doc().isEdited()) << "the audio as opened is not what is stored now";
}

TEST_F(AudioDocumentTest, A24BitFileKeepsItsPrecisionAndChunksThroughTheDocument)
{
    constexpr int rate = 48000;
    // One and a half blocks of stereo 24-bit samples.
    const std::vector<qint32> source = WavFixture::quiet24BitTone(3 * AudioBlock::MaxFrames / 2, 2, rate);
    // Extra chunks of 602 and 2048 filler bytes around the audio data, for the save check further
    // down.
    const QByteArray bext = chunk("bext", QByteArray(602, 'B'));
    const QByteArray cart = chunk("cart", QByteArray(2048, 'C'));
    const QString file = writeFile(path("s24.wav"), WavFixture::wav(source, 2, rate, 24, {bext, cart}));
    ASSERT_TRUE(doc().open(file));
    ASSERT_TRUE(doc().waitForLoaded());
    const std::vector<float> held = doc().current().read(0, doc().frames());
    ASSERT_EQ(held.size(), source.size());
    for (size_t i = 0; i < held.size(); i += 997)
        ASSERT_EQ(held[i], float(source[i]) / 8388608.0f) << "sample " << i;

    // Saved unedited: the very samples, at 24 bits, with the chunks.
    const QString saved = path("saved.wav");
    // An unedited save must write back the very 24-bit samples and keep both extra chunks.
    ASSERT_TRUE(doc().save(saved)) << doc().errorText().toStdString();
    int bits = 0;
    const QByteArray written = WavFixture::readAll(saved);
    EXPECT_EQ(WavFixture::samplesOf(written, bits), source);
    EXPECT_EQ(bits, 24);
    EXPECT_TRUE(written.contains(bext));
    EXPECT_TRUE(written.contains(cart));
}

}  // namespace
