// The Directory interface: the station's websites and the pages visited.

#include "components/DirectoryInterface.h"

#include "components/DirectoryChanges.h"
#include "components/DirectorySchema.h"
#include "components/DirectoryStatements.h"

#include <QDateTime>

using namespace DirectoryStatements;

namespace {
// The column order websiteFrom() reads by index; an ORDER BY may follow.
const QString kWebsiteColumns =
    QStringLiteral("SELECT WebsiteID, Title, Address, Category, LastVisited, VisitCount FROM Websites");

const QString kNoWebsiteId = QStringLiteral("No new identifier could be given to the Website");

DirectoryWebsite websiteFrom(const QSqlQuery& q)
{
    DirectoryWebsite w;
    w.id = q.value(0).toInt();
    w.title = q.value(1).toString();
    w.address = q.value(2).toString();
    w.category = q.value(3).toString();
    const qint64 visited = q.value(4).toLongLong();
    // LastVisited holds milliseconds since the epoch; 0 means never visited and leaves lastVisited
    // invalid, as does any negative value.
    if (visited > 0)
        w.lastVisited = QDateTime::fromMSecsSinceEpoch(visited);
    w.visitCount = q.value(5).toInt();
    return w;
}
}  // namespace

QList<DirectoryWebsite> DirectoryInterface::websites() const
{
    QList<DirectoryWebsite> out;
    // An unopened Directory and a failed query both give an empty list.
    if (!isOpen())
        return out;
    QSqlQuery q(db());
    if (q.exec(kWebsiteColumns + " ORDER BY Title, WebsiteID"))
        while (q.next())
            out.append(websiteFrom(q));
    return out;
}

bool DirectoryInterface::saveWebsite(DirectoryWebsite& website)
{
    // Saving and deleting websites need the contacts right; recording a visit needs only an open
    // Directory.
    if (!requireLogon(QStringLiteral("save any Websites")) || !requireRight(RightSaveContacts, kNoContactRight))
        return false;
    if (website.address.trimmed().isEmpty())
        return fail(QStringLiteral("A Website must have an address"));
    // The write lock is taken before the existence check and nextId, so another workstation cannot
    // take the same identifier in between; an early return leaves the transaction uncommitted, and
    // its destructor rolls it back.
    DirectoryTransaction transaction(db(), m_changes);
    if (!transaction.started())
        return fail(transaction.error());
    QSqlQuery q(db());
    QString error;
    bool exists = false;
    // A nonzero id must name an existing row; an unknown one is refused rather than inserted under
    // that number.
    if (website.id != 0) {
        if (!run(q, QStringLiteral("SELECT WebsiteID FROM Websites WHERE WebsiteID = ?"), {website.id}, error))
            return fail(error);
        exists = q.next();
        if (!exists)
            return fail(QStringLiteral("The Website cannot be found in the Directory"));
    }
    // A new website (id 0) gets one more than the highest WebsiteID; nextId's 0 is refused below.
    const int id = exists ? website.id : int(nextId(db(), QStringLiteral("Websites"), QStringLiteral("WebsiteID")));
    if (id <= 0)
        return fail(kNoWebsiteId);
    const qint64 visited = website.lastVisited.isValid() ? website.lastVisited.toMSecsSinceEpoch() : 0;
    // One value list serves both statements: the UPDATE binds id last for its WHERE, and the
    // INSERT names WebsiteID last to match.
    const QVariantList fields{website.title, website.address.trimmed(), website.category, visited, website.visitCount, id};
    const bool written =
        exists ? run(q,
                     QStringLiteral("UPDATE Websites SET Title = ?, Address = ?, Category = ?, LastVisited = ?,"
                                    " VisitCount = ? WHERE WebsiteID = ?"),
                     fields, error)
               : run(q,
                     QStringLiteral("INSERT INTO Websites (Title, Address, Category, LastVisited, VisitCount, WebsiteID)"
                                    " VALUES (?, ?, ?, ?, ?, ?)"),
                     fields, error);
    if (!written)
        return fail(error);
    transaction.publish(DirectoryChanges::websites(), id);
    // A false here returns without calling fail(), leaving the save uncommitted.
    if (!writeDirectoryEvent(transaction, DirectoryAction::WebsiteSaved, website.address.trimmed(), true))
        return false;
    if (!transaction.commit())
        return fail(transaction.error());
    // The caller's record changes only after the commit, so on any failure it keeps its old id and
    // untrimmed address.
    website.id = id;
    website.address = website.address.trimmed();
    return true;
}

