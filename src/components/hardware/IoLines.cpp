/*
 * Converts line numbers to card positions and back, parses and names line actions, matches
 * triggers against events and formats line-list text. An action's name sits at the index of its
 * LineAction value.
 */
#include "components/hardware/IoLines.h"

#include <QStringList>

namespace Hardware3_FN {

namespace {
const QStringList& actionNames()
{
    static const QStringList names{QStringLiteral("Clear"), QStringLiteral("Set"), QStringLiteral("Flash"),
                                   QStringLiteral("Pulse")};
    return names;
}
}  // namespace

std::optional<LineAddress> addressOf(int line)
{
    if (line < 1 || line > MaxLine)
        return std::nullopt;
    return LineAddress{(line - 1) / LinesPerCard + 1, (line - 1) % LinesPerCard + 1};
}

int lineAt(int card, int position) { return (card - 1) * LinesPerCard + position; }

std::optional<LineAction> actionFromText(const QString& text)
{
    const QString trimmed = text.trimmed();
    bool isNumber = false;
    const int number = trimmed.toInt(&isNumber);
    // Text that reads as a whole number must lie in 0 to 3. Any other text is matched by name
    // without regard to case, so "pulse" gives Pulse while "4" gives nothing.
    if (isNumber)
        return number >= 0 && number < actionNames().size() ? std::optional(LineAction(number)) : std::nullopt;
    for (int i = 0; i < actionNames().size(); ++i)
        if (actionNames().at(i).compare(trimmed, Qt::CaseInsensitive) == 0)
            return LineAction(i);
    return std::nullopt;
}

QString actionName(LineAction action) { return actionNames().at(int(action)); }

bool LineTrigger::matches(int type, const std::array<int, 4>& eventValues) const
{
    if (eventType != type)
        return false;
    // AnyValue on either side matches anything: trigger (1, 255, 0, 0) matches event (1, 3, 0, 0).
    for (std::size_t i = 0; i < values.size(); ++i)
        if (values[i] != AnyValue && eventValues[i] != AnyValue && values[i] != eventValues[i])
            return false;
    return true;
}

QString lineListText(int line, const QString& name)
{
    const QString trimmed = name.trimmed();
    return trimmed.isEmpty() ? QString::number(line) : QString::number(line) + u' ' + trimmed;
}

}  // namespace Hardware3_FN
