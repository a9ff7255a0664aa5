#include "components/audio/AudioOutput.h"
#include "components/audio/MemoryFrameSource.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>

#include <functional>

namespace {

// Mono audio whose sample f is f / 1e6, so every rendered frame tells where it came from.
AudioFrameSourcePtr numbered(qint64 frames, int rate)
{
    std::vector<float> s(static_cast<size_t>(frames));
    for (qint64 f = 0; f < frames; ++f)
        s[size_t(f)] = float(f) / 1e6f;
    return std::make_shared<MemoryFrameSource>(rate, 1, std::move(s));
}

// Runs the event loop until 'done' or the timeout; answers whether it got done.
bool pumpUntil(const std::function<bool()>& done, int timeoutMs)
{
    QDeadlineTimer until(timeoutMs);
    while (!done() && !until.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

class AudioOutputTest : public HavrelTest {};

TEST_F(AudioOutputTest, CursorPlaysTheRangeAndRepeatsTheLoop)
{
    const AudioFrameSourcePtr audio = numbered(1000, 8000);
    struct Case {
        const char* name;
        PlayRange range;
        std::vector<qint64> order;  // runs [from, to) in play order
        int repeats;
    };
    const Case cases[] = {
        {"whole", {0, -1, -1, -1, 0}, {0, 1000}, 0},
        {"part", {100, 300, -1, -1, 0}, {100, 300}, 0},
        {"loop three times", {0, 500, 100, 200, 3}, {0, 200, 100, 200, 100, 500}, 2},
        {"loop once plays straight on", {0, 500, 100, 200, 1}, {0, 500}, 0},
        {"loop from its start to the end", {100, -1, 100, 1000, 2}, {100, 1000, 100, 1000}, 1},
        {"started after the loop", {300, 400, 100, 200, 0}, {300, 400}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<float> want;
        for (size_t i = 0; i < c.order.size(); i += 2)
            for (qint64 f = c.order[i]; f < c.order[i + 1]; ++f)
                want.push_back(float(f) / 1e6f);
        PlaybackCursor cursor(audio, c.range);
        std::vector<float> got;
        float buffer[2 * 37];
        // Odd buffer sizes, so the loop's ends fall inside buffers; stereo out doubles mono.
        while (qint64 n = cursor.render(buffer, 37, 2)) {
            for (qint64 i = 0; i < n; ++i) {
                ASSERT_EQ(buffer[2 * i], buffer[2 * i + 1]);
                got.push_back(buffer[2 * i]);
            }
        }
        EXPECT_EQ(got, want);
        EXPECT_TRUE(cursor.atEnd());
        EXPECT_EQ(cursor.loopsRepeated(), c.repeats);
    }

    PlaybackCursor forever(audio, {0, 500, 100, 200, 0});
    EXPECT_EQ(forever.render(nullptr, 100000, 1), 100000);
    EXPECT_FALSE(forever.atEnd());
    EXPECT_GE(forever.position(), 100);
    EXPECT_LT(forever.position(), 200);
}

TEST_F(AudioOutputTest, NullOutputRunsInRealTime)
{
    const int rate = 8000;
    NullAudioOutput out;
    int finished = 0;
    QList<qint64> positions;
    QObject::connect(&out, &AudioOutput::finished, [&] { ++finished; });
    QObject::connect(&out, &AudioOutput::positionChanged, [&](qint64 f) { positions.append(f); });
    QElapsedTimer clock;
    ASSERT_TRUE(out.start(numbered(rate * 2, rate), {1000, 1000 + rate * 4 / 10, -1, -1, 0}));
    clock.start();
    EXPECT_TRUE(out.isPlaying());
    EXPECT_EQ(out.sampleRate(), rate);

    // Once it moves, the position keeps pace with the clock (a busy machine may be slow to
    // start the first period, so the pace is measured from the first movement).
    ASSERT_TRUE(pumpUntil([&] { return out.position() > 1000; }, 1000));
    const qint64 firstTime = clock.elapsed();
    const qint64 firstPosition = out.position();
    pumpUntil([] { return false; }, 150);
    const double moved = double(out.position() - firstPosition);
    const double expected = (clock.elapsed() - firstTime) * rate / 1000.0;
    EXPECT_NEAR(moved, expected, rate * 0.06);
    EXPECT_LE(double(out.position()), 1000 + clock.elapsed() * rate / 1000.0 + rate * 0.01) << "never ahead of the clock";

    ASSERT_TRUE(pumpUntil([&] { return finished > 0; }, 3000));
    // Not before the 0.4 s have played; the end is told through the event loop, which a busy
    // machine may run late.
    EXPECT_GE(clock.elapsed(), 390);
    EXPECT_LE(clock.elapsed(), 1400);
    EXPECT_FALSE(out.isPlaying());
    EXPECT_EQ(out.position(), 1000 + rate * 4 / 10);
    ASSERT_FALSE(positions.isEmpty());
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));

    // Nothing to play: refused, nothing starts.
    EXPECT_FALSE(out.start(numbered(100, rate), {100, 100, -1, -1, 0}));
    EXPECT_FALSE(out.isPlaying());
    EXPECT_FALSE(out.start(nullptr, {0, -1, -1, -1, 0}));
}

TEST_F(AudioOutputTest, NullOutputLoopsPausesAndStops)
{
    const int rate = 8000;
    NullAudioOutput out;
    int finished = 0;
    QObject::connect(&out, &AudioOutput::finished, [&] { ++finished; });

    // A 0.1 s loop played three times ends after about 0.3 s.
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(out.start(numbered(rate, rate), {0, 800, 0, 800, 3}));
    ASSERT_TRUE(pumpUntil([&] { return finished > 0; }, 3000));
    EXPECT_GE(clock.elapsed(), 290);
    EXPECT_LE(clock.elapsed(), 1300);

    // For ever: still in the loop long after one pass.
    ASSERT_TRUE(out.start(numbered(rate, rate), {0, -1, 400, 800, 0}));
    pumpUntil([] { return false; }, 300);
    EXPECT_TRUE(out.isPlaying());
    EXPECT_GE(out.position(), 400);
    EXPECT_LT(out.position(), 800);

    out.setPaused(true);
    const qint64 held = out.position();
    pumpUntil([] { return false; }, 100);
    EXPECT_EQ(out.position(), held);
    EXPECT_TRUE(out.isPaused());
    out.setPaused(false);
    pumpUntil([] { return false; }, 60);
    EXPECT_NE(out.position(), held);

    out.stop();
    pumpUntil([] { return false; }, 60);
    EXPECT_FALSE(out.isPlaying());
    EXPECT_EQ(finished, 1) << "stop() is not an end";
}

TEST_F(AudioOutputTest, TheNullDeviceCanBeForced)
{
    qputenv("HAVREL_AUDIO_OUTPUT", "null");
    const auto out = createAudioOutput();
    qunsetenv("HAVREL_AUDIO_OUTPUT");
    ASSERT_TRUE(out);
    EXPECT_EQ(out->deviceName(), "null");
}

}  // namespace