bool DirectoryInterface::deleteWebsite(int id)
{
    if (!requireLogon(QStringLiteral("delete any Websites")) || !requireRight(RightSaveContacts, kNoContactRight))
        return false;
    DirectoryTransaction transaction(db(), m_changes);
    QSqlQuery q(db());
    QString error;
    if (!transaction.started())
        return fail(transaction.error());
    // An empty error means the query ran but found no row, which gets the not-found text; a failed
    // query passes its own error.
    if (!run(q, QStringLiteral("SELECT Address FROM Websites WHERE WebsiteID = ?"), {id}, error) || !q.next())
        return fail(error.isEmpty() ? QStringLiteral("The Website cannot be found in the Directory") : error);
    // Read before the DELETE so the history event can name the website that is gone.
    const QString address = q.value(0).toString();
    if (!run(q, QStringLiteral("DELETE FROM Websites WHERE WebsiteID = ?"), {id}, error))
        return fail(error);
    transaction.publish(DirectoryChanges::websites(), id);
    if (!writeDirectoryEvent(transaction, DirectoryAction::WebsiteDeleted, address, true))
        return false;
    return transaction.commit() || fail(transaction.error());
}

bool DirectoryInterface::addVisitedWebsite(const QString& address, const QString& title)
{
    // Needs no log-on or right, and writes no history event.
    if (!isOpen())
        return fail(kNotOpen);
    const QString where = address.trimmed();
    if (where.isEmpty())
        return fail(QStringLiteral("A Website must have an address"));
    // m_clock, when set, replaces the system clock as the visit time.
    const qint64 now = (m_clock ? m_clock() : QDateTime::currentDateTime()).toMSecsSinceEpoch();
    DirectoryTransaction transaction(db(), m_changes);
    if (!transaction.started())
        return fail(transaction.error());
    QSqlQuery q(db());
    QString error;
    // Matched by exact trimmed address, so repeat visits to one address update a single row.
    if (!run(q, QStringLiteral("SELECT WebsiteID, Title FROM Websites WHERE Address = ?"), {where}, error))
        return fail(error);
    bool written = false;
    int id = 0;
    if (q.next()) {
        id = q.value(0).toInt();
        // An empty title keeps the stored one.
        const QString keptTitle = title.isEmpty() ? q.value(1).toString() : title;
        // VisitCount is raised in SQL under the write lock, so visits from two workstations both
        // count.
        written = run(q,
                      QStringLiteral("UPDATE Websites SET Title = ?, LastVisited = ?, VisitCount = VisitCount + 1"
                                     " WHERE WebsiteID = ?"),
                      {keptTitle, now, id}, error);
    } else {
        // An unknown address becomes a new website with a VisitCount of 1 and no Category bound.
        id = int(nextId(db(), QStringLiteral("Websites"), QStringLiteral("WebsiteID")));
        if (id <= 0)
            return fail(kNoWebsiteId);
        written = run(q,
                      QStringLiteral("INSERT INTO Websites (WebsiteID, Title, Address, LastVisited, VisitCount)"
                                     " VALUES (?, ?, ?, ?, 1)"),
                      {id, title, where, now}, error);
    }
    if (!written)
        return fail(error);
    transaction.publish(DirectoryChanges::websites(), id);
    return transaction.commit() || fail(transaction.error());
}
