#include "components/CartRecord.h"
#include "components/hardware/CartCues.h"
#include "components/hardware/Hardware3_FN.h"
#include "components/hardware/HardwareTicker.h"
#include "components/hardware/PlayerLines.h"
#include "components/hardware/SoftwareHardwareDriver.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QList>
#include <QPair>

#include <functional>
#include <memory>

namespace {

using namespace Hardware3_FN;

const QDateTime kStart(QDate(2026, 3, 2), QTime(9, 0, 0));

// A line table on a clock the test moves, with cards 1 and 2 present on software cards.
class LineTableTest : public HavrelTest {
protected:
    // setCard takes the card number, its count of positions and the driver, which the table keeps.
    // The raw pointers in cards let tests read levels while the table still holds each driver.
    void SetUp() override
    {
        HavrelTest::SetUp();
        for (int card : {1, 2}) {
            auto driver = std::make_unique<SoftwareHardwareDriver>(card);
            cards[card - 1] = driver.get();
            table.setCard(card, 100, std::move(driver));
        }
        table.setLineListener([this](int card, int position) { told << qMakePair(card, position); });
    }

    // The table reads the time only through the lambda given when it was built, so service() sees
    // the moved clock.
    void at(qint64 msAfterStart)
    {
        now = kStart.addMSecs(msAfterStart);
        table.service();
    }

