/*
 * Checks, for both the Directory file and the Directory database on the server, that saves made
 * through one DirectoryInterface reach another interface's DirectoryChanges listeners only when
 * that other one polls, and that a Directory whose change table was dropped gets one again on
 * open. HeardDirectory turns each directoryChanged signal into a line of text in arrival order,
 * and take() hands over what was heard and clears it, so each expectation covers only the signals
 * since the previous take. The fixture picks the store from the test parameter: open() uses the
 * file when `server` is empty and the server database otherwise.
 */
#include "components/ChangeTable.h"
#include "components/DirectoryChanges.h"
#include "components/DirectoryInterface.h"
#include "components/DirectorySchema.h"
#include "components/ServerLocation.h"
#include "components/SuiteDatabase.h"
#include "support/PostgresServer.h"
#include "support/ScriptedComponentDialogs.h"
#include "support/SharedStoreTest.h"
#include "support/TestEnvironment.h"

#include <QSqlDatabase>
#include <QSqlQuery>

#include <utility>

namespace {

const QString kServerName = QStringLiteral("havrel_directory_changes");
const QString kAdminPassword = QStringLiteral("correct horse battery");

// What one connection's listeners heard of the records other than history events, in
// order: "Contacts 3", "Websites 1", ...; history events only as "History".
class HeardDirectory {
public:
    explicit HeardDirectory(DirectoryChanges& changes)
    {
        // m_context is the connection's context object: Qt drops the connection when it is
        // destroyed, so the lambda, which captures this, cannot run after its HeardDirectory is
        // gone.
        QObject::connect(&changes, &DirectoryChanges::directoryChanged, &m_context,
                         [this](const QString& what, const QList<qint64>& ids) {
                             // History events are kept as the bare word whatever ids they carry;
                             // any other kind becomes the kind, a space and its ids joined by
                             // commas, e.g. ids 3 and 4 of Contacts give "Contacts 3,4".
                             if (what == DirectoryChanges::history()) {
                                 m_heard << what;
                                 return;
                             }
                             QStringList numbers;
                             for (const qint64 id : ids)
                                 numbers << QString::number(id);
                             m_heard << what + ' ' + numbers.join(u',');
                         });
    }

    // std::exchange returns the collected lines and leaves an empty list, so the next take() sees
    // only later signals.
    QStringList take() { return std::exchange(m_heard, {}); }

private:
    QObject m_context;
    QStringList m_heard;
};

}  // namespace

// Two workstations with the station's Directory open: a file, or a database on the server.
class DirectoryChangesTest : public SharedStoreTest {
protected:
    DirectoryChangesTest() : SharedStoreTest(kServerName) {}

    void SetUp() override
    {
        SharedStoreTest::SetUp();
        // Any dialog a test has not scripted an answer for makes the test fail instead of waiting.
        dialogs.setUnexpectedHandler([](const QString& what) { ADD_FAILURE() << what.toStdString(); });
    }

    // The interactive flag is passed through unchanged; the tests open interactively only where
    // the first-administrator dialog has been answered.
    bool open(DirectoryInterface& directory, bool interactive)
    {
        return server.isEmpty() ? directory.openDirectoryFile(path("dir/Directory.mdb"), interactive)
                                : directory.openDirectoryServer(server, kServerName, interactive);
    }

    ScriptedComponentDialogs dialogs;
};

// Every test runs twice, once against each store, and sharedStoreName names each instantiation.
INSTANTIATE_TEST_SUITE_P(Stores, DirectoryChangesTest, ::testing::Values(SharedStore::File, SharedStore::Server),
                         sharedStoreName);

