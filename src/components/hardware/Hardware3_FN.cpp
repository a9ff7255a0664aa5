/*
 * Implements the line table. Each present card owns its driver and a state for every position,
 * while line definitions, held events and the flash start belong to the table and cover all lines.
 * Every action goes through apply() to change states, then through drive(), which works out the
 * card's levels from those states and the shared flash phase, hands them to the driver and tells
 * the listener. service() is the periodic step: it ends pulses that are due, retries failing
 * drivers and pushes flash changes by comparing the computed levels with the last ones shown.
 */
#include "components/hardware/Hardware3_FN.h"

#include "components/CartRecord.h"
#include "core/DiagnosticLog.h"

#include <algorithm>

namespace Hardware3_FN {

namespace {
// A failing card is tried again by service() at most this often, so a card that is gone
// is not asked for many times a second.
constexpr int RetryFailingMs = 1000;
}  // namespace

// lineCount is only stored and reported. States, levels and trigger matching always cover all
// LinesPerCard positions.
struct LineTable::Card {
    int lineCount = 0;
    std::unique_ptr<HardwareDriver> driver;
    std::array<LineState, LinesPerCard> lines{};
    // The levels last handed over (or that would have been, without a driver).
    HardwareDriver::Levels shown;
    // failing and failure record the driver's last result. lastTried is set on every driver call,
    // and service() reads it to space out retries.
    bool failing = false;
    QString failure;
    QDateTime lastTried;
};

LineTable::LineTable(Clock clock) : m_clock(std::move(clock)) {}

LineTable::~LineTable() = default;

QDateTime LineTable::now() const { return m_clock ? m_clock() : QDateTime::currentDateTime(); }

// A card number outside 1 to CardCount is ignored.
void LineTable::setCard(int card, int lineCount, std::unique_ptr<HardwareDriver> driver)
{
    if (card < 1 || card > CardCount)
        return;
    // Removing the old card first clears its lines through its own driver before that driver is
    // replaced.
    removeCard(card);
    auto made = std::make_unique<Card>();
    // A negative count becomes 0, and a count above LinesPerCard becomes LinesPerCard.
    made->lineCount = std::clamp(lineCount, 0, LinesPerCard);
    made->driver = std::move(driver);
    m_cards[card - 1] = std::move(made);
    // The card starts with every line off, whatever it showed before.
    drive(card, {});
}

void LineTable::closeCards()
{
    for (int card = 1; card <= CardCount; ++card)
        removeCard(card);
}

// The order matters. States are cleared and handed to the driver while the driver still exists, so
// the listener hears of every line that was on, and only then is the card freed.
void LineTable::removeCard(int card)
{
    if (!isPresent(card))
        return;
    // What this workstation turned on goes off before the card is let go: a line left on
    // (an on-air light) would otherwise stay as it stands with nobody to turn it off.
    const QDateTime at = now();
    for (LineState& line : m_cards[card - 1]->lines)
        apply(line, LineAction::Clear, at);
    drive(card, {});
    m_cards[card - 1].reset();
}

bool LineTable::isPresent(int card) const { return card >= 1 && card <= CardCount && m_cards[card - 1]; }

int LineTable::lineCount(int card) const { return isPresent(card) ? m_cards[card - 1]->lineCount : 0; }

HardwareDriver* LineTable::driver(int card) const { return isPresent(card) ? m_cards[card - 1]->driver.get() : nullptr; }

void LineTable::defineLine(int line, const LineDefinition& definition)
{
    if (addressOf(line))
        m_definitions[std::size_t(line - 1)] = definition;
}

LineDefinition LineTable::definition(int line) const
{
    return addressOf(line) ? m_definitions[std::size_t(line - 1)] : LineDefinition{};
}

QString LineTable::lineName(int line) const { return lineListText(line, definition(line).name); }

// address is written only when a present card is found.
LineTable::Card* LineTable::presentCard(int line, LineAddress& address) const
{
    const std::optional<LineAddress> found = addressOf(line);
    if (!found || !isPresent(found->card))
        return nullptr;
    address = *found;
    return m_cards[found->card - 1].get();
}

bool LineTable::setLine(int line, LineAction action)
{
    LineAddress address;
    Card* card = presentCard(line, address);
    if (!card)
        return false;
    // Held events win: a pulse never ends a line that one of them keeps on.
    if (action == LineAction::Pulse && isHeld(line))
        action = LineAction::Set;
    const QDateTime at = now();
    // The flash start is reset only when nothing was flashing, so a new flashing line joins the
    // running phase. With the start at 0 ms, a line set to flash at 600 ms is in phase 600 / 250 =
    // 2, which is even, so it begins on.
    if (action == LineAction::Flash && !anyFlashing())
        m_flashStart = at;
    apply(card->lines[std::size_t(address.position - 1)], action, at);
    drive(address.card, {address.position});
    return true;
}

// Walks every position of every present card, because definitions are kept even for positions
// beyond the card's lineCount. Only lines that setLine accepted are counted.
int LineTable::setTriggeredLines(int eventType, LineAction action, const std::array<int, 4>& eventValues,
                                 bool leaveOutModeOne)
{
    int handled = 0;
    for (int card = 1; card <= CardCount; ++card) {
        if (!isPresent(card))
            continue;
        for (int position = 1; position <= LinesPerCard; ++position) {
            const int line = lineAt(card, position);
            const LineDefinition& defined = m_definitions[std::size_t(line - 1)];
            if (!defined.trigger.matches(eventType, eventValues))
                continue;
            if (leaveOutModeOne && defined.mode == LineDefinition::LeaveOutMode)
                continue;
            if (setLine(line, action))
                ++handled;
        }
    }
    return handled;
}

// The event is appended even when an equal one is already held. Since releaseEvent removes a
// single entry, an event held twice must be released twice before its lines clear.
int LineTable::holdEvent(int eventType, const std::array<int, 4>& eventValues)
{
    m_heldEvents.push_back({eventType, eventValues});
    return setTriggeredLines(eventType, LineAction::Set, eventValues);
}

int LineTable::releaseEvent(int eventType, const std::array<int, 4>& eventValues)
{
    // The entry is removed before the scan, so isHeld() reflects only the events still held.
    const auto held = std::find(m_heldEvents.begin(), m_heldEvents.end(), HeldEvent{eventType, eventValues});
    if (held != m_heldEvents.end())
        m_heldEvents.erase(held);
    int cleared = 0;
    for (int card = 1; card <= CardCount; ++card) {
        if (!isPresent(card))
            continue;
        for (int position = 1; position <= LinesPerCard; ++position) {
            const int line = lineAt(card, position);
            if (!m_definitions[std::size_t(line - 1)].trigger.matches(eventType, eventValues))
                continue;
            // A line that another held event still triggers stays on and is not counted.
            if (!isHeld(line) && setLine(line, LineAction::Clear))
                ++cleared;
        }
    }
    return cleared;
}

bool LineTable::isHeld(int line) const
{
    const LineTrigger& trigger = m_definitions[std::size_t(line - 1)].trigger;
    return std::any_of(m_heldEvents.cbegin(), m_heldEvents.cend(),
                       [&](const HeldEvent& held) { return trigger.matches(held.type, held.values); });
}

// A cue whose line is below 1 or whose type lies past Pulse is refused. setLine then refuses lines
// out of range or on absent cards.
bool LineTable::fireCue(std::uint16_t cue)
{
    const int line = CartRecord::cueLine(cue);
    const int type = CartRecord::cueType(cue);
    if (line < 1 || type > int(LineAction::Pulse))
        return false;
    return setLine(line, LineAction(type));
}

// All three fields are rewritten on every action. A Set after a Flash therefore stops the
// flashing, and a Set after a Pulse drops its end time.
void LineTable::apply(LineState& state, LineAction action, const QDateTime& at)
{
    state.on = action != LineAction::Clear;
    state.flashing = action == LineAction::Flash;
    state.pulseEnd = action == LineAction::Pulse ? at.addMSecs(PulseMs) : QDateTime();
}

LineState LineTable::state(int line) const
{
    LineAddress address;
    const Card* card = presentCard(line, address);
    return card ? card->lines[std::size_t(address.position - 1)] : LineState{};
}

bool LineTable::anyFlashing() const
{
    for (const auto& card : m_cards)
        if (card && std::any_of(card->lines.begin(), card->lines.end(), [](const LineState& s) { return s.flashing; }))
            return true;
    return false;
}

// Elapsed time is clamped at 0 for moments before the flash start. At 600 ms, 600 / 250 = 2 is
// even, so the phase is on; at 300 ms it is 1, so the phase is off.
bool LineTable::flashPhaseOn(const QDateTime& at) const
{
    const qint64 elapsed = std::max<qint64>(0, m_flashStart.msecsTo(at));
    return (elapsed / FlashHalfPeriodMs) % 2 == 0;
}

// A line is on in the levels when its state is on and, if it flashes, the phase is on. An absent
// card gives all-off levels.
HardwareDriver::Levels LineTable::levelsAt(int card, const QDateTime& at) const
{
    HardwareDriver::Levels levels;
    if (!isPresent(card))
        return levels;
    const bool flashOn = flashPhaseOn(at);
    const Card& c = *m_cards[card - 1];
    for (std::size_t i = 0; i < c.lines.size(); ++i)
        levels.set(i, c.lines[i].on && (!c.lines[i].flashing || flashOn));
    return levels;
}

HardwareDriver::Levels LineTable::levels(int card) const { return levelsAt(card, now()); }

bool LineTable::outputLevel(int line) const
{
    const std::optional<LineAddress> address = addressOf(line);
    return address && levels(address->card).test(std::size_t(address->position - 1));
}

// A card is driven when pulses ended, when a retry is due, or when its computed levels differ from
// those last shown. A flash turning shows up only through that last test.
void LineTable::service()
{
    const QDateTime at = now();
    for (int card = 1; card <= CardCount; ++card) {
        if (!isPresent(card))
            continue;
        Card& c = *m_cards[card - 1];
        QList<int> ended;
        for (int position = 1; position <= LinesPerCard; ++position) {
            LineState& line = c.lines[std::size_t(position - 1)];
            if (line.pulseEnd.isValid() && line.pulseEnd <= at) {
                apply(line, LineAction::Clear, at);
                ended << position;
            }
        }
        // A failing card last tried at t is not retried at t + 999 ms but is retried at t + 1000
        // ms.
        const bool retry = c.failing && (!c.lastTried.isValid() || c.lastTried.msecsTo(at) >= RetryFailingMs);
        if (!ended.isEmpty() || retry || levelsAt(card, at) != c.shown)
            drive(card, ended);
    }
}

// The card must be present, since it is dereferenced without a check. setLine passes its position
// as touched and service() passes the ended pulses, so the listener hears of those lines even when
// their level did not change.
void LineTable::drive(int card, const QList<int>& touched)
{
    Card& c = *m_cards[card - 1];
    const QDateTime at = now();
    const HardwareDriver::Levels before = c.shown;
    c.shown = levelsAt(card, at);
    if (c.driver) {
        // lastTried moves only when there is a driver. A card without one is never marked failing,
        // so it is never retried.
        c.lastTried = at;
        const bool driven = c.driver->update(c.shown);
        noteDriverResult(card, driven);
    }
    if (!m_listener)
        return;
    for (int position = 1; position <= LinesPerCard; ++position) {
        const std::size_t bit = std::size_t(position - 1);
        if (before.test(bit) != c.shown.test(bit) || touched.contains(position))
            m_listener(card, position);
    }
}

// Called only when the card has a driver. The log is written only on a change between working and
// failing, but the failure text is refreshed on every failed update.
void LineTable::noteDriverResult(int card, bool driven)
{
    Card& c = *m_cards[card - 1];
    const QString what = QStringLiteral("Hardware card %1 (%2)").arg(card).arg(c.driver->description());
    if (!driven && !c.failing)
        brGeneral::WriteDebugLine(what + " failed: " + c.driver->lastError());
    else if (driven && c.failing)
        brGeneral::WriteDebugLine(what + " drives its lines again");
    c.failing = !driven;
    c.failure = driven ? QString() : c.driver->lastError();
}

bool LineTable::isFailing(int card) const { return isPresent(card) && m_cards[card - 1]->failing; }

QString LineTable::failure(int card) const { return isPresent(card) ? m_cards[card - 1]->failure : QString(); }

}  // namespace Hardware3_FN
