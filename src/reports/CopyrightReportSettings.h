#pragma once

#include "components/DayNumber.h"

#include <QDate>
#include <QString>

#include <array>
#include <optional>

// What the copyright report searches for and how its list is laid out, read from and
// written to its settings string.
//
// Writing keeps the string short: the cart boxes only when they hold a number, Collate only
// when set, Computer only for a real computer, and a column's width only when it differs
// from the default.
struct CopyrightReportSettings {
    static constexpr int ColumnCount = 15;
    static constexpr int AnyLocation = -1;
    static constexpr double EndOfDay = DayNumber::StoredEndOfDay;
    // The list's heading row, in twips.
    static constexpr int HeadingRowHeight = 480;

    static const std::array<int, ColumnCount>& defaultWidths();

    QString fromCart;  // the boxes as typed; empty: the first or last cart
    QString toCart;
    int startDay = 0;
    double startTime = 0.0;
    int endDay = 0;
    double endTime = EndOfDay;
    int computer = AnyLocation;
    bool collate = false;
    std::array<int, ColumnCount> widths = defaultWidths();

    // Without stored values the period is the whole of the day before 'today'.
    static CopyrightReportSettings fromString(const QString& settings, const QDate& today);
    QString toString() const;

    bool operator==(const CopyrightReportSettings&) const = default;
};

// The cart range the boxes give, or the message that refuses them (with its icon kind: true
// for the exclamation of a box that is not a cart number, false for the information of a
// reversed range).
struct CartRangeCheck {
    int first = 0;
    int last = 0;
    QString refusal;
    bool refusalIsExclamation = false;

    bool ok() const { return refusal.isEmpty(); }
};
CartRangeCheck checkCartRange(const QString& fromText, const QString& toText);
