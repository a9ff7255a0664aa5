/*
 * Runs cart players on the null output device over a real station database and play queue. The
 * tests load carts of generated tone or stepped sample levels and check frame-exact timing, cue
 * firing, list and loop behaviour, pause and stop, and the play records that reach the database.
 * SetUp opens the database, starts the queue for its station, defines a line table and builds
 * three null-device players, recording every playerEvent as a (player, code) pair in arrival
 * order. Tests wait on those events, or on the engine clock and player position, through waitFor,
 * and read back what the device was handed through the engine's tap. TearDown releases everything
 * in the reverse of the order SetUp built it.
 */
#include "components/DayNumber.h"
#include "components/PlayoutInterface.h"
#include "components/PlayQueue.h"
#include "support/CartHeldElsewhere.h"
#include "components/PlayoutLogging.h"
#include "components/audio/AudioEngine.h"
#include "components/hardware/Hardware3_FN.h"
#include "players/CartPlayers.h"
#include "players/EngineDebug.h"
#include "players/EngineDebugFile.h"
#include "support/TestEnvironment.h"

#include "../components/CartStoreTestFiles.h"
#include "../components/audio/EncodedAudio.h"

#include <QDir>
#include <QEventLoop>
#include <QTimer>

namespace {

// Test audio at the device rate makes file frames equal engine frames, so positions and startedOn
// compare without conversion; kRate / 4 is a quarter second.
constexpr int kRate = AudioEngine::DeviceRate;  // so audio frames are engine frames

// Players on the null device over a real Station Database, with a line table whose card 1
// is present and whose line 5 follows player 1's playing state.
class CartPlayerTest : public HavrelTest {
protected:
    void SetUp() override
    {
        HavrelTest::SetUp();
        QDir().mkpath(path("data"));
        playout = std::make_shared<PlayoutInterface>();
        // The test requires openStationFile to return 0; the data folder must exist before it is
        // called.
        ASSERT_EQ(playout->openStationFile(path("data/Havrel3.mdb"), true), 0);
        logging = std::make_unique<PlayoutLogging>(playout);
        queue = std::make_unique<PlayQueue>(path("PlaysWaiting.db"));
        ASSERT_TRUE(queue->open()) << queue->lastError().toStdString();
        // The queue is started for the station of the open database, so plays queued later are
        // stored there.
        queue->start(PlayQueue::stationOf(*playout));
        lines.setCard(1, 10, nullptr);
        lines.defineLine(5, Hardware3_FN::LineDefinition{"On air", 0, Hardware3_FN::LineTrigger{4, {1, 2, 0, 0}}});
        configuration.setNumberPlayers(3);
        // Every player uses the null device, so nothing sounds and the tap can be read.
        for (int n = 1; n <= 3; ++n)
            configuration.player(n).device = "null";
        PlayerServices services;
        services.logging = queue.get();
        services.lines = &lines;
        services.computerNumber = 4;
        // The computer number 4 and this user callback are expected back in each play record.
        services.user = [] { return QStringLiteral("jane"); };
        players = std::make_unique<CartPlayers>(configuration, services);
        // Using context as the receiver ends the connection when the fixture's QObject is
        // destroyed.
        QObject::connect(players.get(), &CartPlayers::playerEvent, &context,
                         [this](int player, int code) { events << std::pair{player, code}; });
    }

    void TearDown() override
    {
        // Players go first because they log into the queue, and the queue goes before the logging
        // and database it stores into.
        players.reset();
        queue.reset();
        logging.reset();
        playout.reset();
        HavrelTest::TearDown();
    }

