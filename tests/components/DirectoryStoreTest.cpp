/*
 * Tests the Directory kept in a SQLite file: upgrading a file that has only a users table in
 * place, refusing a file of a newer schema, storing hostile text literally, rights that the store
 * itself checks with refused calls leaving every row unchanged, personal contacts seen and deleted
 * only by their owner, history searchable by period, user and application under an injected clock,
 * passwords never written in clear, two interfaces sharing one file, and refusing a website when
 * no new id can be given. rawSql plants and reads rows through a separate SQLite connection, so
 * checks read the file itself rather than the interface's answers. openAsAdmin and switchToNewUser
 * put each test in a known logged-on state before it acts.
 */
#include "components/DirectoryInterface.h"
#include "components/DirectorySchema.h"
#include "components/PasswordHash.h"
#include "support/ScriptedComponentDialogs.h"
#include "support/TestEnvironment.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>

namespace {

const QString kAdminPassword = QStringLiteral("correct horse battery");
const QString kUserPassword = QStringLiteral("plain user secret");
// Mixes a quote-closing SQL fragment, double quotes, LIKE wildcards, a backslash, a non-ASCII
// letter and a newline; it must round-trip unchanged through every field it is put in.
const QString kHostile = QStringLiteral("Robert'); DROP TABLE Contacts;-- \"x\" %_ \\ \u00e9\n2nd line");

// Runs statements on a Directory file through a connection of our own.
QVariantList rawSql(const QString& file, const QStringList& statements)
{
    // One fixed connection name is reused; removing it at the end of every call lets the next call
    // add it again.
    const QString connection = QStringLiteral("directory-store-test-raw");
    QVariantList firstColumn;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(file);
        // If the file cannot be opened no statement runs and an empty list comes back, which then
        // fails the caller's equality checks.
        if (db.open()) {
            QSqlQuery q(db);
            for (const QString& sql : statements) {
                EXPECT_TRUE(q.exec(sql)) << sql.toStdString();
                // The first column of every row of every SELECT is appended in order into one
                // list; other statements add nothing.
                while (q.isSelect() && q.next())
                    firstColumn << q.value(0);
            }
        }
        // The handle is closed inside the scope and removeDatabase runs only after this copy of it
        // is destroyed.
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    return firstColumn;
}

class DirectoryStoreTest : public HavrelTest {
protected:
    // Every test in this fixture uses this one file; openAsAdmin checks whether it exists yet.
    QString file() const { return path("dir/Directory.mdb"); }

    // A Directory with its first administrator "Admin", logged on, its program started.
    std::unique_ptr<DirectoryInterface> openAsAdmin()
    {
        auto directory = std::make_unique<DirectoryInterface>(dialogs);
        // Only a file not yet there is created, which asks for the first administrator; a later
        // openAsAdmin on the same file queues no answer.
        if (!QFileInfo::exists(file()))
            dialogs.answerFirstAdministrator(Credentials{"Admin", kAdminPassword});
        // EXPECT rather than ASSERT, because GoogleTest's ASSERT macros can only be used in
        // functions returning void.
        EXPECT_TRUE(directory->openDirectoryFile(file(), true)) << directory->lastError().toStdString();
        EXPECT_TRUE(directory->startHistory("havrelv3")) << directory->lastError().toStdString();
        // Authenticating then calling logonAs logs the administrator on without any dialog,
        // whether the file was just made or already existed.
        const auto admin = directory->authenticate("Admin", kAdminPassword);
        EXPECT_TRUE(admin && directory->logonAs(*admin));
        return directory;
    }

    // Adds a user (as the logged-on administrator) and logs him on.
    DirectoryUser switchToNewUser(DirectoryInterface& directory, const QString& login, unsigned rights)
    {
        // Every added user gets the same password, no carts (0 and 0) and the login plus " Smith"
        // as full name.
        DirectoryUser user{login, login + " Smith", rights, 0, 0};
        EXPECT_TRUE(directory.addUser(user, kUserPassword)) << directory.lastError().toStdString();
        // The user is returned as addUser left it, so callers can use its id, e.g. as the owner of
        // a personal contact.
        EXPECT_TRUE(directory.logonAs(user));
        return user;
    }

