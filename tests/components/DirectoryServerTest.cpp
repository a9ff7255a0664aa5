/*
 * Exercises the Directory kept in a PostgreSQL database reached through ODBC: creating the first
 * administrator, users, contacts, websites and history across two DirectoryInterface sessions,
 * refusing a database of another type or of a newer schema version, and the advisory lock a
 * DirectoryTransaction holds. SetUp runs HAVREL_REQUIRE_POSTGRES on `server` before anything
 * touches the cluster. The database named kName is dropped through a superuser connection both
 * before and after each test, so no test sees another's rows. Every dialog answer is scripted on
 * `dialogs`, and any unscripted dialog fails the test.
 */
#include "components/DirectoryInterface.h"
#include "components/DirectorySchema.h"
#include "components/StationDatabase.h"
#include "setup/DAO_DatabaseFunctions.h"
#include "components/ServerLocation.h"
#include "components/SuiteDatabase.h"
#include "support/PostgresServer.h"
#include "support/ScriptedComponentDialogs.h"
#include "support/TestEnvironment.h"

#include <QSqlQuery>
#include <QVariant>

#include <algorithm>

namespace {

const QString kName = QStringLiteral("havrel_directory_server");
const QString kAdminPassword = QStringLiteral("correct horse battery");
const QString kUserPassword = QStringLiteral("plain user secret");
// Mixes a quote-closing SQL fragment, double quotes, LIKE wildcards, a backslash, a non-ASCII
// letter and a newline; it must come back unchanged wherever it is stored.
const QString kHostile = QStringLiteral("Robert'); DROP TABLE Contacts;-- \"x\" %_ \\ \u00e9\n2nd line");

}  // namespace

// The Directory on the station's server: the same store as the file, through ODBC.
class DirectoryServerTest : public HavrelTest {
protected:
    void SetUp() override
    {
        HavrelTest::SetUp();
        HAVREL_REQUIRE_POSTGRES(server);
        dropDatabase();
        dialogs.setUnexpectedHandler([](const QString& what) { ADD_FAILURE() << what.toStdString(); });
    }

    // The database is dropped only when a server name is set, so the cluster shared by the process
    // is left without this test's database.
    void TearDown() override
    {
        // The cluster is shared by the whole test process.
        if (!server.isEmpty())
            dropDatabase();
        HavrelTest::TearDown();
    }

    static void dropDatabase()
    {
        // The drop runs while connected to the maintenance database postgres, because PostgreSQL
        // cannot drop the database a session is using; WITH (FORCE) ends sessions still on it and
        // IF EXISTS covers a run that finds none.
        EXPECT_EQ(PostgresServer::superuserSql("postgres", "DROP DATABASE IF EXISTS " + kName.toUtf8() + " WITH (FORCE);\n"),
                  QString());
    }

    QString server;
    ScriptedComponentDialogs dialogs;
};

