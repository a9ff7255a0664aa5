/*
 * Stores each card's driver setting in the profile's "Hardware" group under keys made of the card
 * number and a field name, and converts offset lists to and from comma-and-range text. read()
 * takes each card on its own terms: a card whose driver name or offsets do not parse, or which
 * problemOf() objects to, is left at the default setting of kind None. write() stores all four
 * values of every card, None cards included.
 */
#include "components/hardware/HardwareCardSettings.h"

#include "components/SettingsProfile.h"

#include <QStringList>

namespace HardwareCardSettings {

namespace {
const QString kGroup = QStringLiteral("Hardware");
// The highest line offset a GPIO chip can have.
constexpr unsigned kMaxOffset = 65535;

// For example, key(3, "Chip") gives "Card3Chip".
QString key(int card, const char* what) { return QStringLiteral("Card%1%2").arg(card).arg(QLatin1String(what)); }

// The text is trimmed, so " 12 " gives 12. Anything that is not a number, or that is above
// kMaxOffset, gives nothing.
std::optional<unsigned> offset(const QString& text)
{
    bool ok = false;
    const unsigned value = text.trimmed().toUInt(&ok);
    return ok && value <= kMaxOffset ? std::optional(value) : std::nullopt;
}

// problem is written only when the caller passed one. The returned nullopt lets callers return it
// directly as an empty result.
std::nullopt_t refuse(QString* problem, const QString& why)
{
    if (problem)
        *problem = why;
    return std::nullopt;
}
}  // namespace

// None, and any value the switch does not name, falls through to "none".
QString kindName(HardwareCardSetting::Kind kind)
{
    switch (kind) {
    case HardwareCardSetting::Kind::Software: return QStringLiteral("software");
    case HardwareCardSetting::Kind::Gpio: return QStringLiteral("gpio");
    case HardwareCardSetting::Kind::None: break;
    }
    return QStringLiteral("none");
}

std::optional<HardwareCardSetting::Kind> kindFromName(const QString& name)
{
    // The match is case-insensitive after trimming, so " GPIO " gives Gpio. An empty or unknown
    // name gives nothing, and read() then leaves that card at None.
    for (auto kind : {HardwareCardSetting::Kind::None, HardwareCardSetting::Kind::Software, HardwareCardSetting::Kind::Gpio})
        if (kindName(kind).compare(name.trimmed(), Qt::CaseInsensitive) == 0)
            return kind;
    return std::nullopt;
}

HardwareCards read(const SettingsProfile& profile)
{
    HardwareCards cards;
    for (int card = 1; card <= Hardware3_FN::CardCount; ++card) {
        HardwareCardSetting& setting = cards[std::size_t(card - 1)];
        // A setting that cannot be read drives nothing rather than something unintended.
        const auto kind = kindFromName(profile.text(kGroup, key(card, "Driver")));
        // An empty or missing Offsets text parses as an empty list, which is accepted.
        const auto offsets = parseOffsets(profile.text(kGroup, key(card, "Offsets")));
        if (!kind || !offsets)
            continue;
        setting.kind = *kind;
        setting.chip = profile.text(kGroup, key(card, "Chip")).trimmed();
        setting.offsets = *offsets;
        setting.activeLow = profile.number(kGroup, key(card, "ActiveLow")) != 0;
        // A GPIO card without a chip name is reset to the default setting as a whole.
        if (!problemOf(card, setting).isEmpty())
            setting = {};
    }
    return cards;
}

void write(SettingsProfile& profile, const HardwareCards& cards)
{
    for (int card = 1; card <= Hardware3_FN::CardCount; ++card) {
        const HardwareCardSetting& setting = cards[std::size_t(card - 1)];
        profile.setValue(kGroup, key(card, "Driver"), kindName(setting.kind));
        profile.setValue(kGroup, key(card, "Chip"), setting.chip);
        profile.setValue(kGroup, key(card, "Offsets"), offsetsText(setting.offsets));
        profile.setValue(kGroup, key(card, "ActiveLow"), setting.activeLow ? 1 : 0);
    }
}

// Offsets keep the order in which they are written. "0-3, 8" gives 0, 1, 2, 3, 8. "7-0", "1-2-3",
// an empty part as in "1,,2", and a trailing comma are each refused.
std::optional<QList<unsigned>> parseOffsets(const QString& text, QString* problem)
{
    QList<unsigned> offsets;
    if (text.trimmed().isEmpty())
        return offsets;
    for (const QString& part : text.split(u',')) {
        const QStringList ends = part.split(u'-');
        const std::optional<unsigned> first = offset(ends.first());
        const std::optional<unsigned> last = ends.size() == 2 ? offset(ends.last()) : first;
        if (ends.size() > 2 || !first || !last || *last < *first)
            return refuse(problem, QStringLiteral("'%1' is not a line offset or a range of them, such as 0-7")
                                       .arg(part.trimmed()));
        // The count is checked before a range is expanded, so a text like "0-65535" is refused
        // without looping over it.
        if (offsets.size() + qsizetype(*last - *first) + 1 > Hardware3_FN::LinesPerCard)
            return refuse(problem, QStringLiteral("A card has at most %1 lines").arg(Hardware3_FN::LinesPerCard));
        for (unsigned o = *first; o <= *last; ++o) {
            // Duplicates are caught across parts as well, so "0-3,2" is refused at 2.
            if (offsets.contains(o))
                return refuse(problem, QStringLiteral("The line offset %1 is given twice").arg(o));
            offsets << o;
        }
    }
    return offsets;
}

// Runs rising by one, in list order, are written as ranges. For example, 0, 1, 2, 5, 7, 8 gives
// "0-2,5,7-8". A falling list such as 3, 2 stays "3,2".
QString offsetsText(const QList<unsigned>& offsets)
{
    QStringList parts;
    for (qsizetype i = 0; i < offsets.size();) {
        qsizetype end = i;
        while (end + 1 < offsets.size() && offsets[end + 1] == offsets[end] + 1)
            ++end;
        parts << (end == i ? QString::number(offsets[i]) : QStringLiteral("%1-%2").arg(offsets[i]).arg(offsets[end]));
        i = end + 1;
    }
    return parts.join(u',');
}

// Only a GPIO card whose chip is blank after trimming is refused. The card number appears only in
// the message.
QString problemOf(int card, const HardwareCardSetting& setting)
{
    if (setting.kind == HardwareCardSetting::Kind::Gpio && setting.chip.trimmed().isEmpty())
        return QStringLiteral("Card %1 is driven through GPIO: name its chip, such as gpiochip0").arg(card);
    return {};
}

}  // namespace HardwareCardSettings