    static DirectoryContact contact(const QString& name, int owner = 0)
    {
        // Owner 0 is what the tests use for a shared contact, a user's id for a personal one.
        DirectoryContact c;
        c.fullName = name;
        c.ownerId = owner;
        return c;
    }

    ScriptedComponentDialogs dialogs;
};

}  // namespace

TEST_F(DirectoryStoreTest, UsersOnlyFileIsUpgradedInPlaceKeepingItsUsers)
{
    // The hash comes from the current PasswordHash, so the planted old rows hold hashes the
    // upgraded store can still check.
    const QString adminHash = PasswordHash::hash(kAdminPassword);
    // writeFile gives an empty file whose path rawSql opens; the statements build the older
    // users-only layout, with a case-insensitive login key, and two users with old rights numbers.
    rawSql(writeFile(file(), {}),
           {"CREATE TABLE Users (LoginName TEXT NOT NULL PRIMARY KEY COLLATE NOCASE, FullName TEXT NOT NULL DEFAULT '',"
            " PasswordHash TEXT NOT NULL, Rights INTEGER NOT NULL DEFAULT 0, FirstCart INTEGER NOT NULL DEFAULT 0,"
            " LastCart INTEGER NOT NULL DEFAULT 0)",
            "INSERT INTO Users VALUES ('Admin', 'Administrator', '" + adminHash + "', 255, 0, 0)",
            "INSERT INTO Users VALUES ('bob', 'Bob Jones', '" + adminHash + "', 1, 100, 199)"});

    DirectoryInterface directory(dialogs);
    // A non-interactive open must upgrade the file in place with no dialog at all.
    ASSERT_TRUE(directory.openDirectoryFile(file(), false)) << directory.lastError().toStdString();

    // Exactly one version row, holding the current version, is expected after the upgrade.
    EXPECT_EQ(rawSql(file(), {"SELECT Version FROM SchemaVersion"}), QVariantList{DirectorySchema::CurrentVersion});
    // The login is found regardless of case, as in the old table's NOCASE key.
    const auto admin = directory.authenticate("ADMIN", kAdminPassword);
    ASSERT_TRUE(admin);
    EXPECT_EQ(admin->rights, unsigned(RightsAll));
    const auto bob = directory.findUser("Bob");
    ASSERT_TRUE(bob);
    EXPECT_EQ(bob->fullName, "Bob Jones");
    // The old rights numbers are expected to come out as these rights of the current store.
    EXPECT_EQ(bob->rights, unsigned(RightSaveContacts | RightViewMenu | RightChangePassword));
    EXPECT_EQ(bob->firstCart, 100);
    EXPECT_EQ(bob->lastCart, 199);
    // Each upgraded user is expected to get a contact with the same id carrying the login name.
    ASSERT_TRUE(directory.findContact(bob->id));
    EXPECT_EQ(directory.findContact(bob->id)->loginName, "bob");
    // The upgraded file is left in SQLite's write-ahead logging journal mode.
    EXPECT_EQ(rawSql(file(), {"PRAGMA journal_mode"}), QVariantList{"wal"});
    directory.close();

    // Opening again neither upgrades nor adds anything.
    ASSERT_TRUE(directory.openDirectoryFile(file(), false));
    // Opening again must neither upgrade nor add users: still the two planted ones.
    EXPECT_EQ(directory.userCount(), 2);
}

TEST_F(DirectoryStoreTest, FileOfANewerVersionIsRefusedAndLeftAsItWas)
{
    // A file holding nothing but a version table at 99.
    rawSql(writeFile(file(), {}), {"CREATE TABLE SchemaVersion (Version INTEGER NOT NULL)",
                                   "INSERT INTO SchemaVersion VALUES (99)"});
    // A byte copy of the file taken before the open, to prove the refusal wrote nothing.
    const QByteArray before = readFile(file());
    DirectoryInterface directory(dialogs);

    EXPECT_FALSE(directory.openDirectoryFile(file(), true));
    EXPECT_TRUE(directory.lastError().contains("newer version")) << directory.lastError().toStdString();
    EXPECT_FALSE(directory.isOpen());
    EXPECT_EQ(readFile(file()), before);
}

