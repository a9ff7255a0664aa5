#pragma once

#include <QMap>
#include <QString>

#include <array>
#include <optional>

// The station's I/O lines: up to three cards of 100 lines each, numbered 1 to 300 across
// the cards. Line n lies on card ((n - 1) / 100) + 1 at position ((n - 1) % 100) + 1.
namespace Hardware3_FN {

constexpr int CardCount = 3;
constexpr int LinesPerCard = 100;
constexpr int MaxLine = CardCount * LinesPerCard;

struct LineAddress {
    int card = 0;      // 1 to 3
    int position = 0;  // 1 to 100
    bool operator==(const LineAddress&) const = default;
};

// The card and position of a line; nothing for a line outside 1 to 300.
std::optional<LineAddress> addressOf(int line);
int lineAt(int card, int position);

// What can be done to a line: the hardware cue types of a cart's markers, by number.
enum class LineAction { Clear = 0, Set = 1, Flash = 2, Pulse = 3 };

// The action of a number (0 to 3) or of its name ("Clear", "set", ...); nothing otherwise.
std::optional<LineAction> actionFromText(const QString& text);
QString actionName(LineAction action);

// The event that turns a line on or off by itself: an event type and four values. A value
// of AnyValue matches every event value, and an event value of AnyValue matches every
// trigger value.
struct LineTrigger {
    static constexpr int AnyValue = 255;

    int eventType = 0;
    std::array<int, 4> values{};

    bool matches(int type, const std::array<int, 4>& eventValues) const;
    bool operator==(const LineTrigger&) const = default;
};

// How the station has wired a line: what the Station Database keeps of it.
struct LineDefinition {
    // Lines of this mode may be left out of a triggered change.
    static constexpr int LeaveOutMode = 1;

    QString name;
    int mode = 0;
    LineTrigger trigger;
    bool operator==(const LineDefinition&) const = default;
};

// The station's line table as stored: the number of lines wired on each card and the
// defined lines by line number.
struct StationLines {
    std::array<int, CardCount> lineCounts{};
    QMap<int, LineDefinition> lines;
};

// A line as line lists show it: its number, a space and its trimmed name (the number alone
// for a line without a name).
QString lineListText(int line, const QString& name);

}  // namespace Hardware3_FN
