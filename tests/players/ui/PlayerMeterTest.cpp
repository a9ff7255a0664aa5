/*
 * Checks that a player's level meter drops to exact silence after a play ends. The fixture
 * configures one player on the "null" device, shows its ctlPlayer control, and writes a 440 Hz
 * mono tone at the engine's device rate as cart 5. The test loads the cart, plays it with the
 * control's play button and waits for the meter to show level. It then ends the play either with
 * the stop button or by letting it run out.
 */
#include "components/audio/AudioEngine.h"
#include "players/CartPlayers.h"
#include "players/PlayerEvents.h"
#include "players/ui/ctlPlayer.h"
#include "players/ui/ctlPlayerProgress.h"
#include "support/TestEnvironment.h"

#include "../../components/CartStoreTestFiles.h"

#include <QEventLoop>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <functional>

namespace {


// One player's control on the null device, playing a tone.
class PlayerMeterTest : public HavrelTest {
protected:
    void SetUp() override
    {
        HavrelTest::SetUp();
        configuration.setNumberPlayers(1);
        configuration.player(1).device = "null";
        players = std::make_unique<CartPlayers>(configuration, PlayerServices{});
        control = std::make_unique<ctlPlayer>(*players, 1);
        control->show();

        const QString file = path("tone.wav");
        writeFile(file, cartfiles::sineWav(600, AudioEngine::DeviceRate, 1, 440.0));
        tone.CartNumber = 5;
        tone.Description = "Tone";
        tone.FileName = file;
        // Length and End are both 0.6 s, so in the "played to its end" case the play finishes by
        // itself soon after starting.
        tone.Length = 0.6f;
        tone.End = 0.6f;
    }

    void TearDown() override
    {
        // control was built on *players, so it is destroyed first.
        control.reset();
        players.reset();
        HavrelTest::TearDown();
    }

    const std::vector<float>& levels() const { return control->ctlMeter->levels(); }
    // sounding needs some level above 0.2. silent needs every level exactly 0, so a meter that
    // only decays toward zero does not pass.
    bool sounding() const { return std::any_of(levels().begin(), levels().end(), [](float l) { return l > 0.2f; }); }
    bool silent() const { return std::all_of(levels().begin(), levels().end(), [](float l) { return l == 0.0f; }); }

    AudioPlayers configuration;
    std::unique_ptr<CartPlayers> players;
    std::unique_ptr<ctlPlayer> control;
    CartRecord tone;
};

TEST_F(PlayerMeterTest, TheMeterDropsToSilenceWhenThePlayIsStoppedOrEnds)
{
    CartPlayer& player = *players->player(1);
    ASSERT_TRUE(player.load({tone}));
    EXPECT_TRUE(silent());

    struct Case {
        const char* how;
        std::function<void()> end;
    };
    // The second case does nothing; waiting on isPlaying then sees the tone run out.
    const Case cases[] = {
        {"stopped", [&] { QTest::mouseClick(control->cmdStop, Qt::LeftButton); }},
        {"played to its end", [] {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        QTest::mouseClick(control->cmdPlay, Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return sounding(); })) << "the meter shows the tone";
        c.end();
        ASSERT_TRUE(waitFor([&] { return !player.isPlaying(); }));
        // Either way the player returns to Loaded with the cart still in it, so the next case can
        // press play again.
        EXPECT_EQ(player.state(), PlayerEvent::Loaded);
        EXPECT_TRUE(silent()) << "levels left: " << levels().front();
    }
}

}  // namespace
