/*
 * Converts between a cart number and the search condition the cart details window uses, and turns
 * a cart record into the labelled lines that window shows. conditionFor and cartOf are inverses
 * for valid cart numbers. linesOf always yields the fixed lines, with times formatted by
 * seconds(), and then adds the music lines that have text.
 */
#include "players/ItemDetails.h"

#include <QRegularExpression>

namespace ItemDetails {

// For example, cart 42 gives [HDReference]="42".
QString conditionFor(int cart) { return QStringLiteral("[HDReference]=\"") + QString::number(cart) + u'"'; }

std::optional<int> cartOf(const QString& condition)
{
    // Spaces are allowed around each part and case is ignored, so ' [hdreference] = " 42 " ' still
    // reads as 42.
    static const QRegularExpression pattern(QStringLiteral(R"(^\s*\[HDReference\]\s*=\s*"\s*(\d+)\s*"\s*$)"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(condition);
    if (!match.hasMatch())
        return std::nullopt;
    bool numeric = false;
    // The digits are read as a 64-bit number and checked with isValidCartNumber before they are
    // narrowed to int. A digit string too long for qint64 sets numeric to false.
    const qint64 cart = match.captured(1).toLongLong(&numeric);
    if (!numeric || !CartRecord::isValidCartNumber(cart))
        return std::nullopt;
    return int(cart);
}

namespace {
QString seconds(float value)
{
    // Negative times are clamped to 0 and rounded to hundredths. For example, 3725.456 s gives
    // 372546 hundredths and 3725 whole seconds, which prints as "01:02:05.46".
    const qint64 hundredths = qint64(double(std::max(value, 0.0f)) * 100.0 + 0.5);
    const qint64 s = hundredths / 100;
    // A width of 2 is only a minimum, so more than 99 hours prints more digits.
    return QStringLiteral("%1:%2:%3.%4")
        .arg(s / 3600, 2, 10, QChar(u'0'))
        .arg((s / 60) % 60, 2, 10, QChar(u'0'))
        .arg(s % 60, 2, 10, QChar(u'0'))
        .arg(hundredths % 100, 2, 10, QChar(u'0'));
}
}  // namespace

QList<Line> linesOf(const CartRecord& cart)
{
    // These lines are always present, even when their text is empty. Hook is left blank unless
    // HookEnd is above 0.
    QList<Line> lines{
        {QStringLiteral("Cart"), QString::number(cart.CartNumber)},
        {QStringLiteral("Title"), cart.Description},
        {QStringLiteral("Line 2"), cart.descriptionLine(2)},
        {QStringLiteral("Line 3"), cart.descriptionLine(3)},
        {QStringLiteral("Category"), cart.Category},
        {QStringLiteral("Length"), cart.hasAudio() ? seconds(cart.Length) : QStringLiteral("(no audio)")},
        {QStringLiteral("Intro"), seconds(cart.IntroStart) + QStringLiteral(" to ") + seconds(cart.IntroEnd)},
        {QStringLiteral("Extro"), seconds(cart.Extro)},
        {QStringLiteral("Hook"), cart.HookEnd > 0 ? seconds(cart.HookStart) + QStringLiteral(" to ") + seconds(cart.HookEnd)
                                                  : QString()},
        {QStringLiteral("Out cue"), cart.OutCue},
        {QStringLiteral("Notes"), cart.Notes},
        {QStringLiteral("DAB"), cart.DabText},
        {QStringLiteral("Web notes"), cart.WebNotes},
    };
    const std::pair<QString, QString> music[] = {{QStringLiteral("Music title"), cart.MusicTitle},
                                                 {QStringLiteral("Performer"), cart.Performer},
                                                 {QStringLiteral("Composer"), cart.Composer},
                                                 {QStringLiteral("Record label"), cart.RecordLabel}};
    // The music lines come after the fixed ones, and only those with non-blank text are added.
    for (const auto& [label, text] : music)
        if (!text.trimmed().isEmpty())
            lines << Line{label, text};
    return lines;
}

}  // namespace ItemDetails
