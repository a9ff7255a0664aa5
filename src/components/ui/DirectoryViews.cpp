/*
 * Fills two sortable lists from a Directory, one of contacts and one of websites, keeping each
 * row's id under Qt::UserRole in its first column. Each refresh() clears its list and fills it
 * only when the Directory is open and a user is logged on. Sorting is turned off while rows are
 * added and turned back on afterwards, which re-sorts by the current sort column. A double-click
 * turns an item's id into an open signal; an id of 0 sends none.
 */
#include "components/ui/DirectoryViews.h"

#include "components/DirectoryInterface.h"

#include <QHeaderView>
#include <QRegularExpression>

namespace {

constexpr int kIdRole = Qt::UserRole;

void setUpList(QTreeWidget& list, const QStringList& headers)
{
    list.setHeaderLabels(headers);
    list.setRootIsDecorated(false);
    list.setUniformRowHeights(true);
    list.setSortingEnabled(true);
    list.sortByColumn(0, Qt::AscendingOrder);
    list.setAllColumnsShowFocus(true);
    list.header()->setStretchLastSection(true);
}

bool canList(const DirectoryInterface* directory)
{
    return directory && directory->isOpen() && directory->currentUser().has_value();
}

// The first address of a list typed as "a@b; c@d" or "a@b, c@d".
QString firstAddress(const QString& addresses)
{
    // Splits on any run of semicolons, commas or white space, so "a@b; c@d" gives "a@b", and an
    // empty or blank text gives an empty string.
    const QStringList parts = addresses.split(QRegularExpression(QStringLiteral("[;,\\s]+")), Qt::SkipEmptyParts);
    return parts.isEmpty() ? QString() : parts.first();
}

}  // namespace

DirectoryContactsView::DirectoryContactsView(QWidget* parent) : QTreeWidget(parent)
{
    setObjectName(QStringLiteral("DirectoryContactsList"));
    setUpList(*this, {QStringLiteral("Name"), QStringLiteral("Company"), QStringLiteral("Phone"),
                      QStringLiteral("E-mail")});
    connect(this, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item, int) {
        // contactId answers 0 for a missing item or one without an id, and then no signal goes
        // out.
        if (const int id = contactId(item))
            Q_EMIT contactOpened(id);
    });
    connect(this, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item, int column) {
        // Only the first address in the cell is offered, and only for a click in the e-mail
        // column.
        const QString address = firstAddress(item->text(EmailColumn));
        if (column == EmailColumn && !address.isEmpty())
            Q_EMIT emailAddressClicked(address);
    });
}

void DirectoryContactsView::refresh(const DirectoryInterface* directory)
{
    clear();
    if (!canList(directory))
        return;
    // Sorting is off while rows are added, so each new row is not sorted into place one at a time.
    setSortingEnabled(false);
    for (const DirectoryContact& contact : directory->contacts()) {
        auto* item = new QTreeWidgetItem(this);
        item->setText(NameColumn, contact.fullName);
        item->setText(CompanyColumn, contact.company);
        item->setText(PhoneColumn, contact.phoneNumbers);
        item->setText(EmailColumn, contact.emailAddresses);
        item->setData(NameColumn, kIdRole, contact.id);
        if (!contact.emailAddresses.isEmpty())
            item->setForeground(EmailColumn, palette().link());
    }
    setSortingEnabled(true);
    resizeColumnToContents(NameColumn);
}

int DirectoryContactsView::contactId(const QTreeWidgetItem* item) const
{
    return item ? item->data(NameColumn, kIdRole).toInt() : 0;
}

DirectoryWebsitesView::DirectoryWebsitesView(QWidget* parent) : QTreeWidget(parent)
{
    setObjectName(QStringLiteral("DirectoryWebsitesList"));
    setUpList(*this, {QStringLiteral("Title"), QStringLiteral("Address")});
    connect(this, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item, int) {
        // Websites use the same rule: a row without an id, which reads as 0, opens nothing.
        if (const int id = item->data(TitleColumn, kIdRole).toInt())
            Q_EMIT websiteOpened(id, item->text(AddressColumn));
    });
}

void DirectoryWebsitesView::refresh(const DirectoryInterface* directory)
{
    clear();
    if (!canList(directory))
        return;
    setSortingEnabled(false);
    for (const DirectoryWebsite& website : directory->websites()) {
        auto* item = new QTreeWidgetItem(this);
        item->setText(TitleColumn, website.title);
        item->setText(AddressColumn, website.address);
        item->setData(TitleColumn, kIdRole, website.id);
    }
    setSortingEnabled(true);
    resizeColumnToContents(TitleColumn);
}