TEST_F(DirectoryStoreTest, ContactsUsersAndWebsitesRoundTripHostileTextLiterally)
{
    auto directory = openAsAdmin();
    DirectoryContact c;
    c.fullName = kHostile;
    c.jobTitle = "Producer";
    c.company = "Havrel FM";
    c.category = "Music\r\nPress";
    c.address = "1 High St\r\nTown";
    c.phoneNumbers = "01234 567890";
    c.faxNumber = "01234 567891";
    c.mobileNumber = "07700 900000";
    c.emailAddresses = "a@example.org\r\nb@example.org";
    c.webSites = "https://example.org/?a=1&b='2'";
    ASSERT_TRUE(directory->saveContact(c)) << directory->lastError().toStdString();
    ASSERT_GT(c.id, 0);
    // The save fills in the id, and the whole contact read back must equal the one saved, hostile
    // text and line breaks included.
    EXPECT_EQ(directory->findContact(c.id), c);
    c.jobTitle = "Head of Music";
    // Saving with the id already set updates that contact instead of adding another.
    ASSERT_TRUE(directory->saveContact(c));
    EXPECT_EQ(directory->findContact(c.id), c);

    // The login holds a quote, a double quote and an SQL comment; the user owns carts 500 to 599.
    DirectoryUser user{"o'brien\"; --", kHostile, RightSaveContacts | RightAddCarts, 500, 599};
    ASSERT_TRUE(directory->addUser(user, kUserPassword)) << directory->lastError().toStdString();
    // Looking the user up in upper case finds the mixed-case login and returns its stored
    // spelling.
    const auto stored = directory->findUser("O'BRIEN\"; --");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->loginName, user.loginName);
    EXPECT_EQ(stored->fullName, kHostile);
    EXPECT_EQ(stored->rights, user.rights);
    EXPECT_EQ(stored->firstCart, 500);
    EXPECT_EQ(stored->lastCart, 599);
    EXPECT_TRUE(directory->authenticate(user.loginName, kUserPassword));
    DirectoryUser renamed = *stored;
    renamed.loginName = "obrien";
    renamed.rights |= RightViewHistory;
    // saveUser matches by id, so the login name changes and the old name no longer finds anyone.
    ASSERT_TRUE(directory->saveUser(renamed)) << directory->lastError().toStdString();
    EXPECT_EQ(directory->findUser("obrien")->rights, renamed.rights);
    EXPECT_FALSE(directory->findUser(user.loginName));
    // A second user of the same login name in another case is refused.
    DirectoryUser twin{"OBRIEN", "Twin", 0, 0, 0};
    // A login differing only in case is refused, leaving the administrator and the renamed user as
    // the only two.
    EXPECT_FALSE(directory->addUser(twin, kUserPassword));
    EXPECT_EQ(directory->userCount(), 2);

    DirectoryWebsite site{0, kHostile, "https://example.org/'; DROP TABLE Websites;--", "News", {}, 0};
    ASSERT_TRUE(directory->saveWebsite(site)) << directory->lastError().toStdString();
    // Visiting an address already saved updates that row's title and counts one visit; a new
    // address adds a second row.
    ASSERT_TRUE(directory->addVisitedWebsite(site.address, "New title"));
    ASSERT_TRUE(directory->addVisitedWebsite("https://other.example.org/", ""));
    const QList<DirectoryWebsite> sites = directory->websites();
    ASSERT_EQ(sites.size(), 2);
    // The order websites() returns is not relied on; the visited row is picked by id.
    const DirectoryWebsite& visited = sites[sites[0].id == site.id ? 0 : 1];
    EXPECT_EQ(visited.address, site.address);
    EXPECT_EQ(visited.title, "New title");
    // Saved with a count of 0, one visit makes it 1 and sets the last-visited time.
    EXPECT_EQ(visited.visitCount, 1);
    EXPECT_TRUE(visited.lastVisited.isValid());

    const QList<DirectoryContact> all = directory->contacts();
    EXPECT_EQ(all.size(), 3);  // the administrator, the contact and the new user
}

