#pragma once

#include "components/CartRecord.h"
#include "components/hardware/IoLines.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>

// The hardware cues of a cart: which I/O line to drive, and how, when playback reaches
// a marker. A cue value holds the line in bits 0 to 9 and the type above; 0 is no cue.

// The station's I/O lines as line lists offer them: up to three cards of 100 lines, line
// n on card ((n - 1) / 100) + 1, each line with a name.
class HardwareLineSource {
public:
    static constexpr int CardCount = Hardware3_FN::CardCount;
    static constexpr int LinesPerCard = Hardware3_FN::LinesPerCard;
    static constexpr int MaxLine = Hardware3_FN::MaxLine;

    virtual ~HardwareLineSource() = default;

    // The number of lines configured on a card (1 to 3); 0 for a card that is not there.
    virtual int cardLineCount(int card) const = 0;
    // A line's name (1 to 300); empty when it has none.
    virtual QString lineName(int line) const = 0;

    // The lines offered, in order: line n when its position on its card is within the
    // card's line count.
    QList<int> offeredLines() const;
};

// No lines at all: what is offered where no Station Database gives a line table. Cues
// already stored on carts are kept as they are (see lineEntries).
class NoHardwareLines : public HardwareLineSource {
public:
    int cardLineCount(int) const override { return 0; }
    QString lineName(int) const override { return {}; }
};

// A line table held in memory: the cards' line counts and the lines' names.
class HardwareLineTable : public HardwareLineSource {
public:
    // The station's line table as the Station Database keeps it.
    static HardwareLineTable fromStation(const Hardware3_FN::StationLines& lines);

    void setCardLineCount(int card, int count);
    void setLineName(int line, const QString& name);

    int cardLineCount(int card) const override;
    QString lineName(int line) const override;

private:
    std::array<int, CardCount> m_counts{};
    QMap<int, QString> m_names;
};

namespace HardwareCues {

// The markers that carry a cue.
enum class CueMarker { IntroStart, IntroEnd, Extro, HookStart, HookEnd };
inline constexpr std::array<CueMarker, 5> AllCueMarkers{CueMarker::IntroStart, CueMarker::IntroEnd,
                                                        CueMarker::Extro, CueMarker::HookStart,
                                                        CueMarker::HookEnd};
std::uint16_t cue(const CartRecord& record, CueMarker marker);
void setCue(CartRecord& record, CueMarker marker, std::uint16_t value);

// The cue types by number: "Clear", "Set", "Flash", "Pulse".
const QStringList& typeNames();

struct CueParts {
    int line = 0;  // 0: no line
    int type = 0;  // CartRecord::CueClear .. CuePulse
    bool operator==(const CueParts&) const = default;
};
// Line in bits 0 to 9, type above; a line below 1 gives 0 whatever the type.
std::uint16_t pack(int line, int type);
CueParts unpack(std::uint16_t value);

// One entry of a line list: its text and the line it stands for (0 for "<N/A>").
struct LineEntry {
    QString text;
    int line = 0;
    bool operator==(const LineEntry&) const = default;
};
inline constexpr char NoLineText[] = "<N/A>";

// The line list: "<N/A>", then "n name" (the trimmed name) for each offered line. A line
// that one of the record's cues uses but that is not offered (a card removed, or no line
// table) is listed too, among the others by number, so that saving a cart unchanged
// keeps its cues.
QList<LineEntry> lineEntries(const HardwareLineSource& lines, const CartRecord* keepLinesOf = nullptr);

// The entry to select for a stored line: its index, or 0 ("<N/A>") when not listed.
int entryIndex(const QList<LineEntry>& entries, int line);
// The type entry to select for a stored type: the type, or 0 ("Clear") for a type
// without a name.
int typeIndex(int type);

// The line of a line list text: the text up to its first space as a number; 0 for
// "<N/A>" and for anything that is not a line from 1 to 1023.
int lineFromEntryText(const QString& text);
// The cue the two combos make: the line list's text and the type list's index.
std::uint16_t cueFromCombos(const QString& lineText, int typeIndex);

}  // namespace HardwareCues