TEST_P(DirectoryChangesTest, ContactsAndWebsitesSavedOnOneWorkstationAreHeardOnAnotherWhenItPolls)
{
    dialogs.answerFirstAdministrator(Credentials{"Admin", kAdminPassword});
    DirectoryInterface here(dialogs);
    ASSERT_TRUE(open(here, true)) << here.lastError().toStdString();
    const auto admin = here.authenticate("Admin", kAdminPassword);
    ASSERT_TRUE(admin && here.logonAs(*admin));
    DirectoryInterface there(dialogs);
    ASSERT_TRUE(open(there, false)) << there.lastError().toStdString();
    HeardDirectory heardHere(here.changes());
    HeardDirectory heardThere(there.changes());

    DirectoryContact contact;
    contact.fullName = "Pat Producer";
    ASSERT_TRUE(here.saveContact(contact)) << here.lastError().toStdString();
    DirectoryWebsite website;
    website.title = "Station";
    website.address = "https://station.invalid/";
    ASSERT_TRUE(here.saveWebsite(website)) << here.lastError().toStdString();
    const QString contactHeard = "Contacts " + QString::number(contact.id);
    const QString websiteHeard = "Websites " + QString::number(website.id);
    // The saving interface's own listeners hear each save at once, each followed by the history
    // event that save wrote, with the ids the saves filled in.
    EXPECT_EQ(heardHere.take(), QStringList({contactHeard, "History", websiteHeard, "History"}));
    // The other interface has not polled yet, so nothing has reached its listeners.
    EXPECT_EQ(heardThere.take(), QStringList());

    EXPECT_FALSE(there.changes().poll().failed());
    EXPECT_EQ(heardThere.take(), QStringList({contactHeard, "History", websiteHeard, "History"}));
    EXPECT_FALSE(here.changes().poll().failed());
    // Polling on the saving side reports nothing, as its own changes were already heard when made.
    EXPECT_EQ(heardHere.take(), QStringList()) << "its own changes are not told twice";

    ASSERT_TRUE(here.deleteContact(contact.id));
    // Deleting the same id again is refused and leaves nothing extra, so the next poll on the
    // other side reports the one deletion and its history event.
    EXPECT_FALSE(here.deleteContact(contact.id)) << "refused: nothing to tell";
    EXPECT_FALSE(there.changes().poll().failed());
    EXPECT_EQ(heardThere.take(), QStringList({contactHeard, "History"}));
}

TEST_P(DirectoryChangesTest, ADirectoryWithoutAChangeTableGetsOneAndKeepsItsVersion)
{
    dialogs.answerFirstAdministrator(Credentials{"Admin", kAdminPassword});
    {
        DirectoryInterface directory(dialogs);
        ASSERT_TRUE(open(directory, true)) << directory.lastError().toStdString();
    }
    // As a Directory made before the change table left it.
    const QString raw = QStringLiteral("directory-changes-raw");
    // Opens a connection of its own under the name `raw` (the SQLite driver for the file, ODBC for
    // the server), runs one statement and returns the first column of the first row, or an invalid
    // QVariant when nothing was selected.
    const auto onRaw = [&](const QString& sql) {
        QVariant first;
        {
            QSqlDatabase db = server.isEmpty() ? QSqlDatabase::addDatabase("QSQLITE", raw)
                                               : QSqlDatabase::addDatabase("QODBC", raw);
            db.setDatabaseName(server.isEmpty() ? path("dir/Directory.mdb")
                                                : ServerLocation::databaseConnect(server, kServerName));
            EXPECT_TRUE(db.open());
            QSqlQuery q(db);
            EXPECT_TRUE(q.exec(sql)) << sql.toStdString();
            if (q.isSelect() && q.next())
                first = q.value(0);
        }
        QSqlDatabase::removeDatabase(raw);
        return first;
    };
    // The table name is double-quoted so the statement uses it exactly as ChangeTable::name()
    // gives it.
    onRaw("DROP TABLE \"" + ChangeTable::name() + "\"");

    DirectoryInterface again(dialogs);
    ASSERT_TRUE(open(again, false)) << again.lastError().toStdString();
    QString error;
    // Opening again must rebuild the change table for startFromLatest to succeed, and the schema
    // version read afterwards must still be the current one.
    EXPECT_TRUE(again.changes().startFromLatest(&error)) << error.toStdString();
    EXPECT_EQ(onRaw("SELECT MAX(Version) FROM SchemaVersion").toInt(), DirectorySchema::CurrentVersion);
}
