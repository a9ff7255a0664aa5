#pragma once

#include "components/ChangeFeed.h"

#include <QList>

// The changes of the Station Database, as one connection hears of them: its own at their
// commit, every other workstation's when they are polled (see ChangeFeed). A window that
// shows carts or plays listens here and refreshes what it shows; nobody polls the carts.
class StationChanges : public ChangeFeed {
    Q_OBJECT
public:
    // The kinds of change in the change table.
    static QString cartChanged() { return QStringLiteral("CartChanged"); }
    static QString cartAdded() { return QStringLiteral("CartAdded"); }
    static QString cartDeleted() { return QStringLiteral("CartDeleted"); }
    static QString playAdded() { return QStringLiteral("PlayAdded"); }

    using ChangeFeed::ChangeFeed;

Q_SIGNALS:
    // Stored carts whose record changed (details, audio, pictures, last plays).
    void cartsChanged(const QList<int>& carts);
    void cartsAdded(const QList<int>& carts);
    void cartsDeleted(const QList<int>& carts);
    // Plays were logged of these carts.
    void playsAdded(const QList<int>& carts);

protected:
    void tell(const QString& kind, const QList<qint64>& ids) override;
};
