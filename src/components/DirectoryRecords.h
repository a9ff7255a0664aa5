#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

// The records the Directory keeps: contacts, users, websites and the history of events,
// with the rights a user may hold and the applications and actions the history knows.

// A Directory user's rights, each named after what it allows. The values are stored in
// the Directory file, so they never change; new rights take new bits.
enum DirectoryRight : unsigned {
    RightSaveContacts = 1u << 0,
    RightSavePersonalContacts = 1u << 1,
    RightSaveUsers = 1u << 2,
    RightViewHistory = 1u << 3,  // also the Directory history command
    RightAddCarts = 1u << 4,
    RightSettings = 1u << 5,       // the Settings menu
    RightTools = 1u << 6,          // the Tools menu
    RightScheduledLog = 1u << 7,   // the Log menu (play logs, scheduled log)
    RightViewMenu = 1u << 8,       // the View menu
    RightChangePassword = 1u << 9, // a user changing his own password
    RightDirectorySettings = 1u << 10,
    RightAudioSetup = 1u << 11,
    RightAudioLocations = 1u << 12,  // the Reredurid file locations
    RightDatabaseTools = 1u << 13,
    RightsAll = (1u << 14) - 1,
};

// The right a main-window command needs, by the menu's object name; 0 for a command any
// logged-on user may use (log-out among them) and for names not listed.
unsigned rightForMenu(const QString& menuName);

struct DirectoryUser {
    QString loginName;
    QString fullName;
    unsigned rights = 0;
    // The user's personal edit area: carts he may record into and edit freely (both 0: none).
    int firstCart = 0;
    int lastCart = 0;
    // The user's identifier: the identifier of his contact record, the owner of his
    // personal contacts. 0 for a user not saved yet.
    int id = 0;

    bool has(unsigned right) const { return (rights & right) == right; }
};

// A contact: shared (owner 0) or a user's personal contact (owner = that user's id).
// A contact with a login name is a user.
struct DirectoryContact {
    int id = 0;
    int ownerId = 0;
    QString fullName;
    QString jobTitle;
    QString company;
    QString category;
    QString address;
    QString phoneNumbers;
    QString faxNumber;
    QString mobileNumber;
    QString emailAddresses;
    QString webSites;
    QString loginName;

    bool isUser() const { return !loginName.trimmed().isEmpty(); }
    bool operator==(const DirectoryContact&) const = default;
};

struct DirectoryWebsite {
    int id = 0;
    QString title;
    QString address;
    QString category;
    QDateTime lastVisited;  // invalid when never visited
    int visitCount = 0;

    bool operator==(const DirectoryWebsite&) const = default;
};

// The applications of the suite that write to the history.
namespace DirectoryApplication {
constexpr int All = 0;  // in a query: every application
constexpr int Directory = 1;
constexpr int Reredurid = 2;
constexpr int Havrel = 4;
constexpr int Pondera = 8;
constexpr int Skellan = 16;
constexpr int Trelvik = 64;

struct Info {
    int code;
    QString name;         // shown in the history list
    QString key;          // the program's own key
    QString filterEntry;  // the entry in the history's application filter
};
const QList<Info>& all();
// "<Other>" for a code not in the table.
QString name(int code);
// The code of a key or name ("havrelv3", "Havrel v3"; any case); 0 when unknown.
int codeOf(const QString& keyOrName);
}  // namespace DirectoryApplication

// The actions the history records.
namespace DirectoryAction {
constexpr int LogIn = 1;
constexpr int LogOut = 2;
constexpr int ProgramStarted = 3;
constexpr int ProgramClosed = 4;
constexpr int ContactSaved = 10;
constexpr int ContactDeleted = 11;
constexpr int UserSaved = 12;
constexpr int PasswordChanged = 13;
constexpr int PasswordReset = 14;
constexpr int WebsiteSaved = 15;
constexpr int WebsiteDeleted = 16;
// The recorder's events (Havrel's own).
constexpr int RecordingStarted = 20;
constexpr int RecordingEnded = 21;
constexpr int NewCartRecorded = 22;
constexpr int RecordingAbandoned = 23;

struct Info {
    int code;
    QString text;
};
// The actions an application's events carry (every action for DirectoryApplication::All).
QList<Info> forApplication(int applicationCode);
QString text(int code);
}  // namespace DirectoryAction

struct DirectoryHistoryEvent {
    qint64 id = 0;
    QDateTime time;
    int applicationCode = 0;
    int actionCode = 0;
    QString actionText;
    bool systemEvent = false;
    QString loginName;
    QString notes;
    QString computerName;
    QString windowsLogin;
    bool success = true;
};

// What a history search asks the Directory for; the finer filters are the caller's.
struct DirectoryHistoryQuery {
    QDateTime from;  // inclusive
    QDateTime to;    // inclusive
    int applicationCode = DirectoryApplication::All;
    int actionCode = -1;  // -1: every action
    QString loginName;    // empty: every user; any case
};
