#pragma once

#include <QString>

#include <optional>

// The time text of the marker boxes: hours, minutes, seconds and hundredths,
// "hh:mm:ss.hh". Hours do not wrap at 24 (a long recording keeps counting), but the box
// holds two digits of them, so the longest time it can show is 99:59:59.99.
namespace MarkerText {

// The mask the marker boxes use: two digits each for hours, minutes and seconds and
// two for the hundredths, "_" where nothing has been typed yet.
inline constexpr char InputMask[] = "99:99:99.99;_";
inline constexpr QChar PromptChar = u'_';

// The longest time a box can show, in hundredths of a second (99:59:59.99).
inline constexpr qint64 MaxHundredths = 99LL * 360000 + 59 * 6000 + 59 * 100 + 99;

// Seconds from a complete text "hh:mm:ss.hh" (each part two ASCII digits). Minutes and
// seconds are taken as typed, so "00:75:00.00" is 4,500 seconds: the box's limits are
// applied afterwards, never a refusal here. Absent for any text that is not complete:
// empty, holding the prompt "_" or blanks, or not of that form.
std::optional<double> toSeconds(const QString& text);

// True when the text is not yet a whole time (see toSeconds): such a text is never stored.
bool isIncomplete(const QString& text);

// The canonical text of a time, rounded to the nearest hundredth. Negative or
// not-a-number times give "00:00:00.00"; times beyond 99:59:59.99 give that.
QString fromSeconds(double seconds);

}  // namespace MarkerText
