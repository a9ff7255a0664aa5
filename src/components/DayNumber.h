#pragma once

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <cmath>

// Day numbers: whole days since 30 December 1899, the day count the play logs, report
// settings and air dates are kept in. Times of day are seconds after midnight. A date-time
// kept as one number is the day number plus the fraction of the day (local time).
namespace DayNumber {

inline QDate epoch() { return QDate(1899, 12, 30); }

// A day runs from its midnight up to the next, that next midnight not included: every time of
// day is below this, and a period that runs to a day's end runs to this.
constexpr double SecondsPerDay = 86400.0;
// The end time a period that runs to its last day's end is stored with (the report settings
// keep it): a time in the day's last second, a second the play search takes in whole.
constexpr double StoredEndOfDay = 86399.99;

// The first day a day number can give: day 0 stands for "no date", and the days before it
// have no day number the Station Database keeps.
constexpr int FirstDay = 1;
inline QDate firstDate() { return epoch().addDays(FirstDay); }

// The day number of a date; 0 for a null date (the "no date" of the stored records).
inline int fromDate(const QDate& date) { return date.isValid() ? static_cast<int>(epoch().daysTo(date)) : 0; }

// The date of a day number.
inline QDate toDate(int dayNumber) { return epoch().addDays(dayNumber); }

// Seconds after midnight of a time (milliseconds kept as the fraction).
inline double secondsOfDay(const QTime& time) { return time.isValid() ? time.msecsSinceStartOfDay() / 1000.0 : 0.0; }

// A date-time as one number: day number + fraction of the day; 0 for an invalid date-time.
inline double fromDateTime(const QDateTime& when)
{
    if (!when.isValid())
        return 0.0;
    return fromDate(when.date()) + secondsOfDay(when.time()) / 86400.0;
}

// The date-time of such a number, to the nearest second; invalid for 0 (no date).
inline QDateTime toDateTime(double value)
{
    if (value == 0.0 || !std::isfinite(value))
        return {};
    const double day = std::floor(value);
    qint64 seconds = std::llround((value - day) * 86400.0);
    QDate date = toDate(static_cast<int>(day));
    if (seconds >= 86400) {
        date = date.addDays(1);
        seconds -= 86400;
    }
    return QDateTime(date, QTime(0, 0).addSecs(static_cast<int>(seconds)));
}

}  // namespace DayNumber
