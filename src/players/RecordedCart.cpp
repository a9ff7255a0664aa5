#include "players/RecordedCart.h"

#include "components/CartStore.h"

#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <unistd.h>

namespace RecordedCart {

namespace {

// The title the cart gets: the recorded one, unless the cart has been given a title of
// its own since recording began.
bool keepsItsTitle(const CartRecord& record, const Details& details)
{
    if (details.titleAtStart)
        return record.Description != *details.titleAtStart && record.Description != kPlaceholderTitle;
    return !record.Description.isEmpty() && record.Description != kPlaceholderTitle;
}

// A second name for the recording, handed to the store to rename into place: whatever
// happens there, the recording itself stays until the cart holds it. Empty when the file
// system has no hard links (the store then copies it).
QString handOverName(const QString& file)
{
    const QFileInfo info(file);
    const QString link = info.absolutePath() + "/." + info.completeBaseName() + ".store." + info.suffix();
    QFile::remove(link);
    return ::link(QFile::encodeName(file).constData(), QFile::encodeName(link).constData()) == 0 ? link : QString();
}

}  // namespace

int store(CartStore& store, int cart, const QString& file, const Details& details, CartRecord* stored)
{
    const auto edit = [&details](CartRecord& record) {
        if (!keepsItsTitle(record, details))
            record.Description = kRecordedTitle;
        if (!details.userName.isEmpty())
            record.DescriptionLine[0] = QStringLiteral("By ") + details.userName;
        record.DescriptionLine[1] = QStringLiteral("On ") + details.computerName;
    };
    const QString handOver = handOverName(file);
    const int result = handOver.isEmpty() ? store.saveCart(cart, edit, file, stored)
                                          : store.saveCart(cart, edit, handOver, stored, true);
    QFile::remove(handOver);
    if (result == 0)
        QFile::remove(file);
    return result;
}

QString lengthText(double seconds)
{
    const qint64 tenths = std::llround(std::max(0.0, seconds) * 10.0);
    return QStringLiteral("%1:%2.%3").arg(tenths / 600).arg(tenths / 10 % 60, 2, 10, QLatin1Char('0')).arg(tenths % 10);
}

}  // namespace RecordedCart
