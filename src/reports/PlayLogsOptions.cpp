/*
 * Converts the play logs options dialog's choices to and from a settings string and checks them
 * when OK or Add is pressed. fromSettings fills in defaults where keys are missing: blank cart
 * boxes, a 24-hour period, and the whole of yesterday as the range. toSettings writes only the
 * keys that carry a choice, in the order the put calls run. refusalOnOk and addComputer return a
 * Refusal to show instead of closing the dialog or adding the computer.
 */
#include "reports/PlayLogsOptions.h"

#include "components/DayNumber.h"
#include "core/SettingsString.h"
#include "reports/PlayLogsRun.h"

#include <QStringList>

namespace {

using SettingsString::ReadSettingInt;
using SettingsString::ReadSettingNumber;
using SettingsString::ReadSettingValue;
using SettingsString::WriteSettingValue;

// Used when PlayedRec is missing or zero; it matches the "in the last day" entry of periods().
constexpr int kDefaultHours = 24;

// A box holds a cart only when its trimmed text is neither empty nor the blank cart text, so a box
// showing the blank text is left out of the settings.
bool holdsCart(const QString& box, const QString& blankCartText)
{
    const QString text = box.trimmed();
    return !text.isEmpty() && text != blankCartText;
}

// An empty or missing key gives the blank cart text, so the dialog shows the same text as for a
// cleared box.
QString boxText(const QString& settings, const QString& key, const QString& blankCartText)
{
    const QString text = ReadSettingValue(settings, key).trimmed();
    return text.isEmpty() ? blankCartText : text;
}

}  // namespace

const QList<PlayLogsOptions::Period>& PlayLogsOptions::periods()
{
    // Built once on first call and returned by reference; toSettings writes the hours of the
    // chosen entry, and fromSettings finds the entry by those hours.
    static const QList<Period> list{{QStringLiteral("in the last day"), 24},
                                    {QStringLiteral("in the last 2 days"), 48},
                                    {QStringLiteral("in the last week"), 168},
                                    {QStringLiteral("in the last 2 weeks"), 336},
                                    {QStringLiteral("in the last 30 days"), 720},
                                    {QStringLiteral("in the last 3 months"), 2160},
                                    {QStringLiteral("in the last 6 months"), 4320},
                                    {QStringLiteral("in the last year"), 8760}};
    return list;
}

PlayLogsOptions PlayLogsOptions::fromSettings(const QString& settings, const QDate& today,
                                              const QString& blankCartText)
{
    PlayLogsOptions options;
    options.startCart = boxText(settings, QStringLiteral("HDStart"), blankCartText);
    options.endCart = boxText(settings, QStringLiteral("HDEnd"), blankCartText);
    const int yesterday = DayNumber::fromDate(today) - 1;
    // Yesterday is set even in played-recently mode, so the range controls hold the whole of
    // yesterday if the user switches to a range.
    options.startDay = options.endDay = yesterday;
    const int startDay = ReadSettingInt(settings, QStringLiteral("PlayedStartD"));
    // A missing or non-positive PlayedStartD means the period form applies.
    options.playedRecently = startDay < 1;
    if (options.playedRecently) {
        int hours = ReadSettingInt(settings, QStringLiteral("PlayedRec"));
        if (hours == 0)
            hours = kDefaultHours;
        options.period = -1;
        // An hours value with no entry in the table, such as 100, leaves period at -1, which
        // refusalOnOk then refuses.
        for (qsizetype i = 0; i < periods().size(); ++i) {
            if (periods().at(i).hours == hours)
                options.period = int(i);
        }
    } else {
        options.startDay = startDay;
        options.startTime = ReadSettingNumber(settings, QStringLiteral("PlayedStartT"));
        // Without a positive PlayedEndD the end stays yesterday at EndOfDay.
        if (const int endDay = ReadSettingInt(settings, QStringLiteral("PlayedEndD")); endDay > 0) {
            options.endDay = endDay;
            options.endTime = ReadSettingNumber(settings, QStringLiteral("PlayedEndT"));
        }
    }
    options.collate = ReadSettingInt(settings, QStringLiteral("Collate")) != 0;
    const QStringList computers =
        ReadSettingValue(settings, QStringLiteral("Computers")).split(QLatin1Char('|'), Qt::SkipEmptyParts);
    for (const QString& computer : computers) {
        bool ok = false;
        const int number = computer.trimmed().toInt(&ok);
        // Items that are not numbers are skipped and repeats are dropped, so "3|x|3|5" gives [3,
        // 5].
        if (ok && !options.computers.contains(number))
            options.computers << number;
    }
    return options;
}

QString PlayLogsOptions::toSettings(const QString& blankCartText) const
{
    QString settings;
    // WriteSettingValue returns a new string, so each call replaces the whole settings text.
    const auto put = [&settings](const QString& key, const QString& value) {
        settings = WriteSettingValue(settings, key, value);
    };
    if (holdsCart(startCart, blankCartText))
        put(QStringLiteral("HDStart"), startCart.trimmed());
    if (holdsCart(endCart, blankCartText))
        put(QStringLiteral("HDEnd"), endCart.trimmed());
    if (playedRecently) {
        // An out-of-range period writes no PlayedRec, and fromSettings then reads it back as the
        // 24-hour default.
        if (period >= 0 && period < periods().size())
            put(QStringLiteral("PlayedRec"), QString::number(periods().at(period).hours));
    } else {
        put(QStringLiteral("PlayedStartD"), QString::number(startDay));
        // Ten significant digits keep the fractional time in a round trip.
        put(QStringLiteral("PlayedStartT"), QString::number(startTime, 'g', 10));
        put(QStringLiteral("PlayedEndD"), QString::number(endDay));
        put(QStringLiteral("PlayedEndT"), QString::number(endTime, 'g', 10));
    }
    if (collate)
        put(QStringLiteral("Collate"), QStringLiteral("1"));
    if (!computers.isEmpty()) {
        QStringList numbers;
        for (int computer : computers)
            numbers << QString::number(computer);
        put(QStringLiteral("Computers"), numbers.join(QLatin1Char('|')));
    }
    return settings;
}

std::optional<PlayLogsOptions::Refusal> PlayLogsOptions::refusalOnOk(bool rangeAccepted) const
{
    if (playedRecently && (period < 0 || period >= periods().size()))
        return Refusal{QStringLiteral("You must select a Played period!"), PromptIcon::Exclamation};
    if (!playedRecently && !rangeAccepted)
        return Refusal{};
    // An end box without a number (empty, or the blank cart text) is no upper bound, so only
    // a given end can be before the start.
    const qint64 end = cartBoxValue(endCart);
    // cartBoxValue reads the leading digits, so an end of "100" against a start of "200" is
    // refused, while a blank end, which gives 0, is not.
    if (end > 0 && end < cartBoxValue(startCart))
        return Refusal{QStringLiteral("Your 'End Cart' is before your 'Start Cart'"), PromptIcon::Information};
    return std::nullopt;
}

std::optional<PlayLogsOptions::Refusal> PlayLogsOptions::addComputer(int number)
{
    if (computers.contains(number))
        return Refusal{QStringLiteral("You have already added this Computer to the list!"), PromptIcon::Exclamation};
    computers << number;
    return std::nullopt;
}
