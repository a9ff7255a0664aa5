#include "components/audio/AudioEngine.h"
#include "components/audio/AudioVoice.h"
#include "components/audio/MemoryFrameSource.h"
#include "support/TestEnvironment.h"

#include <QUuid>

namespace {

constexpr int Rate = AudioEngine::DeviceRate;
const QString Null = QStringLiteral("null");

AudioFrameSourcePtr steady(double seconds, float level)
{
    return std::make_shared<MemoryFrameSource>(Rate, 1, std::vector<float>(size_t(seconds * Rate), level));
}

// The engine's devices over a sound output that goes away and comes back, acted out by the
// null device, and over a card that is not there at all.
class AudioOutputLossTest : public HavrelTest {
protected:
    void TearDown() override
    {
        // The null device serves every other test: it is brought back whatever happened here.
        engine.returnNullStream();
        EXPECT_TRUE(waitFor([this] { return engine.isHeard(Null); }, 10000));
        HavrelTest::TearDown();
    }

    AudioEngine& engine = AudioEngine::instance();
};

TEST_F(AudioOutputLossTest, ALostStreamStopsItsVoicesWithWhatWasHeardKeepsTimeAndComesBack)
{
    for (const auto how : {AudioEngine::StreamLoss::Ends, AudioEngine::StreamLoss::Stalls}) {
        SCOPED_TRACE(how == AudioEngine::StreamLoss::Ends ? "the stream ends" : "the stream stalls");
        ASSERT_TRUE(waitFor([this] { return engine.isHeard(Null); }, 10000));
        EXPECT_TRUE(engine.outputProblem(Null).isEmpty());
        auto playing = engine.createVoice(Null);
        ASSERT_TRUE(playing->load(steady(10.0, 0.5f)));
        QStringList errors;
        QObject::connect(playing.get(), &AudioVoice::error, [&errors](const QString& text) { errors << text; });
        playing->play();
        ASSERT_TRUE(waitFor([&] { return playing->heardFrames() > Rate / 10; }));
        const qint64 startedAt = playing->startedAt();

        engine.loseNullStream(how);
        ASSERT_TRUE(waitFor([&] { return !errors.isEmpty(); }, 5000)) << "the loss is noticed";
        EXPECT_EQ(errors.size(), 1);
        EXPECT_TRUE(errors.first().contains("sound output null was lost")) << errors.first().toStdString();
        EXPECT_FALSE(playing->isPlaying());
        EXPECT_EQ(playing->state(), AudioVoice::State::Loaded) << "it can play again";
        EXPECT_FALSE(engine.isHeard(Null));
        EXPECT_EQ(engine.outputProblem(Null), errors.first());
        // What it handed over before the stream went was heard, and nothing after: the tap
        // stops where the stream stopped.
        EXPECT_GT(playing->heardFrames(), Rate / 10);
        EXPECT_EQ(playing->heardFrames(), engine.tapEnd() - startedAt);

        // The device keeps its time meanwhile: a voice plays to its end, heard by no one.
        auto unheard = engine.createVoice(Null);
        ASSERT_TRUE(unheard->load(steady(0.2, 0.25f)));
        unheard->play();
        ASSERT_TRUE(waitFor([&] { return unheard->state() == AudioVoice::State::Finished; }, 5000));
        EXPECT_EQ(unheard->playedFrames(), qint64(0.2 * Rate));
        EXPECT_EQ(unheard->heardFrames(), 0);

        // It is tried again until it opens, and what plays then is heard.
        engine.returnNullStream();
        ASSERT_TRUE(waitFor([this] { return engine.isHeard(Null); }, 5000));
        EXPECT_TRUE(engine.outputProblem(Null).isEmpty());
        auto after = engine.createVoice(Null);
        ASSERT_TRUE(after->load(steady(0.1, 0.75f)));
        qint64 afterStarted = -1;
        QObject::connect(after.get(), &AudioVoice::started, [&afterStarted](qint64 frame) { afterStarted = frame; });
        after->play();
        ASSERT_TRUE(waitFor([&] { return after->state() == AudioVoice::State::Finished; }, 5000));
        EXPECT_EQ(after->heardFrames(), qint64(0.1 * Rate));
        ASSERT_GE(afterStarted, 0);
        ASSERT_TRUE(waitFor([&] { return engine.tapEnd() > afterStarted + 1; }));
        const std::vector<float> tap = engine.tapped(afterStarted, 1);
        ASSERT_EQ(tap.size(), size_t(AudioEngine::DeviceChannels));
        EXPECT_FLOAT_EQ(tap.front(), 0.75f);
    }
}

TEST_F(AudioOutputLossTest, AMissingCardIsNeverQuietlyTheNullDeviceAndIsSaidOnce)
{
    const QByteArray forced = qgetenv("HAVREL_AUDIO_OUTPUT");
    qunsetenv("HAVREL_AUDIO_OUTPUT");
    enableLog();
    const QString card = "Havrel test card " + QUuid::createUuid().toString(QUuid::WithoutBraces);
    auto voice = engine.createVoice(card);
    if (!forced.isEmpty())
        qputenv("HAVREL_AUDIO_OUTPUT", forced);
    EXPECT_NE(voice->deviceName(), Null);
    EXPECT_FALSE(engine.isHeard(card));
    EXPECT_FALSE(voice->isHeard());
    EXPECT_TRUE(engine.outputProblem(card).contains(card)) << engine.outputProblem(card).toStdString();

    // It keeps time as a card would, so a player still runs its course; none of it is heard.
    ASSERT_TRUE(voice->load(steady(0.3, 0.5f)));
    voice->play();
    ASSERT_TRUE(waitFor([&] { return voice->state() == AudioVoice::State::Finished; }, 5000));
    EXPECT_EQ(voice->playedFrames(), qint64(0.3 * Rate));
    EXPECT_EQ(voice->heardFrames(), 0);

    // Tried again every second, said once.
    waitFor([] { return false; }, 2500);
    EXPECT_FALSE(engine.isHeard(card));
    EXPECT_EQ(logTexts().filter("No sound output").size(), 1) << logTexts().join('\n').toStdString();
    EXPECT_TRUE(engine.isHeard(Null)) << "the null device is heard where it is chosen";
}

}  // namespace