TEST_F(DirectoryStoreTest, RightsAreCheckedByTheStoreAndARefusalChangesNothing)
{
    auto directory = openAsAdmin();
    DirectoryContact shared = contact("Shared");
    ASSERT_TRUE(directory->saveContact(shared));
    DirectoryUser admin = *directory->findUser("Admin");

    // One refused call: a label for the trace, the rights of the user who tries it, the attempt
    // returning whether it succeeded, and the lastError it must leave.
    struct Case {
        const char* what;
        unsigned rights;
        std::function<bool(DirectoryInterface&, const DirectoryUser& me)> attempt;
        QString refusal;
    };
    const QString noUsers = "You do not have the nescessary Security Permissions to save Users into the Directory";
    const QString noContacts = "You do not have the nescessary Security Permissions to save Contacts into the Directory";
    const QString noPersonal =
        "You do not have the nescessary Security Permissions to save Personal Contacts into the Directory";
    // Each case's user lacks exactly one right; the first five cases lack only the right to save
    // users.
    const unsigned allButUsers = RightsAll & ~RightSaveUsers;
    const std::vector<Case> cases{
        {"add a user", allButUsers,
         [](DirectoryInterface& d, const DirectoryUser&) {
             DirectoryUser u{"eve", "Eve", RightsAll, 0, 0};
             return d.addUser(u, kUserPassword);
         },
         noUsers},
        {"raise own rights", allButUsers,
         [](DirectoryInterface& d, const DirectoryUser& me) {
             DirectoryUser u = me;
             u.rights = RightsAll;
             return d.saveUser(u);
         },
         noUsers},
        {"reset a password", allButUsers,
         [](DirectoryInterface& d, const DirectoryUser&) { return d.resetPassword("Admin", "taken over!"); }, noUsers},
        {"make a contact a user", allButUsers,
         [&](DirectoryInterface& d, const DirectoryUser&) {
             DirectoryContact c = *d.findContact(shared.id);
             // Giving a contact a login name makes it a user, so the right to save users is needed
             // even with the right to save contacts.
             c.loginName = "shared";
             return d.saveContact(c);
         },
         noUsers},
        {"edit a user's contact", allButUsers,
         [&](DirectoryInterface& d, const DirectoryUser&) {
             // The administrator's contact shares the user's id, and editing it is refused as a
             // change to a user.
             DirectoryContact c = *d.findContact(admin.id);
             c.jobTitle = "Ex-administrator";
             return d.saveContact(c);
         },
         noUsers},
        {"save a shared contact", RightsAll & ~RightSaveContacts,
         [&](DirectoryInterface& d, const DirectoryUser&) {
             DirectoryContact c = *d.findContact(shared.id);
             c.company = "Changed";
             return d.saveContact(c);
         },
         noContacts},
        {"save a new shared contact", RightsAll & ~RightSaveContacts,
         [](DirectoryInterface& d, const DirectoryUser&) {
             DirectoryContact c = contact("New, shared");
             // A new contact with owner 0 is shared, so it needs the right to save contacts like
             // an edit does.
             return d.saveContact(c);
         },
         noContacts},
        {"save a personal contact", RightsAll & ~RightSavePersonalContacts,
         [](DirectoryInterface& d, const DirectoryUser& me) {
             // Even a contact owned by the user himself needs the right to save personal contacts.
             DirectoryContact c = contact("Mine", me.id);
             return d.saveContact(c);
         },
         noPersonal},
        {"delete a shared contact", RightsAll & ~RightSaveContacts,
         [&](DirectoryInterface& d, const DirectoryUser&) { return d.deleteContact(shared.id); },
         "You do not have the correct permissions to delete Contacts"},
        {"read the history", RightsAll & ~RightViewHistory,
         [](DirectoryInterface& d, const DirectoryUser&) {
             QList<DirectoryHistoryEvent> events;
             return d.history({}, events);
         },
         "You do not have the nescessary Security Permissions to view the Directory History"},
    };
    // Everything a refused call might have changed, in one value.
    const QString kRecords = QStringLiteral(
        "SELECT (SELECT GROUP_CONCAT(ContactID || OwnerID || FullName || Company || JobTitle, '|') FROM Contacts)"
        " || '#' || (SELECT GROUP_CONCAT(LoginName || Rights || PasswordHash, '|') FROM Users)");
    // n gives every case a fresh login (user1, user2, ...), as the users made by earlier cases
    // stay in the file.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from the administrator, since only he may add the case's user.
        ASSERT_TRUE(directory->logonAs(admin));
        const DirectoryUser me = switchToNewUser(*directory, QStringLiteral("user%1").arg(++n), c.rights);
        // The snapshot joins every contact's id, owner, name, company and job title and every
        // user's login, rights and hash into one value, with '|' between rows and '#' between the
        // tables, so one comparison catches any change.
        const QVariantList before = rawSql(file(), {kRecords});
        EXPECT_FALSE(c.attempt(*directory, me));
        EXPECT_EQ(directory->lastError(), c.refusal);
        EXPECT_EQ(rawSql(file(), {kRecords}), before);
    }

    // Nobody logged on: nothing may be saved.
    directory->logUserOut();
    DirectoryContact anonymous = contact("Anonymous");
    // After logging out no user is current, and saving is refused with its own message.
    EXPECT_FALSE(directory->saveContact(anonymous));
    EXPECT_EQ(directory->lastError(), "You must be logged in to the Brindle Directory before you can save any Contacts");
}

