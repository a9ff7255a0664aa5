#include "components/StationChanges.h"

void StationChanges::tell(const QString& kind, const QList<qint64>& ids)
{
    QList<int> carts;
    carts.reserve(ids.size());
    for (const qint64 id : ids)
        carts << int(id);
    if (kind == cartChanged())
        Q_EMIT cartsChanged(carts);
    else if (kind == cartAdded())
        Q_EMIT cartsAdded(carts);
    else if (kind == cartDeleted())
        Q_EMIT cartsDeleted(carts);
    else if (kind == playAdded())
        Q_EMIT playsAdded(carts);
    // A kind a newer version writes is none of this one's business.
}
