#pragma once

#include "components/ChangeFeed.h"

#include <QList>

// The changes of the Directory, as one connection hears of them: its own at their commit,
// every other workstation's when they are polled (see ChangeFeed).
class DirectoryChanges : public ChangeFeed {
    Q_OBJECT
public:
    // What changed, by the Directory's table: contacts, users, websites, history events.
    static QString contacts() { return QStringLiteral("Contacts"); }
    static QString users() { return QStringLiteral("Users"); }
    static QString websites() { return QStringLiteral("Websites"); }
    static QString history() { return QStringLiteral("History"); }

    using ChangeFeed::ChangeFeed;

Q_SIGNALS:
    // Records of 'what' (one of the names above) were added, changed or deleted.
    void directoryChanged(const QString& what, const QList<qint64>& ids);

protected:
    void tell(const QString& kind, const QList<qint64>& ids) override;
};
