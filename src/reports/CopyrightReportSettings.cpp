#include "reports/CopyrightReportSettings.h"

#include "components/CartRecord.h"
#include "components/DayNumber.h"
#include "core/SettingsString.h"

namespace {

const QString kHDStart = QStringLiteral("HDStart");
const QString kHDEnd = QStringLiteral("HDEnd");
const QString kStartDay = QStringLiteral("PlayedStartD");
const QString kStartTime = QStringLiteral("PlayedStartT");
const QString kEndDay = QStringLiteral("PlayedEndD");
const QString kEndTime = QStringLiteral("PlayedEndT");
const QString kCollate = QStringLiteral("Collate");
const QString kComputer = QStringLiteral("Computer");

QString widthKey(int column) { return QStringLiteral("CW%1").arg(column); }

// A stored number; 'fallback' when the key is absent or not a number.
double number(const QString& settings, const QString& key, double fallback)
{
    const QString text = SettingsString::ReadSettingValue(settings, key).trimmed();
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok ? value : fallback;
}

// A cart box's number: absent for an empty box, nullopt-with-flag for one that is no cart.
std::optional<int> cartOf(const QString& text, bool& valid)
{
    const QString trimmed = text.trimmed();
    valid = true;
    if (trimmed.isEmpty())
        return std::nullopt;
    bool ok = false;
    // The text is read as 64-bit, so isValidCartNumber judges the full value before it is narrowed
    // to int.
    const qint64 value = trimmed.toLongLong(&ok);
    valid = ok && CartRecord::isValidCartNumber(value);
    return valid ? std::optional<int>(int(value)) : std::nullopt;
}

}  // namespace

const std::array<int, CopyrightReportSettings::ColumnCount>& CopyrightReportSettings::defaultWidths()
{
    static const std::array<int, ColumnCount> widths{700,  1000, 800, 1000, 1000, 1000, 1000, 1000,
                                                     1000, 1000, 800, 800,  600,  800,  800};
    return widths;
}

CopyrightReportSettings CopyrightReportSettings::fromString(const QString& settings, const QDate& today)
{
    CopyrightReportSettings s;
    s.fromCart = SettingsString::ReadSettingValue(settings, kHDStart).trimmed();
    s.toCart = SettingsString::ReadSettingValue(settings, kHDEnd).trimmed();
    // DayNumber counts days, so subtracting 1 gives the day before today.
    const int yesterday = DayNumber::fromDate(today) - 1;
    const int storedStart = int(number(settings, kStartDay, 0));
    if (storedStart >= 1) {
        s.startDay = storedStart;
        s.startTime = number(settings, kStartTime, 0.0);
        // A missing end day defaults to the stored start day and a missing end time to EndOfDay,
        // so a stored start alone reports the rest of that day.
        s.endDay = int(number(settings, kEndDay, storedStart));
        s.endTime = number(settings, kEndTime, EndOfDay);
    } else {
        // With no usable start day stored, the period is the whole of yesterday, and the times
        // keep their defaults.
        s.startDay = yesterday;
        s.endDay = yesterday;
    }
    s.collate = number(settings, kCollate, 0) != 0;
    s.computer = int(number(settings, kComputer, AnyLocation));
    // A negative stored computer is read as any location, the same as no stored value.
    if (s.computer < 0)
        s.computer = AnyLocation;
    for (int column = 0; column < ColumnCount; ++column) {
        const int width = int(number(settings, widthKey(column), defaultWidths()[column]));
        // A negative width falls back to that column's default; a width of 0 is kept.
        s.widths[column] = width < 0 ? defaultWidths()[column] : width;
    }
    return s;
}

QString CopyrightReportSettings::toString() const
{
    QString settings;
    const auto put = [&settings](const QString& key, const QString& value) {
        settings = SettingsString::WriteSettingValue(settings, key, value);
    };
    bool valid = false;
    // The valid flag is not used here. An empty or invalid box is simply not stored, so it reads
    // back as empty.
    if (cartOf(fromCart, valid))
        put(kHDStart, fromCart.trimmed());
    if (cartOf(toCart, valid))
        put(kHDEnd, toCart.trimmed());
    put(kStartDay, QString::number(startDay));
    // Times are written with 10 significant digits, enough to keep fractions of a second after
    // midnight.
    put(kStartTime, QString::number(startTime, 'g', 10));
    put(kEndDay, QString::number(endDay));
    put(kEndTime, QString::number(endTime, 'g', 10));
    if (collate)
        put(kCollate, QStringLiteral("1"));
    if (computer != AnyLocation)
        put(kComputer, QString::number(computer));
    for (int column = 0; column < ColumnCount; ++column)
        if (widths[column] != defaultWidths()[column])
            put(widthKey(column), QString::number(widths[column]));
    return settings;
}

CartRangeCheck checkCartRange(const QString& fromText, const QString& toText)
{
    CartRangeCheck check;
    bool valid = false;
    const std::optional<int> first = cartOf(fromText, valid);
    if (!valid) {
        check.refusal = QStringLiteral("You must enter a valid 'From' cart number");
        check.refusalIsExclamation = true;
        return check;
    }
    const std::optional<int> last = cartOf(toText, valid);
    if (!valid) {
        check.refusal = QStringLiteral("You must enter a valid 'To' cart number");
        check.refusalIsExclamation = true;
        return check;
    }
    // An empty From box starts at the lowest cart number, and an empty To box ends at the highest.
    check.first = first.value_or(CartRecord::MinCartNumber);
    check.last = last.value_or(CartRecord::MaxCartNumber);
    // Equal numbers are allowed. This refusal keeps refusalIsExclamation false, so run() shows it
    // with the information icon.
    if (check.first > check.last)
        check.refusal = QStringLiteral("You must enter an End Cart number that is higher than the Start Cart Number");
    return check;
}
