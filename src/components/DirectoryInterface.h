#pragma once

#include "components/DirectoryRecords.h"
#include "components/SuiteDatabase.h"

#include <QList>
#include <QObject>
#include <QSqlDatabase>
#include <QString>

#include <functional>
#include <optional>

class ComponentDialogs;
class DirectoryChanges;
class DirectoryTransaction;

// The Directory interface: the station's Directory database (contacts, users, websites,
// the history of events) and the user logged on at this workstation.
//
// Users are kept with Argon2id password hashes; a new Directory asks for its first
// administrator, there is no built-in one. Every change is checked against the rights the
// logged-on user holds in the database at that moment, whatever the caller decided before:
// a refused call changes nothing and says why in lastError(). Log-ins, log-outs and
// changes to contacts and users are written to the history; passwords and their hashes
// never are, nor to the diagnostic log.
//
// The class is defined by concern: DirectoryInterface.cpp (its place in the profile and
// opening), DirectoryLogOn.cpp (log-on, rights and the user's own password),
// DirectoryContacts.cpp (contacts and users), DirectoryWebsites.cpp and
// DirectoryHistory.cpp; what they share is in DirectoryStatements.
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
    // The station's server for the Directory ("Directory"/"Server": an ODBC connect string
    // without a database name and without a password); empty when the Directory is the
    // file in folder().
    QString serverConnect() const;
    // The Directory's name on the server ("Directory"/"DatabaseName", "Directory" unless set).
    QString serverDatabaseName() const;
    // Stores both in the profile (an empty connect string returns the workstation to the
    // file). A connect string holding a password, one naming no driver and a name not
    // allowed on the server are refused: false, the reason in lastError(), nothing written.
    bool saveServerSetting(const QString& connect, const QString& databaseName);

    // Opens (creating when new, upgrading an older file in place) the profile's
    // Directory: the file, or the database on the server when the profile names one. A
    // Directory without users gets its first administrator, asked for when interactive.
    // False on failure, with the reason in lastError().
    bool openDefaultDirectory(bool interactive);
    // The same for a Directory file named directly.
    bool openDirectoryFile(const QString& file, bool interactive);
    // The same for the Directory 'name' on a server, by an ODBC connect string; the
    // database is created when the server has none of that name.
    bool openDirectoryServer(const QString& serverConnect, const QString& name, bool interactive);
    bool isOpen() const;
    bool isServer() const;

    // The settings dialog: the Directory's folder, or its server and name. What is chosen
    // is stored in the profile and used from the next start; a refused choice is shown
    // again with the reason. Needs RightDirectorySettings. False when cancelled or refused.
    bool showSettingsDialog();
    // Asks for the old and the new password until the change is made or cancelled; a
    // wrong old password or an unusable new one is shown again with the reason.
    bool changePasswordDialog();
    void close();
    QString lastError() const { return m_lastError; }
    // The changes of the Directory: contacts, users, websites and history events this
    // connection and, polled, every other changed (see DirectoryChanges); the same object
    // whatever is opened and closed.
    DirectoryChanges& changes() const { return *m_changes; }

    // Users. Adding, changing and resetting passwords need RightSaveUsers (the first
    // administrator of an empty Directory excepted); a user keeps at least one user able
    // to save users in the Directory.
    // Adds a user with his contact record; the new id is filled in.
    bool addUser(DirectoryUser& user, const QString& password);
    // Changes a saved user (found by id): login name, full name, rights, edit area.
    bool saveUser(const DirectoryUser& user);
    bool resetPassword(const QString& loginName, const QString& newPassword);
    // The logged-on user's own password: the old one must match.
    bool changePassword(const QString& oldPassword, const QString& newPassword);
    int userCount() const;
    QList<DirectoryUser> users() const;
    std::optional<DirectoryUser> findUser(const QString& loginName) const;
    // The user when the login name and password match.
    std::optional<DirectoryUser> authenticate(const QString& loginName, const QString& password) const;

    // The log-on dialog until a user logs on or it is cancelled; a first administrator
    // just created is logged on without asking again. Wrong passwords are recorded in the
    // history as failed log-ins.
    bool logon();
    // When the profile asks for it ("Havrel"/"LogonWithSystemUser"), logs on the Directory
    // user whose login name is this computer account's name, without a password: the
    // system has already checked who is at the keyboard. False when not set or no such user.
    bool logonAsSystemUser();
    // The name of the computer account this program runs under.
    static QString systemUserName();
    // Logs on the stored user of that login name (the caller has checked the password).
    bool logonAs(const DirectoryUser& user);
    // Logs the current user out (nothing when nobody is logged on).
    void logUserOut();

    const std::optional<DirectoryUser>& currentUser() const { return m_currentUser; }

    // Contacts: the shared ones and the logged-on user's personal ones.
    QList<DirectoryContact> contacts() const;
    std::optional<DirectoryContact> findContact(int id) const;
    // Saves a new (id 0; the new id is filled in) or changed contact. A contact with a
    // login name is a user: giving one makes the contact a user (without a password until
    // one is reset) or renames him, and needs RightSaveUsers.
    bool saveContact(DirectoryContact& contact);
    // Deletes a contact (a user with his contact record).
    bool deleteContact(int id);

    // Websites. Saving and deleting need RightSaveContacts; a visited page is recorded
    // for anybody.
    QList<DirectoryWebsite> websites() const;
    bool saveWebsite(DirectoryWebsite& website);
    bool deleteWebsite(int id);
    bool addVisitedWebsite(const QString& address, const QString& title);

    // The history. startHistory takes the program's key or name ("havrelv3") and records
    // its start; its log-ins and log-outs carry its code until closeHistory records the
    // close.
    bool startHistory(const QString& application);
    bool closeHistory(const QString& application);
    int historyApplication() const { return m_application; }
    // The clock events are stamped with (empty: the system clock).
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }
    // Records a program's own event under its application code.
    bool writeHistory(int actionCode, const QString& actionText, const QString& notes, bool success,
                      bool systemEvent = false);
    // The events of the query, oldest first; needs RightViewHistory.
    bool history(const DirectoryHistoryQuery& query, QList<DirectoryHistoryEvent>& events);

