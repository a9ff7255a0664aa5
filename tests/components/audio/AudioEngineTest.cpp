/*
 * Tests of AudioEngine and AudioVoice on the device named "null", whose output the engine keeps as
 * a tap that tapped() and tapEnd() read back. Each test loads voices from MemoryFrameSource data
 * or from files written by encoded::write, cues and starts them, turns the Qt event loop with
 * pumpUntil until a state is reached, then compares the tapped frames with numbers worked out from
 * the data. The order is always load, then cue or play, then pump, then read with heard(). The
 * engine is one shared instance whose clock and tap run on from test to test, so each test reads
 * only from engine frames it took itself.
 */
#include "EncodedAudio.h"
#include "components/AudioDecoder.h"
#include "components/audio/AudioEngine.h"
#include "components/audio/AudioVoice.h"
#include "components/audio/MemoryFrameSource.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>

#include <functional>

namespace {

constexpr int Rate = AudioEngine::DeviceRate;
constexpr int Channels = AudioEngine::DeviceChannels;

// Turns the event loop in slices of at most 5 ms until done() holds or timeoutMs passes, then asks
// done() once more, so a condition met during the last slice still counts. Called with a condition
// that is never true, it simply waits the given time while events go on being handled.
bool pumpUntil(const std::function<bool()>& done, int timeoutMs = 10000)
{
    QDeadlineTimer until(timeoutMs);
    while (!done() && !until.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

// Mono audio at the device's rate whose frame f is (f + 1) x step: each frame tells where
// it came from, and two voices of different steps tell apart in their sum.
AudioFrameSourcePtr numbered(qint64 frames, float step)
{
    // The +1 keeps frame 0 from being silent, so a zero in the tap always means nothing was handed
    // over. For example, numbered(3, 1e-4f) gives 1e-4, 2e-4 and 3e-4.
    std::vector<float> s(static_cast<size_t>(frames));
    for (qint64 f = 0; f < frames; ++f)
        s[size_t(f)] = float(f + 1) * step;
    return std::make_shared<MemoryFrameSource>(Rate, 1, std::move(s));
}

class AudioEngineTest : public HavrelTest {
protected:
    AudioEngine& engine = AudioEngine::instance();

    std::unique_ptr<AudioVoice> voice() { return engine.createVoice(QStringLiteral("null")); }

    // An ASSERT inside a void helper only leaves the helper, so a test that calls cue goes on
    // after a failed cue.
    static void cue(AudioVoice& v)
    {
        v.cue();
        ASSERT_TRUE(pumpUntil([&] { return v.state() == AudioVoice::State::Cued; })) << v.errorText().toStdString();
    }

    // The first channel of what the null device was handed over [from, from + frames).
    std::vector<float> heard(qint64 from, qint64 frames)
    {
        // An EXPECT rather than an ASSERT, so on a timeout the test still goes on and compares
        // whatever tapped() returns; the callers' size checks then fail.
        EXPECT_TRUE(pumpUntil([&] { return engine.tapEnd() >= from + frames; }));
        const std::vector<float> both = engine.tapped(from, frames);
        std::vector<float> first;
        // The tap interleaves Channels samples per frame, so taking every Channels-th sample from
        // index 0 keeps only the first channel.
        for (size_t i = 0; i < both.size(); i += Channels)
            first.push_back(both[i]);
        return first;
    }

    // An engine frame far enough ahead for commands sent now to be in time.
    qint64 soon() { return engine.clock(QStringLiteral("null")) + Rate / 5; }
};

TEST_F(AudioEngineTest, TwoVoicesToldOneFrameStartOnThatFrame)
{
    auto a = voice();
    auto b = voice();
    ASSERT_TRUE(a->load(numbered(4800, 1e-5f)));
    ASSERT_TRUE(b->load(numbered(4800, 1e-3f)));
    cue(*a);
    cue(*b);
    EXPECT_EQ(a->deviceName(), "null");
    const qint64 at = soon();
    a->playAt(at);
    b->playAt(at);
    std::vector<qint64> started;
    // Connected after playAt but before the pump, so the started signal is still caught.
    QObject::connect(b.get(), &AudioVoice::started, [&](qint64 f) { started.push_back(f); });
    ASSERT_TRUE(pumpUntil([&] { return a->state() == AudioVoice::State::Finished && b->state() == AudioVoice::State::Finished; }));
    EXPECT_EQ(a->startedAt(), -1) << "an ended play is let go";
    EXPECT_EQ(started, std::vector<qint64>{at});

    // One frame before 'at', the 4800 played frames, and one frame after. tap[f + 1] holds frame f
    // of both voices summed; for example, tap[1] is 1e-5 + 1e-3 = 0.00101.
    const std::vector<float> tap = heard(at - 1, 4802);
    ASSERT_EQ(tap.size(), 4802u);
    EXPECT_EQ(tap[0], 0.0f) << "nothing before the frame";
    for (qint64 f = 0; f < 4800; ++f)
        ASSERT_FLOAT_EQ(tap[size_t(f + 1)], float(f + 1) * 1e-5f + float(f + 1) * 1e-3f) << "frame " << f;
    EXPECT_EQ(tap[4801], 0.0f) << "nothing after the end";
}

TEST_F(AudioEngineTest, ASegueStartsOnTheFrameTheLeaderReachesItsExtro)
{
    // Files at the device's rate, as a list player plays carts: the next starts at the extro
    // of the current one, both sounding through its tail.
    const encoded::Format& wav = encoded::formats().front();
    QString error;
    ASSERT_TRUE(encoded::write(path("first.wav"), wav, Rate, 1, std::vector<int16_t>(Rate, 1000), error));
    ASSERT_TRUE(encoded::write(path("next.wav"), wav, Rate, 1, std::vector<int16_t>(Rate / 2, 3000), error));
    // The leader plays from file frame 4000, so it reaches frame 30000 after 26000 frames, and the
    // follower must start 26000 engine frames after the leader.
    const qint64 start = 4000, extro = 30000;

    auto first = voice();
    auto next = voice();
    ASSERT_TRUE(first->load(path("first.wav"), {start, -1, -1, -1, 0}));
    ASSERT_TRUE(next->load(path("next.wav")));
    EXPECT_FALSE(next->playAfter(*first, extro)) << "the leader is not playing";
    first->play();
    cue(*next);
    ASSERT_TRUE(pumpUntil([&] { return first->state() == AudioVoice::State::Playing; }));
    // A frame past the leader's last one, which it would never reach.
    EXPECT_FALSE(next->playAfter(*first, first->frames() + 10)) << "a frame it never reaches";
    ASSERT_TRUE(next->playAfter(*first, extro));
    EXPECT_EQ(next->state(), AudioVoice::State::Waiting);
    ASSERT_TRUE(pumpUntil([&] { return next->state() == AudioVoice::State::Playing; }));
    const qint64 firstStart = first->startedAt();
    EXPECT_EQ(next->startedAt(), firstStart + (extro - start));

    // Two frames before the segue and two from it. Samples become floats as value / 32768, so the
    // leader alone gives 1000/32768, and both voices together add 3000/32768.
    const std::vector<float> tap = heard(firstStart + (extro - start) - 2, 4);
    const float one = 1000 / 32768.0f, three = 3000 / 32768.0f;
    EXPECT_EQ(tap, (std::vector<float>{one, one, one + three, one + three}));
}

TEST_F(AudioEngineTest, AStoppedLeaderTakesItsFollowerWithIt)
{
    auto leader = voice();
    auto follower = voice();
    ASSERT_TRUE(leader->load(numbered(Rate, 1e-6f)));
    ASSERT_TRUE(follower->load(numbered(Rate, 1e-6f)));
    leader->play();
    ASSERT_TRUE(pumpUntil([&] { return leader->state() == AudioVoice::State::Playing; }));
    // Ten frames before the leader's end, so the stop on the next line comes before the follower
    // could start.
    ASSERT_TRUE(follower->playAfter(*leader, Rate - 10));
    leader->stop();
    // The pump's result is not asserted; the state is checked afterwards either way.
    pumpUntil([&] { return follower->state() != AudioVoice::State::Waiting; }, 2000);
    EXPECT_EQ(follower->state(), AudioVoice::State::Loaded);
    EXPECT_EQ(follower->startedAt(), -1);
}

TEST_F(AudioEngineTest, LoopsPlayTheirCountThenTheRangeGoesOn)
{
    auto v = voice();
    // The loop from 200 to 400 plays three times in all: once in the first pass from 0 to 400,
    // then twice more. After that the range goes on to 1000, as the 'want' list on the following
    // lines spells out.
    ASSERT_TRUE(v->load(numbered(1000, 1e-4f), {0, 1000, 200, 400, 3}));
    cue(*v);
    const qint64 at = soon();
    v->playAt(at);
    int finished = 0;
    QObject::connect(v.get(), &AudioVoice::finished, [&] { ++finished; });
    ASSERT_TRUE(pumpUntil([&] { return finished == 1; }));
    EXPECT_EQ(v->position(), 1000);
    std::vector<float> want;
    for (const auto& [from, to] : std::vector<std::pair<int, int>>{{0, 400}, {200, 400}, {200, 400}, {400, 1000}})
        for (int f = from; f < to; ++f)
            want.push_back(float(f + 1) * 1e-4f);
    // One silent frame after the range shows that nothing follows its end.
    want.push_back(0.0f);
    EXPECT_EQ(heard(at, qint64(want.size())), want);
}

TEST_F(AudioEngineTest, VoicesAreMixedWithTheirGains)
{
    struct Case {
        float gainA, gainB;
    };
    for (const Case c : {Case{1.0f, 1.0f}, Case{0.5f, 2.0f}, Case{0.0f, 0.25f}}) {
        SCOPED_TRACE(c.gainA);
        auto a = voice();
        auto b = voice();
        // a is mono at 0.5, b is stereo at 0.25 in both channels. The first channel of the tap
        // should be 0.5 x gainA + 0.25 x gainB; for example, 0.5 x 0.5 + 0.25 x 2 = 0.75.
        ASSERT_TRUE(a->load(std::make_shared<MemoryFrameSource>(Rate, 1, std::vector<float>(2400, 0.5f))));
        ASSERT_TRUE(b->load(std::make_shared<MemoryFrameSource>(Rate, 2, std::vector<float>(2 * 2400, 0.25f))));
        a->setGain(c.gainA);
        b->setGain(c.gainB);
        cue(*a);
        cue(*b);
        const qint64 at = soon();
        a->playAt(at);
        b->playAt(at);
        // Only b is waited on, because both voices have 2400 frames and start on the same frame.
        ASSERT_TRUE(pumpUntil([&] { return b->state() == AudioVoice::State::Finished; }));
        const std::vector<float> tap = heard(at, 2400);
        ASSERT_EQ(tap.size(), 2400u);
        EXPECT_FLOAT_EQ(tap.front(), 0.5f * c.gainA + 0.25f * c.gainB);
        EXPECT_FLOAT_EQ(tap.back(), 0.5f * c.gainA + 0.25f * c.gainB);
    }
    // The meter shows what was handed over, after the gain.
    auto loud = voice();
    std::vector<float> frames;
    for (int f = 0; f < Rate; ++f)
        frames.insert(frames.end(), {f % 2 ? 0.8f : 0.2f, f % 2 ? -0.4f : 0.1f});
    ASSERT_TRUE(loud->load(std::make_shared<MemoryFrameSource>(Rate, 2, std::move(frames))));
    loud->setGain(0.5f);
    EXPECT_EQ(loud->takePeaks(), (std::vector<float>{0.0f, 0.0f})) << "silent before it plays";
    loud->play();
    ASSERT_TRUE(pumpUntil([&] { return loud->position() > Rate / 20; }));
    EXPECT_EQ(loud->takePeaks(), (std::vector<float>{0.4f, 0.2f}));
}

TEST_F(AudioEngineTest, ACuedVoiceHoldsHalfASecondAndPlaysWithinAPeriod)
{
    const encoded::Format& mp3 = encoded::formats()[2];
    QString error;
    ASSERT_TRUE(encoded::write(path("long.mp3"), mp3, Rate, 2, encoded::sweep(4 * Rate, Rate, 2), error)) << error.toStdString();
    auto v = voice();
    ASSERT_TRUE(v->load(path("long.mp3")));
    EXPECT_EQ(v->state(), AudioVoice::State::Loaded);
    // Within a tenth of a second of the four seconds written.
    EXPECT_NEAR(double(v->frames()), 4.0 * Rate, Rate / 10.0) << "the length is known once loaded";
    EXPECT_EQ(v->bufferedFrames(), 0) << "nothing is decoded before the cue";
    cue(*v);
    EXPECT_GE(v->bufferedFrames(), qint64(AudioVoice::CueSeconds * Rate));
    EXPECT_EQ(v->startedAt(), -1);

    const qint64 asked = engine.clock(QStringLiteral("null"));
    v->play();
    ASSERT_TRUE(pumpUntil([&] { return v->startedAt() >= 0; }));
    // The first frame must come within two periods of the clock read just before play().
    EXPECT_LE(v->startedAt() - asked, 2 * engine.period(QStringLiteral("null")));

    // A range shorter than the cue is cued whole.
    auto shortOne = voice();
    ASSERT_TRUE(shortOne->load(numbered(1000, 1e-4f)));
    cue(*shortOne);
    EXPECT_EQ(shortOne->bufferedFrames(), 1000);
}

TEST_F(AudioEngineTest, AStartMarkerInAnMp3PlaysWhatTheEditorShowsThere)
{
    const encoded::Format& mp3 = encoded::formats()[2];
    QString error;
    ASSERT_TRUE(encoded::write(path("cart.mp3"), mp3, Rate, 2, encoded::sweep(2 * Rate, Rate, 2), error)) << error.toStdString();
    // What a decode from the start gives, as the editor opens the file.
    AudioCodec::Decoder decoder;
    ASSERT_TRUE(decoder.open(path("cart.mp3")));
    // Room for 2 x Rate stereo frames. The loop counts frames in 'got', writes at sample offset
    // got x 2, and ends on a full buffer or a read that gives 0 or less.
    std::vector<int16_t> all(size_t(2 * 2 * Rate));
    for (int got = 0, n = 0; got < 2 * Rate && (n = decoder.read(all.data() + got * 2, 2 * Rate - got)) > 0;)
        got += n;
    const qint64 marker = 30011;

    auto v = voice();
    ASSERT_TRUE(v->load(path("cart.mp3"), {marker, marker + 2000, -1, -1, 0}));
    cue(*v);
    const qint64 at = soon();
    v->playAt(at);
    ASSERT_TRUE(pumpUntil([&] { return v->state() == AudioVoice::State::Finished; }));
    const std::vector<float> tap = heard(at, 2000);
    ASSERT_EQ(tap.size(), 2000u);
    for (qint64 f = 0; f < 2000; f += 97)
        EXPECT_NEAR(tap[size_t(f)], all[size_t((marker + f) * 2)] / 32768.0f, 3 / 32768.0f) << "frame " << f;
}

TEST_F(AudioEngineTest, PauseHoldsThePlaceAndStopEndsWithoutFinishing)
{
    auto v = voice();
    ASSERT_TRUE(v->load(numbered(2 * Rate, 1e-6f)));
    int finished = 0, positions = 0;
    QObject::connect(v.get(), &AudioVoice::finished, [&] { ++finished; });
    QObject::connect(v.get(), &AudioVoice::positionChanged, [&] { ++positions; });
    v->play();
    ASSERT_TRUE(pumpUntil([&] { return v->position() > Rate / 10; }));
    EXPECT_GT(positions, 0);

    v->setPaused(true);
    EXPECT_TRUE(v->isPaused());
    const qint64 held = v->position();
    const qint64 pausedAt = engine.clock(QStringLiteral("null"));
    // Waits 100 ms so that a voice which had not really paused would have moved on.
    pumpUntil([] { return false; }, 100);
    EXPECT_EQ(v->position(), held);
    const std::vector<float> quiet = heard(pausedAt, Rate / 20);
    EXPECT_EQ(quiet, std::vector<float>(size_t(Rate / 20), 0.0f)) << "a paused voice hands over nothing";

    const qint64 resumedBefore = engine.clock(QStringLiteral("null"));
    v->setPaused(false);
    ASSERT_TRUE(pumpUntil([&] { return v->position() > held + Rate / 20; }));
    // It goes on from the frame it held: the next frame handed over is frame 'held'.
    const std::vector<float> after = heard(resumedBefore, Rate / 10);
    const auto firstSound = std::find_if(after.begin(), after.end(), [](float s) { return s != 0.0f; });
    ASSERT_NE(firstSound, after.end());
    EXPECT_FLOAT_EQ(*firstSound, float(held + 1) * 1e-6f);

    v->stop();
    EXPECT_FALSE(v->isPlaying());
    EXPECT_EQ(v->state(), AudioVoice::State::Loaded);
    // Frames up to one period past the clock may already have been handed over before the stop, so
    // silence is checked only from there.
    const qint64 stoppedBy = engine.clock(QStringLiteral("null")) + engine.period(QStringLiteral("null"));
    EXPECT_EQ(heard(stoppedBy, Rate / 20), std::vector<float>(size_t(Rate / 20), 0.0f));
    pumpUntil([] { return false; }, 60);
    EXPECT_EQ(finished, 0) << "a stop is not an end";

    // Played again, it starts from the range's start.
    v->play();
    ASSERT_TRUE(pumpUntil([&] { return v->startedAt() >= 0; }));
    // 1e-6 is the value of frame 0, the start of the range.
    EXPECT_FLOAT_EQ(heard(v->startedAt(), 1).front(), 1e-6f);
}

TEST_F(AudioEngineTest, AFileThatCannotBeDecodedGivesAnErrorAndTheOthersPlayOn)
{
    QFile bad(path("broken.mp3"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    // A file of 20000 copies of a single byte under an .mp3 name.
    bad.write(QByteArray(20000, '\x5a'));
    bad.close();

    auto playing = voice();
    ASSERT_TRUE(playing->load(std::make_shared<MemoryFrameSource>(Rate, 1, std::vector<float>(2 * Rate, 0.5f))));
    playing->play();
    ASSERT_TRUE(pumpUntil([&] { return playing->state() == AudioVoice::State::Playing; }));

    // The file is opened by the load, which refuses it there with the reason.
    auto broken = voice();
    ASSERT_FALSE(broken->load(path("broken.mp3")));
    EXPECT_TRUE(broken->errorText().contains("broken.mp3")) << broken->errorText().toStdString();
    EXPECT_EQ(broken->state(), AudioVoice::State::Empty);
    broken->play();
    EXPECT_FALSE(broken->isPlaying());

    EXPECT_EQ(playing->state(), AudioVoice::State::Playing);
    const qint64 now = engine.clock(QStringLiteral("null"));
    // The voice started earlier still hands over its 0.5 on every frame.
    EXPECT_EQ(heard(now, 100), std::vector<float>(100, 0.5f));

    // Bad requests are refused and change nothing.
    auto empty = voice();
    EXPECT_FALSE(empty->load(QString()));
    EXPECT_FALSE(empty->load(AudioFrameSourcePtr()));
    empty->play();
    EXPECT_EQ(empty->state(), AudioVoice::State::Empty);
}

TEST_F(AudioEngineTest, LoadingOpensTheFileSoItsFormatIsKnownAndABadOneIsRefusedThere)
{
    QString error;
    // 4410 frames at 44100 Hz, a tenth of a second, at a rate other than the device's, so
    // sampleRate() must report the file's own rate.
    ASSERT_TRUE(encoded::write(path("good.wav"), encoded::formats().front(), 44100, 1, std::vector<int16_t>(4410, 100), error));
    QFile text(path("notes.wav"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not audio at all\n");
    text.close();

    auto v = voice();
    ASSERT_TRUE(v->load(path("good.wav"), {100, 200, -1, -1, 0}));
    EXPECT_EQ(v->state(), AudioVoice::State::Loaded);
    EXPECT_EQ(v->sampleRate(), 44100);
    EXPECT_EQ(v->channels(), 1);
    EXPECT_EQ(v->frames(), 4410);
    EXPECT_EQ(v->position(), 100);

    struct Case {
        QString file;
        const char* named;
    };
    // Each failed load must name the file, or say "no audio file" for an empty path, and must
    // leave the voice loaded as before.
    for (const Case& c : {Case{path("missing.wav"), "missing.wav"}, Case{path("notes.wav"), "notes.wav"}, Case{QString(), "no audio file"}}) {
        SCOPED_TRACE(c.named);
        EXPECT_FALSE(v->load(c.file));
        EXPECT_TRUE(v->errorText().contains(QString::fromLatin1(c.named))) << v->errorText().toStdString();
        // What was loaded stays.
        EXPECT_EQ(v->state(), AudioVoice::State::Loaded);
        EXPECT_EQ(v->frames(), 4410);
        EXPECT_EQ(v->range().start, 100);
    }
}

TEST_F(AudioEngineTest, MarksAreReportedWithTheEngineFrameTheTapShowsThemOn)
{
    // Marks before, inside (twice: the loop plays twice) and after a loop, and on the last
    // frame; one past the range is never handed over.
    auto v = voice();
    // Marks at 10 and 1500 fall before and inside the loop from 1000 to 2000, which plays twice.
    // The mark 1500 is given twice yet is reported once per pass, 6000 lies past the range, and
    // 4799 is the last frame.
    ASSERT_TRUE(v->load(numbered(4800, 1e-4f), {0, 4800, 1000, 2000, 2}));
    v->setMarks({4799, 10, 1500, 6000, 4000, 1500});
    std::vector<std::pair<qint64, qint64>> reached;
    QObject::connect(v.get(), &AudioVoice::markReached, [&](qint64 frame, qint64 at) { reached.emplace_back(frame, at); });
    cue(*v);
    const qint64 at = soon();
    v->playAt(at);
    ASSERT_TRUE(pumpUntil([&] { return v->state() == AudioVoice::State::Finished; }));

    std::vector<qint64> frames;
    for (const auto& [frame, engineFrame] : reached)
        frames.push_back(frame);
    EXPECT_EQ(frames, (std::vector<qint64>{10, 1500, 1500, 4000, 4799}));
    for (const auto& [frame, engineFrame] : reached) {
        SCOPED_TRACE(frame);
        EXPECT_GE(engineFrame, at);
        EXPECT_FLOAT_EQ(heard(engineFrame, 1).front(), float(frame + 1) * 1e-4f);
    }
    ASSERT_EQ(reached.size(), 5u);
    // The second pass of the loop adds 1000 frames, so the mark at 1500 comes 1000 engine frames
    // after its first report.
    EXPECT_EQ(reached[0].second, at + 10);
    EXPECT_EQ(reached[2].second - reached[1].second, 1000) << "one loop apart";
}

TEST_F(AudioEngineTest, PlayedFramesCountWhatWasHandedOverAndNotThePause)
{
    auto v = voice();
    ASSERT_TRUE(v->load(numbered(Rate / 2, 1e-6f)));
    EXPECT_EQ(v->playedFrames(), 0);
    v->play();
    ASSERT_TRUE(pumpUntil([&] { return v->position() > Rate / 10; }));
    v->setPaused(true);
    const qint64 pausedAt = engine.clock(QStringLiteral("null"));
    // Holds the pause for half a second of engine time, long enough that counting it would double
    // the play's Rate / 2 frames.
    ASSERT_TRUE(pumpUntil([&] { return engine.clock(QStringLiteral("null")) > pausedAt + Rate / 2; }));
    v->setPaused(false);
    ASSERT_TRUE(pumpUntil([&] { return v->state() == AudioVoice::State::Finished; }));
    EXPECT_EQ(v->playedFrames(), Rate / 2) << "after the end, the play's frames";

    v->play();
    ASSERT_TRUE(pumpUntil([&] { return v->position() > Rate / 10; }));
    v->stop();
    EXPECT_GT(v->playedFrames(), Rate / 10);
    EXPECT_LT(v->playedFrames(), Rate / 2) << "after a stop, what the stopped play handed over";
}

}  // namespace