TEST_F(DirectoryStoreTest, PersonalContactsBelongToTheirOwner)
{
    auto directory = openAsAdmin();
    const DirectoryUser admin = *directory->findUser("Admin");
    const DirectoryUser bob = switchToNewUser(*directory, "bob", RightSavePersonalContacts);
    DirectoryContact mine = contact("Bob's dentist", bob.id);
    ASSERT_TRUE(directory->saveContact(mine)) << directory->lastError().toStdString();
    // Bob may not hand a personal contact to somebody else.
    DirectoryContact forAdmin = contact("Planted", admin.id);
    // A personal contact owned by another user is refused, even though Bob may save personal
    // contacts.
    EXPECT_FALSE(directory->saveContact(forAdmin));

    ASSERT_TRUE(directory->logonAs(admin));
    // The administrator sees Bob's personal contact neither by its id nor in the full list.
    EXPECT_FALSE(directory->findContact(mine.id));
    for (const DirectoryContact& c : directory->contacts())
        EXPECT_NE(c.id, mine.id);

    // Without the right to save contacts, Bob may still delete his own personal contact.
    ASSERT_TRUE(directory->logonAs(bob));
    // Bob has no right to save contacts, yet deleting his own personal contact is allowed.
    EXPECT_TRUE(directory->deleteContact(mine.id)) << directory->lastError().toStdString();
    EXPECT_FALSE(directory->findContact(mine.id));
}