    // A cart of 'seconds' of tone, its extro where given.
    CartRecord cart(int number, double seconds, float extro = 0.0f)
    {
        const QString file = path(QString::number(number) + ".wav");
        // The tone is a 440 Hz mono sine at the device rate, with its length given in
        // milliseconds: cart(1, 1.0) writes 1000 ms. Length and End both equal that length in
        // seconds.
        writeFile(file, cartfiles::sineWav(int(seconds * 1000), kRate, 1, 440.0));
        CartRecord record;
        record.CartNumber = number;
        record.Description = "Tone " + QString::number(number);
        record.FileName = file;
        record.Length = float(seconds);
        record.End = float(seconds);
        record.Extro = extro;
        return record;
    }

    // A cart of tone that loops for ever between two markers and jumps to its loop's end when
    // stopped inside the loop.
    CartRecord loopingCart(int number, double seconds, float loopStart, float loopEnd)
    {
        CartRecord record = cart(number, seconds);
        // The loop markers are in seconds; for example, 0.2 and 0.5 loop from a fifth to a half
        // second in.
        record.LoopStart = loopStart;
        record.LoopEnd = loopEnd;
        record.MaxLoop = 0;
        record.LoopJump = 1;
        return record;
    }

    // The codes player 'player' reported, in order.
    QList<int> codesOf(int player) const
    {
        QList<int> codes;
        for (const auto& [p, code] : events)
            if (p == player)
                codes << code;
        return codes;
    }

    // A cart of mono 16-bit samples at the device's rate: 'levels' holds (frames, value) steps,
    // so each stretch tells in the tap where it came from.
    CartRecord steppedCart(int number, const std::vector<std::pair<int, int16_t>>& levels)
    {
        std::vector<int16_t> samples;
        // Each step appends its frames of one value, so {{kRate/4, 1000}, {kRate/4, 3000}} gives
        // half a second: 1000 for the first quarter and 3000 for the second.
        for (const auto& [frames, value] : levels)
            samples.insert(samples.end(), size_t(frames), value);
        const QString file = path(QString::number(number) + ".wav");
        QString error;
        // The file uses the first of encoded::formats(). A failed write fails the test, but the
        // record is still returned.
        EXPECT_TRUE(encoded::write(file, encoded::formats().front(), kRate, 1, samples, error)) << error.toStdString();
        CartRecord record;
        record.CartNumber = number;
        record.Description = "Steps " + QString::number(number);
        record.FileName = file;
        // Length is the sample count over the rate, so a half second of steps gives exactly 0.5.
        record.Length = float(samples.size()) / kRate;
        record.End = record.Length;
        return record;
    }

    // The first channel of what the null device was handed over [from, from + frames).
    std::vector<float> heard(qint64 from, qint64 frames)
    {
        AudioEngine& engine = AudioEngine::instance();
        // The tap is read only once it reaches from + frames. The first channel is then taken as
        // every DeviceChannels-th sample starting at index 0.
        waitFor([&] { return engine.tapEnd() >= from + frames; });
        const std::vector<float> both = engine.tapped(from, frames);
        std::vector<float> first;
        for (size_t i = 0; i < both.size(); i += AudioEngine::DeviceChannels)
            first.push_back(both[i]);
        return first;
    }

    // Runs the event loop until the player has reported the event.
    bool waitForEvent(int player, int code)
    {
        return waitFor([&] { return events.contains(std::pair{player, code}); });
    }

