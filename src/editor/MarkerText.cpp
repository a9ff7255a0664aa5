/*
 * Converts between seconds and the fixed "hh:mm:ss.hh" text of the marker boxes. toSeconds accepts
 * only the exact eleven-character form made of ASCII digits. fromSeconds rounds to hundredths and
 * clamps the result to what two hour digits can show.
 */
#include "editor/MarkerText.h"

#include <cmath>

namespace MarkerText {

namespace {

// The value of two ASCII digits at 'at', or -1.
int twoDigits(const QString& text, int at)
{
    const QChar a = text.at(at);
    const QChar b = text.at(at + 1);
    // Comparing against '0' to '9' admits only ASCII digits, so a prompt "_" or a blank fails
    // here.
    if (a < u'0' || a > u'9' || b < u'0' || b > u'9')
        return -1;
    return (a.unicode() - u'0') * 10 + (b.unicode() - u'0');
}

}  // namespace

std::optional<double> toSeconds(const QString& text)
{
    // The size is checked first, which keeps every at() call below within the text.
    if (text.size() != 11 || text.at(2) != u':' || text.at(5) != u':' || text.at(8) != u'.')
        return std::nullopt;
    const int hours = twoDigits(text, 0);
    const int minutes = twoDigits(text, 3);
    const int seconds = twoDigits(text, 6);
    const int hundredths = twoDigits(text, 9);
    if (hours < 0 || minutes < 0 || seconds < 0 || hundredths < 0)
        return std::nullopt;
    // Whole hundredths first, so that 12.34 is the same double however it was typed.
    const qint64 total = qint64(hours) * 360000 + qint64(minutes) * 6000 + qint64(seconds) * 100 + hundredths;
    return double(total) / 100.0;
}

bool isIncomplete(const QString& text)
{
    return !toSeconds(text).has_value();
}

QString fromSeconds(double seconds)
{
    qint64 total = 0;
    if (seconds > 0.0)  // false for NaN too
        total = seconds * 100.0 >= double(MaxHundredths) ? MaxHundredths : std::llround(seconds * 100.0);
    if (total > MaxHundredths)
        total = MaxHundredths;
    const qint64 hours = total / 360000;
    const qint64 minutes = total / 6000 % 60;
    const qint64 secs = total / 100 % 60;
    const qint64 hundredths = total % 100;
    return QStringLiteral("%1:%2:%3.%4")
        .arg(hours, 2, 10, QLatin1Char('0'))
        .arg(minutes, 2, 10, QLatin1Char('0'))
        .arg(secs, 2, 10, QLatin1Char('0'))
        .arg(hundredths, 2, 10, QLatin1Char('0'));
}

}  // namespace MarkerText