    QDateTime now = kStart;
    LineTable table{[this] { return now; }};
    std::array<SoftwareHardwareDriver*, 2> cards{};
    QList<QPair<int, int>> told;
};

TEST_F(LineTableTest, LinesAreAddressedByCardAndPositionAndOutOfRangeLinesAreRefused)
{
    struct Case {
        int line;
        bool handled;
        int card;
        int position;
    };
    const Case cases[] = {
        {1, true, 1, 1},    {100, true, 1, 100}, {101, true, 2, 1}, {200, true, 2, 100},
        {201, false, 3, 1},  // card 3 is not driven here
        {0, false, 0, 0},   {301, false, 0, 0},  {-5, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        told.clear();
        EXPECT_EQ(table.setLine(c.line, LineAction::Set), c.handled);
        const std::optional<LineAddress> address = addressOf(c.line);
        ASSERT_EQ(address.has_value(), c.card != 0);
        if (address)
            EXPECT_EQ(*address, (LineAddress{c.card, c.position}));
        if (c.handled) {
            EXPECT_EQ(told, (QList<QPair<int, int>>{{c.card, c.position}}));
            EXPECT_TRUE(cards[c.card - 1]->level(c.position));
        } else {
            EXPECT_TRUE(told.isEmpty());
        }
    }
    EXPECT_FALSE(table.state(301).on);
    EXPECT_FALSE(table.state(201).on);
}

TEST_F(LineTableTest, EachActionLeavesTheLineInItsState)
{
    struct Case {
        LineAction action;
        LineState state;
    };
    // Set turns the line on. Flash turns it on and flashing. Pulse turns it on with an end one
    // second after now. Clear turns everything off. The cases run in this order on one line, so a
    // Clear after a Pulse also drops the pulse end.
    const Case cases[] = {
        {LineAction::Set, {true, false, {}}},
        {LineAction::Flash, {true, true, {}}},
        {LineAction::Pulse, {true, false, kStart.addMSecs(1000)}},
        {LineAction::Clear, {false, false, {}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(actionName(c.action).toStdString());
        // Every action replaces what the one before left.
        ASSERT_TRUE(table.setLine(7, c.action));
        EXPECT_EQ(table.state(7), c.state);
    }
}

TEST_F(LineTableTest, APulseIsOnForOneSecondThenEnds)
{
    ASSERT_TRUE(table.setLine(150, LineAction::Pulse));
    EXPECT_EQ(table.state(150).pulseEnd, kStart.addSecs(1));
    const int updatesAtStart = cards[1]->updates();
    at(999);
    EXPECT_TRUE(table.state(150).on);
    EXPECT_TRUE(cards[1]->level(50));
    EXPECT_EQ(cards[1]->updates(), updatesAtStart);  // nothing changed: the card is left alone
    told.clear();
    at(1000);
    EXPECT_EQ(table.state(150), LineState{});
    EXPECT_FALSE(cards[1]->level(50));
    EXPECT_EQ(told, (QList<QPair<int, int>>{{2, 50}}));
}

TEST_F(LineTableTest, FlashingLinesFlashTogetherTwiceASecondWithOrWithoutADriver)
{
    table.setCard(2, 100, nullptr);  // the table alone keeps card 2
    ASSERT_TRUE(table.setLine(3, LineAction::Flash));
    at(100);
    ASSERT_TRUE(table.setLine(120, LineAction::Flash));
    const QList<QPair<qint64, bool>> timeline{{200, true}, {249, true}, {250, false}, {499, false},
                                              {500, true}, {750, false}, {1000, true}};
    for (const auto& [ms, lit] : timeline) {
        SCOPED_TRACE(ms);
        at(ms);
        EXPECT_EQ(table.outputLevel(3), lit);
        EXPECT_EQ(table.outputLevel(120), lit);
        EXPECT_EQ(cards[0]->level(3), lit);
        EXPECT_TRUE(table.state(3).on);
    }
    ASSERT_TRUE(table.setLine(3, LineAction::Set));
    at(1250);
    EXPECT_TRUE(cards[0]->level(3));
    EXPECT_FALSE(table.outputLevel(120));
}

TEST_F(LineTableTest, TriggeredLinesMatchTheirEventAnd255MatchesAnyValue)
{
    table.defineLine(1, {"Mic live", 0, {4, {1, 2, 0, 0}}});
    table.defineLine(2, {"Any player playing", 0, {4, {255, 2, 0, 0}}});
    table.defineLine(3, {"Player 1, any event", 1, {4, {1, 255, 255, 255}}});
    table.defineLine(4, {"Other event type", 0, {5, {1, 2, 0, 0}}});
    table.defineLine(250, {"On an absent card", 0, {4, {255, 255, 255, 255}}});
    struct Case {
        std::array<int, 4> values;
        bool leaveOutModeOne;
        QList<int> lines;
    };
    const Case cases[] = {
        {{1, 2, 0, 0}, false, {1, 2, 3}},
        {{1, 2, 0, 0}, true, {1, 2}},
        {{3, 2, 0, 0}, false, {2}},
        {{1, 3, 0, 0}, false, {3}},
        {{255, 2, 0, 0}, false, {1, 2, 3}},  // an event value of 255 matches too
        {{2, 1, 0, 0}, false, {}},
    };
    for (const Case& c : cases) {
        for (int line = 1; line <= 4; ++line)
            table.setLine(line, LineAction::Clear);
        EXPECT_EQ(table.setTriggeredLines(4, LineAction::Set, c.values, c.leaveOutModeOne), c.lines.size());
        QList<int> on;
        for (int line = 1; line <= 4; ++line)
            if (table.state(line).on)
                on << line;
        EXPECT_EQ(on, c.lines) << c.values[0] << ',' << c.values[1] << " leave out " << c.leaveOutModeOne;
    }
}

TEST_F(LineTableTest, PlayersSetTheirLinesOnEnteringAStateAndClearThemOnLeaving)
{
    table.defineLine(10, {"Player 2 playing", 0, {PlayerEventType, {2, int(PlayerLineState::Playing), 0, 0}}});
    table.defineLine(11, {"Player 2 has a cart", 0, {PlayerEventType, {2, 255, 0, 0}}});
    table.defineLine(12, {"Recording", 0, {PlayerEventType, {RecorderPlayer, int(PlayerLineState::Recording), 0, 0}}});
    const auto lit = [&] {
        QList<int> on;
        for (int line : {10, 11, 12})
            if (table.state(line).on)
                on << line;
        return on;
    };
    playerStateChanged(table, 2, PlayerLineState::None, PlayerLineState::Loaded);
    EXPECT_EQ(lit(), QList<int>{11});
    playerStateChanged(table, 2, PlayerLineState::Loaded, PlayerLineState::Playing);
    EXPECT_EQ(lit(), (QList<int>{10, 11}));
    playerStateChanged(table, 2, PlayerLineState::Playing, PlayerLineState::Paused);
    EXPECT_EQ(lit(), QList<int>{11});
    playerStateChanged(table, RecorderPlayer, PlayerLineState::None, PlayerLineState::Recording);
    EXPECT_EQ(lit(), (QList<int>{11, 12}));
    playerStateChanged(table, 2, PlayerLineState::Paused, PlayerLineState::None);
    playerStateChanged(table, RecorderPlayer, PlayerLineState::Recording, PlayerLineState::None);
    EXPECT_EQ(lit(), QList<int>{});
}

TEST_F(LineTableTest, ALineForAnyPlayerStaysOnWhileOneOfThemIsStillInItsState)
{
    table.defineLine(20, {"On air", 0, {PlayerEventType, {255, int(PlayerLineState::Playing), 0, 0}}});
    table.defineLine(21, {"Player 1 playing", 0, {PlayerEventType, {1, int(PlayerLineState::Playing), 0, 0}}});
    playerStateChanged(table, 1, PlayerLineState::Loaded, PlayerLineState::Playing);
    playerStateChanged(table, 2, PlayerLineState::Loaded, PlayerLineState::Playing);
    EXPECT_TRUE(table.state(20).on && table.state(21).on);
    playerStateChanged(table, 1, PlayerLineState::Playing, PlayerLineState::None);
    EXPECT_TRUE(table.state(20).on) << "player 2 still plays";
    EXPECT_FALSE(table.state(21).on);
    playerStateChanged(table, 2, PlayerLineState::Playing, PlayerLineState::Paused);
    EXPECT_FALSE(table.state(20).on);
}

// A moment of a player pulses the lines wired to it, and a line for any of the player's codes
// (255) matches the moment too: the state the player is in keeps that line on.
TEST_F(LineTableTest, APulseNeverEndsALineAHeldStateKeepsOn)
{
    constexpr int kMoment = 10;  // a player's moment (started), not a state
    table.defineLine(30, {"Player 1 has a cart", 0, {PlayerEventType, {1, 255, 0, 0}}});
    table.defineLine(31, {"Player 1 started", 0, {PlayerEventType, {1, kMoment, 0, 0}}});
    playerStateChanged(table, 1, PlayerLineState::Loaded, PlayerLineState::Playing);
    EXPECT_EQ(table.setTriggeredLines(PlayerEventType, LineAction::Pulse, {1, kMoment, 0, 0}), 2);
    EXPECT_EQ(table.state(30), (LineState{true, false, {}})) << "held: no pulse to end";
    EXPECT_EQ(table.state(31).pulseEnd, kStart.addSecs(1));
    EXPECT_TRUE(table.fireCue(CartRecord::packCue(30, CartRecord::CuePulse)));  // a cart's cue alike
    at(1000);
    EXPECT_TRUE(table.state(30).on) << "the player still plays";
    EXPECT_TRUE(cards[0]->level(30));
    EXPECT_FALSE(table.state(31).on) << "a line no state keeps on ends with its pulse";

    playerStateChanged(table, 1, PlayerLineState::Playing, PlayerLineState::None);
    EXPECT_FALSE(table.state(30).on);
    // Nothing held any more: a pulse is a pulse again.
    ASSERT_TRUE(table.setLine(30, LineAction::Pulse));
    at(2000);
    EXPECT_FALSE(table.state(30).on);
}

// On exit or when a card is closed no line this workstation set stays on: the card's driver
// is handed every line off before it goes.
TEST_F(LineTableTest, ClosingACardTurnsEveryLineItSetOffBeforeTheCardGoes)
{
    struct Case {
        const char* closing;
        std::function<void()> close;
    };
    const Case cases[] = {
        {"remove", [&] { table.removeCard(1); }},
        {"replace", [&] { table.setCard(1, 100, nullptr); }},
        {"close all", [&] { table.closeCards(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.closing);
        auto driver = std::make_unique<SoftwareHardwareDriver>(1);
        auto shown = std::make_shared<HardwareDriver::Levels>();
        QObject::connect(driver.get(), &SoftwareHardwareDriver::levelsChanged,
                         [card = driver.get(), shown] { *shown = card->levels(); });
        table.setCard(1, 100, std::move(driver));
        ASSERT_TRUE(table.setLine(5, LineAction::Set));
        ASSERT_TRUE(table.setLine(6, LineAction::Pulse));
        ASSERT_TRUE(table.setLine(7, LineAction::Flash));
        ASSERT_EQ(shown->count(), 3u);
        c.close();
        EXPECT_TRUE(shown->none()) << "the card was left showing " << shown->to_string();
        EXPECT_FALSE(table.state(5).on);
    }
    // Card 2, set by the fixture, is closed as well.
    EXPECT_FALSE(table.isPresent(2)) << "closing them all closes every card";
}

TEST_F(LineTableTest, CartCuesFireOnTheirMarkersFrames)
{
    CartRecord cart;
    cart.IntroStart = 0.0f;
    cart.IntroStartCue = CartRecord::packCue(5, CartRecord::CueSet);
    cart.IntroEnd = 2.5f;
    cart.IntroEndCue = CartRecord::packCue(5, CartRecord::CueClear);
    cart.Extro = 10.0f;
    cart.ExtroCue = CartRecord::packCue(105, CartRecord::CuePulse);
    cart.HookStart = 4.0f;  // no cue: nothing fires there
    // At 48000 frames a second, 2.5 s becomes frame 120000 and 10 s becomes frame 480000.
    // HookStart has no cue, so it is left out. fire(from, to) fires the cues whose frame is at
    // least from and below to: frame 120000 misses 119999 to 120000 and hits 120000 to 120001.
    const CartCues cues(cart, 48000);
    EXPECT_EQ(cues.cues(), (QList<CartCues::Cue>{{0, cart.IntroStartCue}, {120000, cart.IntroEndCue},
                                                 {480000, cart.ExtroCue}}));

    EXPECT_EQ(cues.fire(table, 0, 4800), 1);
    EXPECT_TRUE(table.state(5).on);
    EXPECT_EQ(cues.fire(table, 4800, 119999), 0);
    EXPECT_TRUE(table.state(5).on);
    EXPECT_EQ(cues.fire(table, 119999, 120000), 0);  // the frame before the intro end
    EXPECT_EQ(cues.fire(table, 120000, 120001), 1);
    EXPECT_FALSE(table.state(5).on);
    EXPECT_EQ(cues.fire(table, 470000, 490000), 1);
    EXPECT_EQ(table.state(105).pulseEnd, kStart.addSecs(1));
    // A cue naming a line beyond 300 or a type beyond Pulse changes nothing.
    EXPECT_FALSE(table.fireCue(CartRecord::packCue(700, CartRecord::CueSet)));
    EXPECT_FALSE(table.fireCue(std::uint16_t(5 | (4 << 10))));
}

TEST_F(LineTableTest, AFailingCardIsLoggedAndShownFailingUntilItDrivesAgain)
{
    // With card 1 unplugged, setLine still succeeds and keeps the state, but nothing is driven,
    // and card 2 is unaffected. The retry waits a second, so at 500 ms the card still fails. At
    // 1000 ms both held lines are written. The log holds one failure entry for the two failed
    // lines and one recovery entry.
    enableLog();
    cards[0]->setPlugged(false);
    EXPECT_TRUE(table.setLine(8, LineAction::Set));  // the table keeps the line's state
    EXPECT_TRUE(table.setLine(9, LineAction::Set));
    EXPECT_TRUE(table.isFailing(1));
    EXPECT_EQ(table.failure(1), "the software card 1 is unplugged");
    EXPECT_FALSE(table.isFailing(2));
    EXPECT_TRUE(table.state(8).on);
    EXPECT_FALSE(cards[0]->level(8));

    cards[0]->setPlugged(true);
    at(500);  // a failing card is tried again once a second, not at every turn
    EXPECT_TRUE(table.isFailing(1));
    at(1000);
    EXPECT_FALSE(table.isFailing(1));
    EXPECT_TRUE(cards[0]->level(8));
    EXPECT_TRUE(cards[0]->level(9));
    const QStringList log = logTexts();
    EXPECT_EQ(log.filter("Hardware card").size(), 2) << log.join('\n').toStdString();
    EXPECT_TRUE(log.contains("Hardware card 1 (Software card 1) failed: the software card 1 is unplugged"));
    EXPECT_TRUE(log.contains("Hardware card 1 (Software card 1) drives its lines again"));
}

TEST(HardwareTickerTest, TheTickerEndsPulsesInTheRunningProgram)
{
    // The ticker serves this table from the real event loop on its default clock. The loop waits
    // in steps of up to 100 ms, for up to 10 s.
    LineTable table;
    auto driver = std::make_unique<SoftwareHardwareDriver>(1);
    SoftwareHardwareDriver& card = *driver;
    table.setCard(1, 8, std::move(driver));
    const HardwareTicker ticker(table);
    ASSERT_TRUE(table.setLine(2, LineAction::Pulse));
    EXPECT_TRUE(card.level(2));
    // The event loop runs until the pulse has ended, or gives up long after it should have.
    QElapsedTimer waited;
    waited.start();
    while (table.state(2).on && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    EXPECT_FALSE(table.state(2).on);
    EXPECT_FALSE(card.level(2));
}

TEST(LineActionTest, ActionsAreReadByNumberOrName)
{
    // Numbers 0 to 3 and names are accepted, ignoring case and surrounding spaces. Any other
    // number, a negative number, an unknown word or empty text gives nullopt. lineListText writes
    // the number followed by the trimmed name, or the number alone.
    const QList<QPair<QString, std::optional<LineAction>>> cases{
        {"0", LineAction::Clear}, {"3", LineAction::Pulse}, {"set", LineAction::Set}, {" FLASH ", LineAction::Flash},
        {"4", std::nullopt},      {"-1", std::nullopt},     {"blink", std::nullopt}, {"", std::nullopt}};
    for (const auto& [text, action] : cases)
        EXPECT_EQ(actionFromText(text), action) << text.toStdString();
    EXPECT_EQ(lineListText(12, "  Studio light "), "12 Studio light");
    EXPECT_EQ(lineListText(13, ""), "13");
}

}  // namespace