    // Shared because PlayoutLogging is built over it and the queue takes its station from it.
    std::shared_ptr<PlayoutInterface> playout;
    std::unique_ptr<PlayoutLogging> logging;
    std::unique_ptr<PlayQueue> queue;
    Hardware3_FN::LineTable lines;
    AudioPlayers configuration;
    std::unique_ptr<CartPlayers> players;
    QObject context;
    // Every playerEvent from any player, in arrival order, as (player, code) pairs.
    QList<std::pair<int, int>> events;
};

TEST_F(CartPlayerTest, TwoPlayersStartedTogetherStartOnOneFrame)
{
    ASSERT_TRUE(players->player(1)->load({cart(1, 1.0)}));
    ASSERT_TRUE(players->player(2)->load({cart(2, 1.0)}));
    // Both players are started by one call. Each reports Started, and the test expects both to
    // report the same start frame, no earlier than 0.
    players->playTogether({1, 2});
    ASSERT_TRUE(waitForEvent(1, PlayerEvent::Started));
    ASSERT_TRUE(waitForEvent(2, PlayerEvent::Started));
    EXPECT_GE(players->player(1)->startedOn(), 0);
    EXPECT_EQ(players->player(1)->startedOn(), players->player(2)->startedOn());
}

TEST_F(CartPlayerTest, TwoPlayersStartedTogetherAreHeardFromOneFrame)
{
    // Carts that sound from their first frame with levels of their own: the tap's first
    // sound is their sum only when both began on that frame.
    const float one = 1000 / 32768.0f, other = 3000 / 32768.0f;
    ASSERT_TRUE(players->player(1)->load({steppedCart(1, {{kRate / 2, 1000}})}));
    ASSERT_TRUE(players->player(2)->load({steppedCart(2, {{kRate / 2, 3000}})}));
    ASSERT_TRUE(waitFor([&] { return players->player(1)->isCued() && players->player(2)->isCued(); }));
    // The null device's clock is read before the start, so the tap from there shows silence up to
    // the start frame.
    const qint64 before = AudioEngine::instance().clock("null");
    players->playTogether({1, 2});
    ASSERT_TRUE(waitForEvent(1, PlayerEvent::Started));
    ASSERT_TRUE(waitForEvent(2, PlayerEvent::Started));
    const qint64 start = players->player(1)->startedOn();
    ASSERT_GE(start, before);

    // Two frames past the start are taken. For example, if start - before is 100, the tap has 102
    // samples, and the first nonzero one is expected at index 100.
    const std::vector<float> tap = heard(before, start - before + 2);
    ASSERT_EQ(tap.size(), size_t(start - before + 2));
    const auto firstSound = std::find_if(tap.begin(), tap.end(), [](float sample) { return sample != 0.0f; });
    ASSERT_NE(firstSound, tap.end());
    EXPECT_EQ(before + (firstSound - tap.begin()), start) << "the first sound is on the start frame";
    EXPECT_FLOAT_EQ(*firstSound, one + other) << "both carts from that frame";
    // The last frame still holds the sum, so neither cart has dropped out after the first frame.
    EXPECT_FLOAT_EQ(tap.back(), one + other);
}

TEST_F(CartPlayerTest, ACueFiresForTheFrameOnWhichItsMarkerWasHandedToTheDevice)
{
    // The intro ends a quarter second in, where the level steps up; its cue sets line 7.
    CartRecord stepped = steppedCart(3, {{kRate / 4, 1000}, {kRate / 4, 3000}});
    stepped.IntroEnd = 0.25f;
    stepped.IntroEndCue = CartRecord::packCue(7, CartRecord::CueSet);
    std::vector<std::pair<qint64, qint64>> fired;
    QObject::connect(players->player(1), &CartPlayer::cueFired, &context,
                     [&](int, qint64 frame, qint64 engineFrame) { fired.emplace_back(frame, engineFrame); });
    ASSERT_TRUE(players->player(1)->load({stepped}));
    players->player(1)->play();
    ASSERT_TRUE(waitForEvent(1, PlayerEvent::CueReached));
    EXPECT_TRUE(lines.state(7).on);
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_EQ(fired[0].first, kRate / 4);
    const qint64 at = fired[0].second;
    // The engine frame is expected to be startedOn plus the marker's cart frame. The tap holds
    // 1000 on the frame before it and 3000 on it.
    EXPECT_EQ(at, players->player(1)->startedOn() + kRate / 4);
    EXPECT_EQ(heard(at - 1, 2), (std::vector<float>{1000 / 32768.0f, 3000 / 32768.0f}))
        << "the tap shows the marker's frame on the reported engine frame";
    ASSERT_TRUE(waitForEvent(1, PlayerEvent::Ended));
    // Still one after the cart ends, so the cue did not fire again.
    EXPECT_EQ(fired.size(), 1u);
}

TEST_F(CartPlayerTest, ThePlayedDurationLeavesOutThePause)
{
    CartPlayer& player = *players->player(1);
    ASSERT_TRUE(player.load({cart(11, 1.0)}));
    player.play();
    ASSERT_TRUE(waitFor([&] { return player.position() > kRate / 5; }));
    // Paused after a fifth of a second, it stays paused for more than half a second of engine time
    // before playing on.
    player.pause();
    const qint64 pausedAt = player.engineClock();
    ASSERT_TRUE(waitFor([&] { return player.engineClock() > pausedAt + kRate / 2; }));
    player.play();
    ASSERT_TRUE(waitForEvent(1, PlayerEvent::Ended));

    // Then a play stopped half way, paused first as well.
    player.play();
    ASSERT_TRUE(waitFor([&] { return player.position() > kRate / 4; }));
    player.pause();
    const qint64 secondPause = player.engineClock();
    ASSERT_TRUE(waitFor([&] { return player.engineClock() > secondPause + kRate / 2; }));
    player.play();
    ASSERT_TRUE(waitFor([&] { return player.position() > kRate / 2; }));
    // Taken just before the stop, this is the most the stopped play can have sounded.
    const qint64 stoppedAt = player.position();
    player.stop();

    ASSERT_TRUE(queue->waitUntilStored(10000)) << "the plays reach the Station Database";
    const QList<PlayRecord> plays = logging->playsOfDay(DayNumber::fromDate(QDate::currentDate()));
    ASSERT_EQ(plays.size(), 2);
    std::vector<double> durations{plays[0].PlayedDuration, plays[1].PlayedDuration};
    // Sorting removes any dependence on the order playsOfDay returns them in; the full play is the
    // longer one.
    std::sort(durations.begin(), durations.end());
    EXPECT_NEAR(durations[1], 1.0, 1e-3) << "the cart's second, not the time it stood paused";
    // The stopped play should be near its stop position, within 0.1 s, and under 0.75 s. If the
    // pause of over half a second were counted, the duration would pass 1.0.
    EXPECT_NEAR(durations[0], double(stoppedAt) / kRate, 0.1) << "the stopped play, its pause left out";
    EXPECT_LT(durations[0], 0.75);
}

// Another workstation holding the Station Database never holds up a player: the play it
// logs waits in the workstation's queue and is stored once the database is free.
TEST_F(CartPlayerTest, APlayLoggedWhileTheStationDatabaseIsHeldWaitsInTheQueue)
{
    CartPlayer& player = *players->player(1);
    ASSERT_TRUE(player.load({cart(13, 0.5)}));
    {
        // The database file is held for the whole of this block; while it is held, the ended play
        // waits in the queue and nothing is stored for today.
        CartHeldElsewhere held(path("data/Havrel3.mdb"), false, 13);
        ASSERT_TRUE(held.held()) << held.error().toStdString();
        player.play();
        ASSERT_TRUE(waitForEvent(1, PlayerEvent::Ended));
        EXPECT_EQ(queue->waiting(), 1) << "the play is kept on this workstation";
        EXPECT_TRUE(logging->playsOfDay(DayNumber::fromDate(QDate::currentDate())).isEmpty());
    }
    // Once the block releases the hold, the queue is allowed 30 s to store the play.
    ASSERT_TRUE(queue->waitUntilStored(30000));
    const QList<PlayRecord> plays = logging->playsOfDay(DayNumber::fromDate(QDate::currentDate()));
    ASSERT_EQ(plays.size(), 1);
    EXPECT_EQ(plays[0].CartNumber, 13);
    EXPECT_FALSE(plays[0].PlayId.isEmpty());
}

TEST_F(CartPlayerTest, ACartWhoseAudioCannotBeOpenedIsPassedOverAtLoad)
{
    CartRecord broken = cart(12, 1.0);
    broken.FileName = path("broken.wav");
    // 5000 bytes of 'x' make a file that exists but holds no audio the player can open.
    writeFile(broken.FileName, QByteArray(5000, 'x'));
    prompts.answer(PromptAnswer::Ok);
    // Load still succeeds and reports Error during the load. Cart 13 becomes current in the Loaded
    // state; one Ok is queued for the prompt.
    ASSERT_TRUE(players->player(1)->load({broken, cart(13, 1.0)}));
    EXPECT_TRUE(events.contains(std::pair{1, int(PlayerEvent::Error)})) << "reported at the load";
    ASSERT_NE(players->player(1)->currentCart(), nullptr);
    EXPECT_EQ(players->player(1)->currentCart()->CartNumber, 13);
    EXPECT_EQ(players->player(1)->state(), PlayerEvent::Loaded);

    prompts.answer(PromptAnswer::Ok);
    // Loaded on its own, the broken cart makes load return false, and player 2 stays Empty.
    EXPECT_FALSE(players->player(2)->load({broken}));
    EXPECT_FALSE(players->player(2)->holdsCart());
    EXPECT_EQ(players->player(2)->state(), PlayerEvent::Empty);
}

TEST_F(CartPlayerTest, AListPlayersNextCartStartsOnTheExtroFrameOfTheOneBefore)
{
    CartPlayer& player = *players->player(1);
    // Cart 1's extro at 0.5 s is expected to start cart 2 exactly kRate / 2 frames after cart 1's
    // start. With two carts, the player is a list player.
    ASSERT_TRUE(player.load({cart(1, 1.0, 0.5f), cart(2, 1.0)}));
    EXPECT_TRUE(player.isListPlayer());
    player.play();
    ASSERT_TRUE(waitForEvent(1, PlayerEvent::Started));
    const qint64 first = player.startedOn();
    ASSERT_TRUE(waitForEvent(1, PlayerEvent::NextItem));
    EXPECT_EQ(player.currentCart()->CartNumber, 2);
    EXPECT_EQ(player.startedOn(), first + kRate / 2);  // the extro, 0.5 s in
    // Once the second cart has taken over, the first list item is marked as played.
    EXPECT_TRUE(player.list().items()[0].played);
}

TEST_F(CartPlayerTest, EachEndedPlayIsLoggedAndTheStateLineFollowsThePlayer)
{
    CartPlayer& player = *players->player(1);
    ASSERT_TRUE(player.load({cart(7, 0.5)}));
    EXPECT_FALSE(lines.state(5).on);
    player.play();
    EXPECT_TRUE(lines.state(5).on);  // playing
    ASSERT_TRUE(waitForEvent(1, PlayerEvent::Ended));
    EXPECT_FALSE(lines.state(5).on);
    EXPECT_EQ(player.state(), PlayerEvent::Loaded);

    // The record is expected to carry the player's name, the null device as hardware, and the
    // computer number and user from the services, with a duration near the cart's half second.
    ASSERT_TRUE(queue->waitUntilStored(10000)) << "the plays reach the Station Database";
    const QList<PlayRecord> plays = logging->playsOfDay(DayNumber::fromDate(QDate::currentDate()));
    ASSERT_EQ(plays.size(), 1);
    EXPECT_EQ(plays[0].CartNumber, 7);
    EXPECT_EQ(plays[0].Player, "Player 1");
    EXPECT_EQ(plays[0].Hardware, "null");
    EXPECT_EQ(plays[0].ComputerNumber, 4);
    EXPECT_EQ(plays[0].User, "jane");
    EXPECT_NEAR(plays[0].PlayedDuration, 0.5, 0.2);

    // The events in order: loaded, playing, started, ended, back to loaded.
    QList<int> codes;
    // The same filter as codesOf(1).
    for (const auto& [p, code] : events)
        if (p == 1)
            codes << code;
    EXPECT_EQ(codes, (QList<int>{PlayerEvent::Loaded, PlayerEvent::Playing, PlayerEvent::Started, PlayerEvent::Ended,
                                 PlayerEvent::Loaded}));
}

TEST_F(CartPlayerTest, ACartWithoutAudioIsLeftOutWithAMessageAndTheRestLoad)
{
    // Cart 8 points at a missing file and cart 9 has a negative Length. One message lists a line
    // for each, and cart 10 loads alone.
    CartRecord silent = cart(8, 1.0);
    silent.FileName = path("missing.wav");
    CartRecord noAudio = cart(9, 1.0);
    noAudio.Length = -1.0f;
    prompts.answer(PromptAnswer::Ok);
    ASSERT_TRUE(players->player(1)->load({silent, cart(10, 1.0), noAudio}));
    ASSERT_EQ(prompts.records().size(), 1);
    EXPECT_EQ(prompts.records()[0].text, "Cart 8 (Tone 8) has no audio to play, so it was left out\n"
                                         "Cart 9 (Tone 9) has no audio to play, so it was left out");
    EXPECT_EQ(players->player(1)->list().count(), 1);
    EXPECT_EQ(players->player(1)->currentCart()->CartNumber, 10);

    prompts.answer(PromptAnswer::Ok);
    // A load with only a cart lacking audio fails. That leaves one player holding a cart, and
    // freePlayer is expected to return player 2.
    EXPECT_FALSE(players->player(2)->load({silent}));
    EXPECT_FALSE(players->player(2)->holdsCart());
    EXPECT_EQ(players->holdingCarts(), 1);
    EXPECT_EQ(players->freePlayer(), players->player(2));
}

// A LoopJump stop ends the loop, not the list: the cart plays on from its loop's end and the
// next cart follows it as it would have without the loop.
TEST_F(CartPlayerTest, AListPlayerGoesOnToItsNextCartAfterALoopJump)
{
    CartPlayer& player = *players->player(1);
    // The cart loops from 0.2 s to 0.5 s and has an extro at 0.8 s. The stop comes while the
    // position is inside the loop, between kRate / 5 and kRate / 2.
    CartRecord looping = loopingCart(21, 1.0, 0.2f, 0.5f);
    looping.Extro = 0.8f;
    ASSERT_TRUE(player.load({looping, cart(22, 0.5)}));
    player.play();
    ASSERT_TRUE(waitForEvent(1, PlayerEvent::LoopRepeated));
    ASSERT_GE(player.position(), kRate / 5);
    ASSERT_LT(player.position(), kRate / 2);
    // A stop inside a LoopJump loop leaves the state at Playing rather than Stopped.
    player.stop();
    EXPECT_EQ(player.state(), PlayerEvent::Playing) << "the cart plays on from its loop's end";

    ASSERT_TRUE(waitForEvent(1, PlayerEvent::NextItem)) << "the next cart follows the jumped one";
    ASSERT_NE(player.currentCart(), nullptr);
    EXPECT_EQ(player.currentCart()->CartNumber, 22);
    EXPECT_TRUE(player.list().items()[1].played);
    ASSERT_TRUE(waitForEvent(1, PlayerEvent::Ended));
    const QList<int> codes = codesOf(1);
    // Two Starts, one for each cart; no Stopped; and NextItem before the single Ended.
    EXPECT_EQ(codes.count(PlayerEvent::Started), 2) << "one start a cart, the jump none of its own";
    EXPECT_FALSE(codes.contains(PlayerEvent::Stopped));
    EXPECT_LT(codes.indexOf(PlayerEvent::NextItem), codes.indexOf(PlayerEvent::Ended))
        << "the list ends once, after its last cart";
}

// The hook inside a LoopJump loop: Stop ends the preview at once, and nothing of the cart goes
// on playing (unlogged) after it.
TEST_F(CartPlayerTest, StopWhileOnlyTheHookPlaysStopsEvenInsideALoop)
{
    CartPlayer& player = *players->player(1);
    // The loop runs from 0.2 s to 0.8 s, with the hook from 0.3 s to 0.7 s inside it, and the stop
    // comes after 0.35 s.
    CartRecord looping = loopingCart(23, 2.0, 0.2f, 0.8f);
    looping.HookStart = 0.3f;
    looping.HookEnd = 0.7f;
    ASSERT_TRUE(player.load({looping}));
    ASSERT_TRUE(waitFor([&] { return player.isCued(); }));
    player.hook();
    ASSERT_TRUE(waitFor([&] { return player.position() > kRate * 35 / 100; }));
    player.stop();
    EXPECT_EQ(player.state(), PlayerEvent::Loaded);
    EXPECT_TRUE(events.contains(std::pair{1, int(PlayerEvent::Stopped)}));

    AudioEngine& engine = AudioEngine::instance();
    // Checking starts two device periods after the engine clock, so frames handed over before the
    // stop are not counted; a full second from there must be silent.
    const qint64 quietFrom = player.engineClock() + 2 * engine.period("null");
    const std::vector<float> after = heard(quietFrom, kRate);
    ASSERT_EQ(after.size(), size_t(kRate));
    EXPECT_TRUE(std::all_of(after.begin(), after.end(), [](float sample) { return sample == 0.0f; }))
        << "nothing plays after the stop";
    EXPECT_EQ(player.state(), PlayerEvent::Loaded);
    // No Ended is reported, so the hook stop counts as a stop and not as the end of a play.
    EXPECT_FALSE(events.contains(std::pair{1, int(PlayerEvent::Ended)}));
}

// A player told to start on a frame still to come plays on that frame: a pause meanwhile
// cannot hold it, so the player goes on showing Playing.
TEST_F(CartPlayerTest, PausingWhileWaitingForTheStartFrameShowsWhatTheAudioDoes)
{
    CartPlayer& player = *players->player(1);
    ASSERT_TRUE(player.load({cart(24, 1.0)}));
    ASSERT_TRUE(waitFor([&] { return player.isCued(); }));
    // Half a second ahead of the engine clock. The pause comes before that frame, so it is
    // expected to change neither the state nor the start.
    const qint64 startFrame = player.engineClock() + kRate / 2;
    player.playAt(startFrame);
    player.pause();
    EXPECT_EQ(player.state(), PlayerEvent::Playing) << "the audio will start on its frame";
    ASSERT_TRUE(waitForEvent(1, PlayerEvent::Started));
    // The start lands exactly on the requested frame.
    EXPECT_EQ(player.startedOn(), startFrame);
    EXPECT_EQ(player.state(), PlayerEvent::Playing);
    EXPECT_FALSE(codesOf(1).contains(PlayerEvent::Paused));

    // Once the audio plays, Pause holds it.
    player.pause();
    EXPECT_EQ(player.state(), PlayerEvent::Paused);
    player.play();
    EXPECT_EQ(player.state(), PlayerEvent::Playing);
}

// A play's location is the workstation's computer; computer 0's plays carry the flag the
// reports count computer 0's plays by.
TEST_F(CartPlayerTest, APlayIsLoggedAtTheWorkstationsComputerAndComputerZeroFlagsIt)
{
    struct Case {
        int computer;
        int cart;
        int flags;
    };
    // Computer 0 expects FlagComputerZero and computer 6 no flags. Each case builds its own
    // one-player CartPlayers that logs into the shared queue.
    const Case cases[] = {{0, 25, PlayRecord::FlagComputerZero}, {6, 26, 0}};
    for (const Case& c : cases) {
        AudioPlayers one;
        one.setNumberPlayers(1);
        one.player(1).device = "null";
        PlayerServices services;
        services.logging = queue.get();
        services.computerNumber = c.computer;
        CartPlayers workstation(one, services);
        CartPlayer& player = *workstation.player(1);
        ASSERT_TRUE(player.load({cart(c.cart, 0.2)}));
        player.play();
        // Waiting for Loaded means the 0.2 s cart has ended before this case's CartPlayers goes
        // out of scope.
        ASSERT_TRUE(waitFor([&] { return player.state() == PlayerEvent::Loaded; }));
    }
    ASSERT_TRUE(queue->waitUntilStored(10000));
    const QList<PlayRecord> plays = logging->playsOfDay(DayNumber::fromDate(QDate::currentDate()));
    ASSERT_EQ(plays.size(), 2);
    for (const Case& c : cases) {
        // Records are matched by cart number, since their order is not relied on.
        const auto play = std::find_if(plays.begin(), plays.end(), [&](const PlayRecord& p) { return p.CartNumber == c.cart; });
        ASSERT_NE(play, plays.end());
        EXPECT_EQ(play->ComputerNumber, c.computer);
        EXPECT_EQ(play->Flags, c.flags) << "computer " << c.computer;
    }
}

// Each level writes what it is for into the player's debug file, and what the levels below
// it write.
TEST_F(CartPlayerTest, TheDebugLevelWritesThePlayersStatesMomentsAndPositions)
{
    struct Case {
        int level;
        bool moments;
        bool positions;
    };
    // Normal writes states only. Medium adds Started, Ended and the logged play, and Full adds
    // positions as well.
    const Case cases[] = {{EngineDebug::Normal, false, false},
                          {EngineDebug::Medium, true, false},
                          {EngineDebug::Full, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        const QString folder = path("debug" + QString::number(c.level));
        ASSERT_TRUE(QDir().mkpath(folder));
        AudioPlayers one;
        one.setNumberPlayers(1);
        one.player(1).device = "null";
        one.setDebugLevel(c.level);
        // Index 1 opens player 1's file and index 0 the recorder's. The player's path is kept so
        // the file can be read after it is ended.
        const QString file = one.startDebugFile(1, folder).path();
        one.startDebugFile(0, folder);
        {
            PlayerServices services;
            // Default services; the block destroys this CartPlayers before the debug files are
            // ended.
            CartPlayers workstation(one, services);
            CartPlayer& player = *workstation.player(1);
            ASSERT_TRUE(player.load({cart(27, 0.3)}));
            player.play();
            ASSERT_TRUE(waitFor([&] { return player.state() == PlayerEvent::Loaded; }));
            // Emitting recorderEvent directly checks that the recorder's file receives the
            // recorder's state line.
            Q_EMIT workstation.recorderEvent(RecorderEvent::Recording);
        }
        const QString recorderFile = one.debugFile(0)->path();
        one.endDebugFile(1);
        one.endDebugFile(0);
        const QString written = QString::fromUtf8(readFile(file));
        EXPECT_TRUE(written.contains("Player 1: load cart(s) 27")) << written.toStdString();
        EXPECT_TRUE(written.contains("Player 1: Playing (cart 27 at frame "));
        EXPECT_TRUE(written.contains("Player 1: Loaded (cart 27 at frame "));
        EXPECT_EQ(written.contains("Player 1: Started (cart 27"), c.moments);
        EXPECT_EQ(written.contains("Player 1: Ended (cart 27"), c.moments);
        EXPECT_EQ(written.contains("Player 1: play of cart 27 logged: "), c.moments);
        EXPECT_EQ(written.contains("Player 1: position (cart 27 at frame "), c.positions);
        // Ending the file writes the end line last.
        EXPECT_TRUE(written.endsWith("Player 1: engine debug ended\n"));
        EXPECT_TRUE(QString::fromUtf8(readFile(recorderFile)).contains("Recorder: Recording\n"));
    }
}

}  // namespace