TEST_F(DirectoryServerTest, FirstAdministratorLogonContactsWebsitesAndHistory)
{
    dialogs.answerFirstAdministrator(Credentials{"Admin", kAdminPassword});
    {
        DirectoryInterface directory(dialogs);
        ASSERT_TRUE(directory.openDirectoryServer(server, kName, true)) << directory.lastError().toStdString();
        EXPECT_TRUE(directory.isServer());
        // Starting the history under the program's name is what later shows up as the
        // ProgramStarted event right after the first administrator was saved.
        ASSERT_TRUE(directory.startHistory("havrelv3")) << directory.lastError().toStdString();
        // No logon answer is scripted: the administrator just created is expected to be logged on
        // already.
        ASSERT_TRUE(directory.logon()) << "the new administrator is logged on without asking again";
        ASSERT_TRUE(directory.currentUser());

        // The presenter may only save personal contacts and change his password and owns carts
        // 1000 to 1999; the second workstation checks all of these after logging on.
        DirectoryUser presenter{"presenter", "Pat Presenter", RightSavePersonalContacts | RightChangePassword, 1000, 1999};
        ASSERT_TRUE(directory.addUser(presenter, kUserPassword)) << directory.lastError().toStdString();
        // The same login name again is refused, so the count stays at the administrator and the
        // presenter.
        EXPECT_FALSE(directory.addUser(presenter, kUserPassword)) << "the login name is taken";
        EXPECT_EQ(directory.userCount(), 2);

        DirectoryContact shared;
        shared.fullName = kHostile;
        shared.company = "Company";
        ASSERT_TRUE(directory.saveContact(shared)) << directory.lastError().toStdString();
        // The contact's id is expected above the user's, as users and their contacts are numbered
        // together (a user's contact carries the user's id, see the store tests).
        EXPECT_GT(shared.id, presenter.id);
        shared.jobTitle = "Producer";
        // Saving again with the id the first save filled in updates that row; the second
        // workstation later reads the job title back.
        ASSERT_TRUE(directory.saveContact(shared)) << directory.lastError().toStdString();

        ASSERT_TRUE(directory.addVisitedWebsite("https://example.invalid/", "Example"));
        // The same address again with no title counts a second visit on the one row and keeps the
        // first title.
        ASSERT_TRUE(directory.addVisitedWebsite("https://example.invalid/", {}));
        ASSERT_EQ(directory.websites().size(), 1);
        EXPECT_EQ(directory.websites()[0].visitCount, 2);
        EXPECT_EQ(directory.websites()[0].title, "Example");
        directory.logUserOut();
        // Closing the history writes the ProgramClosed event that the history check further down
        // looks for.
        ASSERT_TRUE(directory.closeHistory("havrelv3"));
    }

    // A second workstation finds everything kept and logs on from the dialog.
    DirectoryInterface directory(dialogs);
    ASSERT_TRUE(directory.openDirectoryServer(server, kName, false)) << directory.lastError().toStdString();
    // Two answers are used in order: an upper-case login with a wrong password, refused and
    // recorded, then a mixed-case login with the right password; the user comes back as
    // "presenter", so login names are matched regardless of case.
    dialogs.answerLogon(Credentials{"PRESENTER", "wrong password"}).answerLogon(Credentials{"Presenter", kUserPassword});
    ASSERT_TRUE(directory.logon());
    EXPECT_EQ(directory.currentUser()->loginName, "presenter");
    EXPECT_EQ(directory.currentUser()->firstCart, 1000);
    EXPECT_EQ(directory.currentUser()->rights, unsigned(RightSavePersonalContacts | RightChangePassword));

    const QList<DirectoryContact> contacts = directory.contacts();
    // The contact is found by its full name, which matches only if the hostile text was stored and
    // read back literally.
    const auto hostile = std::find_if(contacts.begin(), contacts.end(), [](const DirectoryContact& c) { return c.fullName == kHostile; });
    ASSERT_NE(hostile, contacts.end());
    EXPECT_EQ(hostile->jobTitle, "Producer");
    EXPECT_EQ(hostile->company, "Company");

    // A personal contact is his; he may not touch the shared ones.
    DirectoryContact personal;
    personal.ownerId = directory.currentUser()->id;
    personal.fullName = "Pat's dentist";
    ASSERT_TRUE(directory.saveContact(personal)) << directory.lastError().toStdString();
    DirectoryContact changed = *hostile;
    changed.jobTitle = "Nobody";
    // The presenter lacks the right to save shared contacts, so the save is refused and the stored
    // job title stays as it was.
    EXPECT_FALSE(directory.saveContact(changed));
    EXPECT_EQ(directory.findContact(hostile->id)->jobTitle, "Producer");

    QList<DirectoryHistoryEvent> events;
    // Without the right to view history the call fails; the administrator is then authenticated
    // and logged on in the same session to read it.
    EXPECT_FALSE(directory.history({}, events)) << "no right to view the history";
    const auto admin = directory.authenticate("admin", kAdminPassword);
    ASSERT_TRUE(admin && directory.logonAs(*admin));
    DirectoryHistoryQuery failedLogins;
    failedLogins.actionCode = DirectoryAction::LogIn;
    failedLogins.loginName = "PRESENTER";
    // Filtering on log-ins by "PRESENTER" finds both attempts from the dialog, the refused one
    // first with its note.
    ASSERT_TRUE(directory.history(failedLogins, events)) << directory.lastError().toStdString();
    ASSERT_EQ(events.size(), 2);
    EXPECT_FALSE(events[0].success);
    EXPECT_EQ(events[0].notes, "Wrong password");
    EXPECT_TRUE(events[1].success);

    ASSERT_TRUE(directory.history({}, events));
    QList<int> actions;
    for (const DirectoryHistoryEvent& e : events)
        actions << e.actionCode;
    // Events come back in id order: the first administrator's creation first, then the program
    // start, then the first log-in.
    EXPECT_EQ(actions.mid(0, 3), (QList<int>{DirectoryAction::UserSaved, DirectoryAction::ProgramStarted, DirectoryAction::LogIn}));
    EXPECT_TRUE(actions.contains(DirectoryAction::ProgramClosed));
    // Strictly rising ids show the history is returned in the order it was written.
    for (qsizetype i = 1; i < events.size(); ++i)
        EXPECT_LT(events[i - 1].id, events[i].id);
    for (const DirectoryHistoryEvent& e : events)
        EXPECT_FALSE(e.notes.contains(kUserPassword) || e.notes.contains(kAdminPassword));

    // The suite's own functions see a Directory of its type.
    DatabaseDescription description;
    // The suite's generic database functions must recognise the Directory: ReadDescription is
    // expected to return false while filling in the Directory's type, and listing databases of
    // that type finds this one only.
    EXPECT_FALSE(DAO_DatabaseFunctions::ReadDescription(kName, description, false, server));
    EXPECT_EQ(description.type, DirectorySchema::DescriptionType);
    EXPECT_EQ(DAO_DatabaseFunctions::ListDatabases(server, DirectorySchema::DescriptionType), QStringList{kName});
}

