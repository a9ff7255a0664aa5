#pragma once

#include <QObject>
#include <QString>

#include <optional>

class ComponentDialogs;

// A Directory user's rights.
enum DirectoryRight : unsigned {
    RightSaveContacts = 1u << 0,
    RightSavePersonalContacts = 1u << 1,
    RightSaveUsers = 1u << 2,
    RightViewHistory = 1u << 3,
    RightAddCarts = 1u << 4,
    RightSettings = 1u << 5,
    RightTools = 1u << 6,
    RightScheduledLog = 1u << 7,
    RightsAll = 0xFFu,
};

struct DirectoryUser {
    QString loginName;
    QString fullName;
    unsigned rights = 0;
    // The user's personal edit area: carts he may record into and edit freely.
    int firstCart = 0;
    int lastCart = 0;

    bool has(DirectoryRight right) const { return (rights & right) == right; }
};

// The Directory interface: the station's Directory database (contacts, users, websites)
// and the user logged on at this workstation. Users are kept with Argon2id password
// hashes; a new Directory asks for its first administrator, there is no built-in one.
class DirectoryInterface : public QObject {
    Q_OBJECT
public:
    DirectoryInterface(ComponentDialogs& dialogs, QObject* parent = nullptr);
    ~DirectoryInterface() override;

    void setDebugLevel(int level) { m_debugLevel = level; }
    void setProfileName(const QString& name) { m_profileName = name; }
    void setProductName(const QString& name) { m_productName = name; }

    // The Directory's folder from the profile ("Directory/Location"), else the data
    // location of the Havrel settings.
    QString folder() const;
    QString databaseFile() const;

    // Opens (creating when new) the profile's Directory. A Directory without users gets
    // its first administrator, asked for when interactive. False on failure, with the
    // reason in lastError().
    bool openDefaultDirectory(bool interactive);
    bool isOpen() const;
    void close();
    QString lastError() const { return m_lastError; }

    // Users.
    bool addUser(const DirectoryUser& user, const QString& password);
    int userCount() const;
    std::optional<DirectoryUser> findUser(const QString& loginName) const;
    // The user when the login name and password match.
    std::optional<DirectoryUser> authenticate(const QString& loginName, const QString& password) const;

    // The log-on dialog until a user logs on or it is cancelled; a first administrator
    // just created is logged on without asking again.
    bool logon();
    bool logonAs(const DirectoryUser& user);
    // Logs the current user out (nothing when nobody is logged on).
    void logUserOut();

    const std::optional<DirectoryUser>& currentUser() const { return m_currentUser; }

Q_SIGNALS:
    void contactLoggedIn(const QString& loginName, const QString& fullName);
    void contactLoggedOut(const QString& loginName);

private:
    bool openConnection(const QString& file);
    bool createSchema();
    bool createFirstAdministrator();

    ComponentDialogs& m_dialogs;
    QString m_connection;
    QString m_profileName;
    QString m_productName;
    QString m_lastError;
    int m_debugLevel = 0;
    std::optional<DirectoryUser> m_currentUser;
    std::optional<DirectoryUser> m_newAdministrator;
};
