/*
 * Builds and reads the drag text for carts: the tag, an optional quoted station database name, and
 * the cart numbers joined by commas. Format removes quote marks from the name so it cannot end its
 * quoted value early. Parse accepts only text whose first word is the tag.
 */
#include "components/CartReference.h"

#include "components/CartRecord.h"
#include "components/GeneralLibrary.h"

#include <QStringList>

namespace CartReference {
namespace {
const QString kTag = QStringLiteral("!BRHardDiskItem");
}

QString Format(const QList<int>& carts, const QString& stationDatabase)
{
    QStringList numbers;
    for (int cart : carts)
        numbers << QString::number(cart);
    QString text = kTag;
    if (!stationDatabase.isEmpty())
        text += QStringLiteral(" StationDatabase=\"") + QString(stationDatabase).remove(u'"') + u'"';
    // Carts appear in the order given: carts 12 and 13 with the name Main give !BRHardDiskItem
    // StationDatabase="Main" Reference="12,13".
    return text + QStringLiteral(" Reference=\"") + numbers.join(u',') + u'"';
}

Parsed Parse(const QString& text)
{
    Parsed parsed;
    const QString trimmed = text.trimmed();
    if (trimmed.section(u' ', 0, 0) != kTag)
        return parsed;
    const QString fields = trimmed.mid(kTag.size()) + u' ';
    parsed.stationDatabase = brGeneral::GetSwitchValue(fields, QStringLiteral(" StationDatabase"));
    const QString reference = brGeneral::GetSwitchValue(fields, QStringLiteral(" Reference"));
    // Each part is trimmed and must lie in the cart range: "12, 0,x,13" yields 12 and 13, because
    // 0 is no cart and x is not a number.
    for (const QString& part : reference.split(u',', Qt::SkipEmptyParts)) {
        bool numeric = false;
        const qint64 cart = part.trimmed().toLongLong(&numeric);
        if (numeric && CartRecord::isValidCartNumber(cart))
            parsed.carts << int(cart);
    }
    return parsed;
}

}  // namespace CartReference