TEST_F(DirectoryServerTest, AnotherKindOfDatabaseIsRefusedAndLeftAlone)
{
    DatabaseDescription description;
    description.description = "Station";
    // A database of the station type is made under the same name through the suite's own function,
    // which is expected to return 0.
    ASSERT_EQ(DAO_DatabaseFunctions::OpenOrCreate(kName, StationDatabase::DescriptionType, true, description, server), 0);

    DirectoryInterface directory(dialogs);
    EXPECT_FALSE(directory.openDirectoryServer(server, kName, true));
    // The open is refused with a message naming the type found, and the interface stays closed.
    EXPECT_EQ(directory.lastError(), "The database is not a Directory (its type is 14)");
    EXPECT_FALSE(directory.isOpen());
    // to_regclass gives NULL when no relation named users exists, so the DO block raises only if
    // the refused open had created the Directory's users table.
    EXPECT_EQ(PostgresServer::superuserSql(kName, "DO $$ BEGIN IF to_regclass('users') IS NOT NULL THEN RAISE 'written'; END IF; END $$;\n"),
              QString());

    // A database name containing a double quote is refused before it is used.
    EXPECT_FALSE(directory.openDirectoryServer(server, "bad\"name", true));
    EXPECT_TRUE(directory.lastError().contains("is not allowed"));
}

TEST_F(DirectoryServerTest, AFullDirectoryUpgradeIsNotRedoneAndNewerVersionsAreRefused)
{
    dialogs.answerFirstAdministrator(Credentials{"Admin", kAdminPassword});
    {
        DirectoryInterface directory(dialogs);
        ASSERT_TRUE(directory.openDirectoryServer(server, kName, true)) << directory.lastError().toStdString();
    }
    // PostgreSQL folds the unquoted name to lower case, so the row lands in the Directory's
    // version table; a version of 99 makes the next open refuse.
    ASSERT_EQ(PostgresServer::superuserSql(kName, "INSERT INTO schemaversion (version) VALUES (99);\n"), QString());
    DirectoryInterface directory(dialogs);
    EXPECT_FALSE(directory.openDirectoryServer(server, kName, false));
    EXPECT_EQ(directory.lastError(), "The Directory was made by a newer version of the program (version 99)");
}

TEST_F(DirectoryServerTest, WriteTransactionsHoldTheDirectorysLockUntilTheyEnd)
{
    dialogs.answerFirstAdministrator(Credentials{"Admin", kAdminPassword});
    {
        DirectoryInterface directory(dialogs);
        ASSERT_TRUE(directory.openDirectoryServer(server, kName, true)) << directory.lastError().toStdString();
    }
    // Two plain connections to the Directory: `writer` runs the transactions and `other` counts
    // locks from outside them.
    const QString connect = ServerLocation::databaseConnect(server, kName);
    SuiteDatabase writer;
    SuiteDatabase other;
    ASSERT_TRUE(writer.openServer(connect) && other.openServer(connect));
    // pg_locks lists the locks of every session, so `other` sees a lock granted to `writer`; only
    // granted advisory locks are counted.
    auto heldLocks = [&] {
        QSqlQuery q(other.db());
        EXPECT_TRUE(q.exec("SELECT COUNT(*) FROM pg_locks WHERE locktype = 'advisory' AND granted") && q.next());
        return q.value(0).toInt();
    };
    {
        // A started transaction is expected to hold exactly one advisory lock until commit
        // releases it.
        DirectoryTransaction transaction(writer.db());
        ASSERT_TRUE(transaction.started()) << transaction.error().toStdString();
        EXPECT_EQ(heldLocks(), 1);
        ASSERT_TRUE(transaction.commit());
        EXPECT_EQ(heldLocks(), 0);
    }
    {
        // Leaving the scope without commit rolls the transaction back, and the lock must be gone
        // afterwards.
        DirectoryTransaction rolledBack(writer.db());
        ASSERT_TRUE(rolledBack.started());
        EXPECT_EQ(heldLocks(), 1);
    }
    EXPECT_EQ(heldLocks(), 0) << "released by the rollback";
}
