#include "components/DayNumber.h"
#include "components/PlayoutInterface.h"
#include "components/PlayoutLogging.h"
#include "components/audio/AudioEngine.h"
#include "components/hardware/Hardware3_FN.h"
#include "players/CartPlayers.h"
#include "support/TestEnvironment.h"

#include "../components/CartStoreTestFiles.h"

#include <QDir>
#include <QEventLoop>
#include <QTimer>

namespace {

constexpr int kRate = AudioEngine::DeviceRate;  // so audio frames are engine frames
constexpr int kWaitMs = 20000;                  // a guard only: a player that never reports fails

// Players on the null device over a real Station Database, with a line table whose card 1
// is present and whose line 5 follows player 1's playing state.
class CartPlayerTest : public HavrelTest {
protected:
    void SetUp() override
    {
        HavrelTest::SetUp();
        QDir().mkpath(path("data"));
        playout = std::make_shared<PlayoutInterface>();
        ASSERT_EQ(playout->openStationFile(path("data/Havrel3.mdb"), true), 0);
        logging = std::make_unique<PlayoutLogging>(playout);
        lines.setCard(1, 10, nullptr);
        lines.defineLine(5, Hardware3_FN::LineDefinition{"On air", 0, Hardware3_FN::LineTrigger{4, {1, 2, 0, 0}}});
        configuration.setNumberPlayers(3);
        for (int n = 1; n <= 3; ++n)
            configuration.player(n).device = "null";
        PlayerServices services;
        services.logging = logging.get();
        services.lines = &lines;
        services.computerNumber = 4;
        services.user = [] { return QStringLiteral("jane"); };
        players = std::make_unique<CartPlayers>(configuration, services);
        QObject::connect(players.get(), &CartPlayers::playerEvent, &context,
                         [this](int player, int code) { events << std::pair{player, code}; });
    }

    void TearDown() override
    {
        players.reset();
        logging.reset();
        playout.reset();
        HavrelTest::TearDown();
    }

    // A cart of 'seconds' of tone, its extro where given.
    CartRecord cart(int number, double seconds, float extro = 0.0f)
    {
        const QString file = path(QString::number(number) + ".wav");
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

    // Runs the event loop until the player has reported the event.
    bool waitFor(int player, int code)
    {
        QEventLoop loop;
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (events.contains(std::pair{player, code}))
                loop.quit();
        });
        guard.start(kWaitMs);
        poll.start(5);
        if (!events.contains(std::pair{player, code}))
            loop.exec();
        return events.contains(std::pair{player, code});
    }

    std::shared_ptr<PlayoutInterface> playout;
    std::unique_ptr<PlayoutLogging> logging;
    Hardware3_FN::LineTable lines;
    AudioPlayers configuration;
    std::unique_ptr<CartPlayers> players;
    QObject context;
    QList<std::pair<int, int>> events;
};

TEST_F(CartPlayerTest, TwoPlayersStartedTogetherStartOnOneFrame)
{
    ASSERT_TRUE(players->player(1)->load({cart(1, 1.0)}));
    ASSERT_TRUE(players->player(2)->load({cart(2, 1.0)}));
    players->playTogether({1, 2});
    ASSERT_TRUE(waitFor(1, PlayerEvent::Started));
    ASSERT_TRUE(waitFor(2, PlayerEvent::Started));
    EXPECT_GE(players->player(1)->startedOn(), 0);
    EXPECT_EQ(players->player(1)->startedOn(), players->player(2)->startedOn());
}

TEST_F(CartPlayerTest, AListPlayersNextCartStartsOnTheExtroFrameOfTheOneBefore)
{
    CartPlayer& player = *players->player(1);
    ASSERT_TRUE(player.load({cart(1, 1.0, 0.5f), cart(2, 1.0)}));
    EXPECT_TRUE(player.isListPlayer());
    player.play();
    ASSERT_TRUE(waitFor(1, PlayerEvent::Started));
    const qint64 first = player.startedOn();
    ASSERT_TRUE(waitFor(1, PlayerEvent::NextItem));
    EXPECT_EQ(player.currentCart()->CartNumber, 2);
    EXPECT_EQ(player.startedOn(), first + kRate / 2);  // the extro, 0.5 s in
    EXPECT_TRUE(player.list().items()[0].played);
}

TEST_F(CartPlayerTest, EachEndedPlayIsLoggedAndTheStateLineFollowsThePlayer)
{
    CartPlayer& player = *players->player(1);
    ASSERT_TRUE(player.load({cart(7, 0.5)}));
    EXPECT_FALSE(lines.state(5).on);
    player.play();
    EXPECT_TRUE(lines.state(5).on);  // playing
    ASSERT_TRUE(waitFor(1, PlayerEvent::Ended));
    EXPECT_FALSE(lines.state(5).on);
    EXPECT_EQ(player.state(), PlayerEvent::Loaded);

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
    for (const auto& [p, code] : events)
        if (p == 1)
            codes << code;
    EXPECT_EQ(codes, (QList<int>{PlayerEvent::Loaded, PlayerEvent::Playing, PlayerEvent::Started, PlayerEvent::Ended,
                                 PlayerEvent::Loaded}));
}

TEST_F(CartPlayerTest, ACartWithoutAudioIsLeftOutWithAMessageAndTheRestLoad)
{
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
    EXPECT_FALSE(players->player(2)->load({silent}));
    EXPECT_FALSE(players->player(2)->holdsCart());
    EXPECT_EQ(players->holdingCarts(), 1);
    EXPECT_EQ(players->freePlayer(), players->player(2));
}

}  // namespace