TEST_F(DirectoryStoreTest, LogInsAndLogOutsAreRecordedAndSearchableByPeriodUserAndApplication)
{
    // The clock starts at 09:00 on a fixed day, called day 1 below.
    QDateTime now(QDate(2024, 3, 1), QTime(9, 0));
    auto directory = std::make_unique<DirectoryInterface>(dialogs);
    // The lambda captures now by reference, so each later addDays moves the time stamped on the
    // events written after it.
    directory->setClock([&now] { return now; });
    dialogs.answerFirstAdministrator(Credentials{"Admin", kAdminPassword});
    ASSERT_TRUE(directory->openDirectoryFile(file(), true));
    ASSERT_TRUE(directory->startHistory("havrelv3"));
    // Both answers are queued now: the log-on on day 1 uses neither, as the new administrator is
    // logged on, and the log-on on day 2 uses both, the wrong password first.
    dialogs.answerLogon(Credentials{"admin", "wrong password"}).answerLogon(Credentials{"admin", kAdminPassword});
    ASSERT_TRUE(directory->logon());  // the new administrator, without asking
    directory->logUserOut();
    now = now.addDays(1);
    ASSERT_TRUE(directory->logon());  // one wrong password, then the right one
    now = now.addDays(1);
    // An event of the program's own choosing, with its action code, text, notes and success flag,
    // logged under the program while its history is started.
    ASSERT_TRUE(directory->writeHistory(40, "Cart Saved", "Cart 1234", true));
    directory->logUserOut();
    // Closing the history writes the Program Closed system event, which has no login name.
    ASSERT_TRUE(directory->closeHistory("havrelv3"));
    now = now.addDays(1);
    // A log-on on day 4, after the program closed, is recorded under the Directory itself.
    ASSERT_TRUE(directory->logonAs(*directory->findUser("Admin")));

    // Searches from midnight of `from` to 23:59:59 of `to` for an application, an action (-1 for
    // any) and a login, and formats each event as day, application, action text, login, notes, OK
    // or FAIL! and " system" for system events; empty notes or login leave two spaces.
    const auto search = [&](const QDate& from, const QDate& to, int app, int action, const QString& login) {
        QList<DirectoryHistoryEvent> events;
        EXPECT_TRUE(directory->history({QDateTime(from, QTime(0, 0)), QDateTime(to, QTime(23, 59, 59)), app, action, login},
                                       events))
            << directory->lastError().toStdString();
        QStringList lines;
        for (const DirectoryHistoryEvent& e : events)
            lines << QStringLiteral("%1 %2 %3 %4 %5 %6%7")
                         .arg(e.time.date().day())
                         .arg(DirectoryApplication::name(e.applicationCode), e.actionText, e.loginName, e.notes)
                         .arg(e.success ? "OK" : "FAIL!", e.systemEvent ? " system" : "");
        return lines;
    };
    const QDate day1(2024, 3, 1), day2(2024, 3, 2), day3(2024, 3, 3);
    // Days 2 and 3 for the program: the failed and the good log-in, the planted event, the log-out
    // and the close, in time order.
    EXPECT_EQ(search(day2, day3, DirectoryApplication::Havrel, -1, {}),
              (QStringList{"2 Havrel v3 Log In Admin Wrong password FAIL!", "2 Havrel v3 Log In Admin  OK",
                           "3 Havrel v3 Cart Saved Admin Cart 1234 OK", "3 Havrel v3 Log Out Admin  OK",
                           "3 Havrel v3 Program Closed   OK system"}));
    // The login filter "ADMIN" matches "Admin" regardless of case, and day 1 holds one log-out.
    EXPECT_EQ(search(day1, day1, DirectoryApplication::All, DirectoryAction::LogOut, "ADMIN"),
              QStringList{"1 Havrel v3 Log Out Admin  OK"});
    // On day 1 only the creation of the first administrator belongs to the Directory; the program
    // start, log-in and log-out belong to the program.
    EXPECT_EQ(search(day1, day1, DirectoryApplication::Directory, -1, {}),
              QStringList{"1 Directory User Saved  Added user 'Admin' OK"});
    // An unknown login gives an empty result, not a failure.
    EXPECT_TRUE(search(day1, day3, DirectoryApplication::All, -1, "nobody").isEmpty());
    // After the program's close, log-ins are the Directory's own.
    EXPECT_EQ(search(day3.addDays(1), day3.addDays(1), DirectoryApplication::All, -1, {}),
              QStringList{"4 Directory Log In Admin  OK"});
}