Q_SIGNALS:
    void contactLoggedIn(const QString& loginName, const QString& fullName);
    void contactLoggedOut(const QString& loginName);

private:
    QSqlDatabase db() const;
    // The schema, then the first administrator of a Directory without users.
    bool finishOpen(bool interactive);
    bool createFirstAdministrator();
    bool fail(const QString& error);
    // The logged-on user as the database holds him now.
    std::optional<DirectoryUser> storedCurrentUser() const;
    bool requireLogon(const QString& what);
    bool requireRight(unsigned right, const QString& refusal);
    std::optional<DirectoryUser> userById(int id) const;
    bool keepsAnAdministrator(int changedUserId, unsigned newRights) const;
    // Writes an event in a transaction of its own.
    bool writeEvent(int application, int actionCode, const QString& notes, bool success, bool systemEvent,
                    const QString& loginName);
    // Writes an event inside the caller's transaction.
    bool writeEventInTransaction(DirectoryTransaction& transaction, int application, int actionCode,
                                 const QString& notes, bool success, bool systemEvent, const QString& loginName,
                                 const QString& actionText = {});
    bool writeDirectoryEvent(DirectoryTransaction& transaction, int actionCode, const QString& notes, bool success);
    bool insertUser(DirectoryTransaction& transaction, DirectoryUser& user, const QString& hash);
    // Checks and protects the user's new password and stores it with its history event, in
    // one transaction.
    bool storePassword(int userId, const QString& password, int actionCode, const QString& notes);

    ComponentDialogs& m_dialogs;
    SuiteDatabase m_database;
    DirectoryChanges* m_changes = nullptr;
    QString m_profileName;
    QString m_productName;
    QString m_lastError;
    int m_debugLevel = 0;
    int m_application = DirectoryApplication::Directory;
    std::optional<DirectoryUser> m_currentUser;
    std::optional<DirectoryUser> m_newAdministrator;
    std::function<QDateTime()> m_clock;
};
