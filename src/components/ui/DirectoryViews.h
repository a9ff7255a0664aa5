#pragma once

#include <QTreeWidget>

class DirectoryInterface;

// The Directory's contact list: the shared contacts and the logged-on user's own. A
// double-click opens a contact; a click on an e-mail address asks to write to it.
class DirectoryContactsView : public QTreeWidget {
    Q_OBJECT
public:
    enum Column { NameColumn, CompanyColumn, PhoneColumn, EmailColumn };

    explicit DirectoryContactsView(QWidget* parent = nullptr);
    // Fills the list afresh; empty without a Directory or a logged-on user.
    void refresh(const DirectoryInterface* directory);
    int contactId(const QTreeWidgetItem* item) const;

Q_SIGNALS:
    void contactOpened(int id);
    void emailAddressClicked(const QString& address);
};

// The Directory's website list; a double-click opens a website.
class DirectoryWebsitesView : public QTreeWidget {
    Q_OBJECT
public:
    enum Column { TitleColumn, AddressColumn };

    explicit DirectoryWebsitesView(QWidget* parent = nullptr);
    void refresh(const DirectoryInterface* directory);

Q_SIGNALS:
    void websiteOpened(int id, const QString& address);
};