TEST_F(DirectoryStoreTest, PasswordChangeNeedsTheOldPasswordAndNoPasswordIsEverWritten)
{
    // Log messages are collected from here on so logTexts() can be searched for secrets at the
    // end.
    enableLog();
    auto directory = openAsAdmin();
    const DirectoryUser bob = switchToNewUser(*directory, "bob", RightChangePassword);
    const QString newPassword = QStringLiteral("bob's new secret");

    EXPECT_FALSE(directory->changePassword("not the password", newPassword));
    EXPECT_EQ(directory->lastError(), "The old password is not correct.");
    // A too-short new password is refused too, and after both refusals the old password still
    // works.
    EXPECT_FALSE(directory->changePassword(kUserPassword, "short"));
    EXPECT_TRUE(directory->authenticate("bob", kUserPassword));

    ASSERT_TRUE(directory->changePassword(kUserPassword, newPassword)) << directory->lastError().toStdString();
    EXPECT_FALSE(directory->authenticate("bob", kUserPassword));
    EXPECT_TRUE(directory->authenticate("bob", newPassword));

    ASSERT_TRUE(directory->logonAs(*directory->findUser("Admin")));
    // The administrator may reset another user's password without the old one, and the login is
    // found regardless of case.
    ASSERT_TRUE(directory->resetPassword("BOB", "reset by the admin"));
    EXPECT_TRUE(directory->authenticate("bob", "reset by the admin"));

    // The last user who may save users keeps that right.
    DirectoryUser admin = *directory->findUser("Admin");
    admin.rights = RightViewHistory;
    // Bob lacks the right to save users, so the administrator is the last who has it and may not
    // give it up.
    EXPECT_FALSE(directory->saveUser(admin));
    EXPECT_TRUE(directory->findUser("Admin")->has(RightSaveUsers));

    // The stored hash is read from the file directly; it must be an Argon2id hash in its standard
    // string form.
    const QString hash = rawSql(file(), {"SELECT PasswordHash FROM Users WHERE LoginName = 'bob'"}).value(0).toString();
    ASSERT_TRUE(hash.startsWith("$argon2id$"));
    const QString history =
        rawSql(file(), {"SELECT GROUP_CONCAT(ActionText || Notes || LoginName, '|') FROM History"}).value(0).toString();
    const QString log = logTexts().join('\n');
    // No password set in this test, nor the stored hash, may appear in the History table's text
    // columns or in the log.
    for (const QString& secret : {kAdminPassword, kUserPassword, newPassword, QStringLiteral("reset by the admin"), hash}) {
        EXPECT_FALSE(history.contains(secret)) << secret.toStdString();
        EXPECT_FALSE(log.contains(secret)) << secret.toStdString();
    }
    // The change itself is still recorded in the history by its action text.
    EXPECT_TRUE(history.contains("Password Changed")) << history.toStdString();
}

TEST_F(DirectoryStoreTest, TwoWorkstationsShareOneDirectoryFile)
{
    // The second call finds the file already made, so no second first administrator is created,
    // and both interfaces log on as the same administrator.
    auto first = openAsAdmin();
    auto second = openAsAdmin();
    // Saves alternate between the two interfaces, so each writes after the other has written.
    for (int i = 0; i < 5; ++i) {
        DirectoryContact a = contact(QStringLiteral("first %1").arg(i));
        DirectoryContact b = contact(QStringLiteral("second %1").arg(i));
        ASSERT_TRUE(first->saveContact(a)) << first->lastError().toStdString();
        ASSERT_TRUE(second->saveContact(b)) << second->lastError().toStdString();
    }
    // Eleven contacts: the administrator's own and five from each interface, each interface
    // reading the other's.
    EXPECT_EQ(first->contacts().size(), 11);
    EXPECT_EQ(second->contacts().size(), 11);
}

TEST_F(DirectoryStoreTest, AWebsiteThatCannotBeGivenANumberIsRefusedAndNothingIsAdded)
{
    auto directory = openAsAdmin();
    // Numbers run out where an identifier can hold no more: the next one cannot be given.
    for (const char* highest : {"2147483647", "9223372036854775807"}) {
        SCOPED_TRACE(highest);
        // All websites are cleared and one row is planted directly at the highest id.
        rawSql(file(), {QStringLiteral("DELETE FROM Websites"),
                        QStringLiteral("INSERT INTO Websites (WebsiteID, Title, Address) VALUES (%1, 'Last', "
                                       "'https://last.example.org/')")
                            .arg(highest)});
        DirectoryWebsite site{0, "New", "https://new.example.org/", "News", {}, 0};
        // The save is refused with the message below and leaves the website's id at 0.
        EXPECT_FALSE(directory->saveWebsite(site));
        EXPECT_EQ(directory->lastError(), "No new identifier could be given to the Website");
        EXPECT_EQ(site.id, 0);
        // Visiting a new address needs a new id as well and is refused the same way.
        EXPECT_FALSE(directory->addVisitedWebsite("https://visited.example.org/", "Visited"));
        EXPECT_EQ(directory->lastError(), "No new identifier could be given to the Website");
        const QList<DirectoryWebsite> sites = directory->websites();
        // Only the planted row is left: neither refused call added one.
        ASSERT_EQ(sites.size(), 1) << "nothing was added";
        EXPECT_EQ(sites[0].address, "https://last.example.org/");
    }
}
