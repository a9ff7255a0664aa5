#pragma once

#include "components/hardware/HardwareDriver.h"
#include "components/hardware/IoLines.h"

#include <QDateTime>
#include <QList>

#include <array>
#include <vector>
#include <cstdint>
#include <functional>
#include <memory>

namespace Hardware3_FN {

// The state of one line.
struct LineState {
    bool on = false;
    bool flashing = false;
    QDateTime pulseEnd;  // invalid when the line is not pulsing
    bool operator==(const LineState&) const = default;
};

// The workstation's table of I/O lines: for each card this workstation drives, its lines'
// definitions and states. Cards not driven here are absent, and every action on their
// lines is ignored.
//
// The table itself ends pulses (a pulse is on for PulseMs) and flashes flashing lines
// (FlashHalfPeriodMs on, as long off) when service() runs, which a HardwareTicker does
// several times a second; a card's driver is only handed the levels. So a card without a
// driver, or whose driver fails, still keeps every line's state and timing. A failing
// driver is logged once when it starts failing and once when it drives the card again,
// and the card is shown failing meanwhile.
//
// Times come from the clock given at construction (the system clock when none is).
class LineTable {
public:
    static constexpr int PulseMs = 1000;
    static constexpr int FlashHalfPeriodMs = 250;

    using Clock = std::function<QDateTime()>;
    // Told the card and position of every line whose level changed.
    using LineListener = std::function<void(int card, int position)>;

    explicit LineTable(Clock clock = {});
    ~LineTable();
    LineTable(const LineTable&) = delete;
    LineTable& operator=(const LineTable&) = delete;

    // Makes a card present, with the number of lines the station wired on it and the
    // driver that drives it (none: the table alone keeps its states). Its lines start off;
    // a card that was present is removed first.
    void setCard(int card, int lineCount, std::unique_ptr<HardwareDriver> driver);
    // Closes the card: every line of it goes off, handed to its driver, and then the card
    // and its driver go. Nothing for a card that is not present.
    void removeCard(int card);
    // Removes every card, as the program does when it ends: no line it set stays on. (The
    // table's destructor leaves the cards as they stand, for a command that sets a line.)
    void closeCards();
    bool isPresent(int card) const;
    int lineCount(int card) const;
    HardwareDriver* driver(int card) const;

    // A line's definition (name, mode, trigger); kept for every line 1 to 300 whether its
    // card is present or not.
    void defineLine(int line, const LineDefinition& definition);
    LineDefinition definition(int line) const;
    // The line as line lists show it ("12 Studio light").
    QString lineName(int line) const;

    // Applies an action to one line: Clear turns it off; Set turns it on; Flash turns it on
    // flashing; Pulse turns it on until PulseMs from now, except on a line a held event
    // triggers (holdEvent), which stays on as Set leaves it. False, changing nothing, for a
    // line outside 1 to 300 or on a card that is not present.
    bool setLine(int line, LineAction action);
    // Applies the action to every line of the present cards whose trigger matches the event
    // (leaving out the lines of LineDefinition::LeaveOutMode when asked); answers how many.
    int setTriggeredLines(int eventType, LineAction action, const std::array<int, 4>& eventValues,
                          bool leaveOutModeOne = false);
    // Events that last, such as a player's state. holdEvent sets the lines the event
    // triggers and keeps the event; releaseEvent forgets it and clears the lines it
    // triggers that no event still held triggers, so a line for any player stays on while
    // one of them is still in that state. Both answer how many lines they set or cleared.
    int holdEvent(int eventType, const std::array<int, 4>& eventValues);
    int releaseEvent(int eventType, const std::array<int, 4>& eventValues);
    // The line and action of a cart's hardware cue value (line in bits 0 to 9, action above):
    // the cue is applied when it names a line and an action.
    bool fireCue(std::uint16_t cue);

    LineState state(int line) const;
    // Whether the line's output is on now: on, and for a flashing line in the on half of
    // the flash.
    bool outputLevel(int line) const;
    HardwareDriver::Levels levels(int card) const;

    // Ends the pulses that are due and turns the flashes; the drivers of the cards whose
    // levels changed are updated.
    void service();

    // A card whose driver failed at its last update; failure() says why.
    bool isFailing(int card) const;
    QString failure(int card) const;

    void setLineListener(LineListener listener) { m_listener = std::move(listener); }

private:
    struct Card;
    Card* presentCard(int line, LineAddress& address) const;
    // Whether an event held now triggers the line.
    bool isHeld(int line) const;
    QDateTime now() const;
    bool anyFlashing() const;
    bool flashPhaseOn(const QDateTime& at) const;
    HardwareDriver::Levels levelsAt(int card, const QDateTime& at) const;
    static void apply(LineState& state, LineAction action, const QDateTime& at);
    // Hands the card's levels to its driver and tells the listener of the positions whose
    // level changed and of those 'touched'.
    void drive(int card, const QList<int>& touched);
    void noteDriverResult(int card, bool driven);

    Clock m_clock;
    std::array<std::unique_ptr<Card>, CardCount> m_cards;
    std::array<LineDefinition, MaxLine> m_definitions;
    // Flashing lines flash together: the flash turns from this moment on.
    QDateTime m_flashStart;
    LineListener m_listener;
    struct HeldEvent {
        int type = 0;
        std::array<int, 4> values{};
        bool operator==(const HeldEvent&) const = default;
    };
    std::vector<HeldEvent> m_heldEvents;
};

}  // namespace Hardware3_FN
