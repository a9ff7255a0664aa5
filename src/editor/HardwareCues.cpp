/*
 * Supplies the hardware cue choices of the cart editor: the I/O lines a station offers, taken from
 * a line table held in memory, and conversions between a record's five marker cue fields, packed
 * cue values and the line and type combos. lineEntries builds the line list from a
 * HardwareLineSource, and entryIndex and typeIndex pick the entries to select for stored values.
 * cueFromCombos packs the user's choice back into a value for setCue.
 */
#include "editor/HardwareCues.h"

#include <algorithm>

QList<int> HardwareLineSource::offeredLines() const
{
    // A card's line count is how many of its lines are wired, so card 2 with 20 lines
    // offers lines 101 to 120.
    QList<int> lines;
    for (int card = 1; card <= CardCount; ++card) {
        // The count is clamped here as well, because a source other than the table may report any
        // number.
        const int count = std::clamp(cardLineCount(card), 0, LinesPerCard);
        for (int position = 1; position <= count; ++position)
            lines << Hardware3_FN::lineAt(card, position);
    }
    return lines;
}

HardwareLineTable HardwareLineTable::fromStation(const Hardware3_FN::StationLines& lines)
{
    HardwareLineTable table;
    // lineCounts is indexed from 0 for card 1.
    for (int card = 1; card <= CardCount; ++card)
        table.setCardLineCount(card, lines.lineCounts[std::size_t(card - 1)]);
    for (auto it = lines.lines.begin(); it != lines.lines.end(); ++it)
        table.setLineName(it.key(), it.value().name);
    return table;
}

void HardwareLineTable::setCardLineCount(int card, int count)
{
    if (card >= 1 && card <= CardCount)
        m_counts[card - 1] = std::clamp(count, 0, LinesPerCard);
}

void HardwareLineTable::setLineName(int line, const QString& name)
{
    // Lines outside 1 to MaxLine are ignored; a second name for the same line replaces the first.
    if (line >= 1 && line <= MaxLine)
        m_names.insert(line, name);
}

int HardwareLineTable::cardLineCount(int card) const
{
    return card >= 1 && card <= CardCount ? m_counts[card - 1] : 0;
}

QString HardwareLineTable::lineName(int line) const
{
    return m_names.value(line);
}

namespace HardwareCues {

namespace {
constexpr int MaxCueLine = 0x3FF;
}

std::uint16_t cue(const CartRecord& record, CueMarker marker)
{
    switch (marker) {
    case CueMarker::IntroStart: return record.IntroStartCue;
    case CueMarker::IntroEnd: return record.IntroEndCue;
    case CueMarker::Extro: return record.ExtroCue;
    case CueMarker::HookStart: return record.HookStartCue;
    case CueMarker::HookEnd: return record.HookEndCue;
    }
    // Reached only for a value outside the enum.
    return 0;
}

void setCue(CartRecord& record, CueMarker marker, std::uint16_t value)
{
    switch (marker) {
    case CueMarker::IntroStart: record.IntroStartCue = value; break;
    case CueMarker::IntroEnd: record.IntroEndCue = value; break;
    case CueMarker::Extro: record.ExtroCue = value; break;
    case CueMarker::HookStart: record.HookStartCue = value; break;
    case CueMarker::HookEnd: record.HookEndCue = value; break;
    }
}

const QStringList& typeNames()
{
    static const QStringList names{QStringLiteral("Clear"), QStringLiteral("Set"), QStringLiteral("Flash"),
                                   QStringLiteral("Pulse")};
    return names;
}

std::uint16_t pack(int line, int type)
{
    return CartRecord::packCue(line, type);
}

CueParts unpack(std::uint16_t value)
{
    return CueParts{CartRecord::cueLine(value), CartRecord::cueType(value)};
}

QList<LineEntry> lineEntries(const HardwareLineSource& lines, const CartRecord* keepLinesOf)
{
    QList<int> numbers = lines.offeredLines();
    if (keepLinesOf) {
        for (CueMarker marker : AllCueMarkers) {
            const int line = CartRecord::cueLine(cue(*keepLinesOf, marker));
            if (line >= 1 && !numbers.contains(line))
                numbers << line;
        }
        // Sorting is needed only when lines may have been added, because offeredLines already
        // comes in order.
        std::sort(numbers.begin(), numbers.end());
    }
    QList<LineEntry> entries{LineEntry{QString::fromLatin1(NoLineText), 0}};
    for (int line : numbers) {
        const QString name = lines.lineName(line).trimmed();
        // A line without a name still needs its number to stand alone before any space.
        entries << LineEntry{name.isEmpty() ? QString::number(line) : QString::number(line) + u' ' + name, line};
    }
    return entries;
}

int entryIndex(const QList<LineEntry>& entries, int line)
{
    if (line < 1)
        return 0;
    for (qsizetype i = 1; i < entries.size(); ++i)
        if (entries.at(i).line == line)
            return int(i);
    return 0;
}

int typeIndex(int type)
{
    return type >= 0 && type < typeNames().size() ? type : 0;
}

int lineFromEntryText(const QString& text)
{
    const qsizetype space = text.indexOf(u' ');
    bool ok = false;
    const int line = (space < 0 ? text : text.left(space)).toInt(&ok);
    // Only the text before the first space counts, so "105 Studio feed" gives 105. "<N/A>" does
    // not parse, and anything above 0x3FF (1023, the ten line bits) is refused; both give 0.
    return ok && line >= 1 && line <= MaxCueLine ? line : 0;
}

std::uint16_t cueFromCombos(const QString& lineText, int typeIndex)
{
    // The function is named in full because the parameter shares its name. An index with no type
    // name packs as Clear.
    return pack(lineFromEntryText(lineText), HardwareCues::typeIndex(typeIndex));
}

}  // namespace HardwareCues
