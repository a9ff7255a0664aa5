/*
 * Tests the Directory component against a real SQLite file in the test's data folder, with every
 * dialog answered from a script. SetUp points the "Test" profile's data location at that folder
 * before any DirectoryInterface is built. makeDirectory wires each Directory's log-in and log-out
 * signals into the events list. TearDown fails any test that leaves scripted answers unused. The
 * scripted dialogs record each call and the problem shown with it, and the tests compare those
 * records after opening, creating the first administrator, authenticating, and logging on and out.
 */
#include "components/DirectoryInterface.h"
#include "components/SettingsProfile.h"
#include "support/ScriptedComponentDialogs.h"
#include "support/TestEnvironment.h"

#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>

namespace {

const QString kPassword = QStringLiteral("correct horse battery");
const QString kWrongLogon = QStringLiteral("The login name or password is not correct.");

// The password hashes stored in a Directory file, read through a connection of our own.
QStringList storedHashes(const QString& file)
{
    // A named connection of its own keeps this reader apart from any connection the Directory
    // holds on the same file.
    const QString connection = QStringLiteral("directory-test-reader");
    QStringList hashes;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(file);
        if (db.open()) {
            QSqlQuery q(db);
            // A file that does not open, or has no Users table, yields an empty list rather than
            // an error.
            if (q.exec(QStringLiteral("SELECT PasswordHash FROM Users")))
                while (q.next())
                    hashes << q.value(0).toString();
        }
        db.close();
    }
    // The inner block ends first so no QSqlDatabase handle is still alive when the connection is
    // removed, which Qt needs in order to drop it cleanly.
    QSqlDatabase::removeDatabase(connection);
    return hashes;
}

class DirectoryTest : public HavrelTest {
protected:
    void SetUp() override
    {
        HavrelTest::SetUp();
        SettingsProfile profile;
        ASSERT_TRUE(profile.load("Test"));
        // Saving this before any Directory is made is what puts Directory.mdb under the test's own
        // data folder, as the first test checks.
        profile.setValue("Havrel", "DataLocation", dataFolder());
        ASSERT_TRUE(profile.save());
    }
    void TearDown() override
    {
        // Each test must consume every answer it scripted, so a dialog the code under test never
        // showed is caught here.
        EXPECT_EQ(dialogs.pending(), 0) << "scripted dialog answers left unused";
        HavrelTest::TearDown();
    }

    QString dataFolder() const { return path("data"); }
    QString databaseFile() const { return path("data/Directory.mdb"); }

    // A Directory of the test profile that records who logs in and out.
    std::unique_ptr<DirectoryInterface> makeDirectory()
    {
        // Every Directory built here shares the one scripted dialogs object, so answers queued
        // before a call go to whichever Directory asks next.
        auto directory = std::make_unique<DirectoryInterface>(dialogs);
        directory->setProfileName("Test");
        QObject::connect(directory.get(), &DirectoryInterface::contactLoggedIn,
                         [this](const QString& login, const QString& fullName) { events << "in " + login + " " + fullName; });
        QObject::connect(directory.get(), &DirectoryInterface::contactLoggedOut,
                         [this](const QString& login) { events << "out " + login; });
        return directory;
    }

    // A Directory whose first administrator "Admin" was just created, then closed.
    void createDirectoryWithAdministrator()
    {
        // The Directory is destroyed when this returns, so the test then opens the same file
        // afresh, while the dialog call made here stays in the recorded list.
        auto directory = makeDirectory();
        dialogs.answerFirstAdministrator(Credentials{"Admin", kPassword});
        ASSERT_TRUE(directory->openDefaultDirectory(true)) << directory->lastError().toStdString();
    }

    ScriptedComponentDialogs dialogs;
    QStringList events;
};

}  // namespace

TEST_F(DirectoryTest, NewDirectoryAsksForItsFirstAdministratorUntilTheAnswerIsUsable)
{
    auto directory = makeDirectory();
    EXPECT_EQ(directory->databaseFile(), databaseFile());
    // Answers are consumed in order: the blank login and the seven-character password are each
    // rejected and asked again, and the padded " Admin " is accepted once trimmed.
    dialogs.answerFirstAdministrator(Credentials{"  ", kPassword})
        .answerFirstAdministrator(Credentials{"Admin", "short12"})
        .answerFirstAdministrator(Credentials{" Admin ", kPassword});

    ASSERT_TRUE(directory->openDefaultDirectory(true)) << directory->lastError().toStdString();

    // Each recorded problem is the one shown with that call, so it lags the answers by one:
    // nothing on the first ask, then the blank-login complaint, then the one about "short12".
    EXPECT_EQ(dialogs.problems(), (QStringList{"", "You must enter a login name.",
                                               "The password must have at least 8 characters."}));
    EXPECT_TRUE(directory->isOpen());
    EXPECT_EQ(directory->userCount(), 1);
    const auto admin = directory->findUser("Admin");
    ASSERT_TRUE(admin);
    EXPECT_EQ(admin->loginName, "Admin");
    EXPECT_TRUE(admin->has(RightSaveUsers));
    EXPECT_TRUE(admin->has(RightsAll));
    directory->close();

    ASSERT_TRUE(QFileInfo(databaseFile()).isFile());
    const QStringList hashes = storedHashes(databaseFile());
    ASSERT_EQ(hashes.size(), 1);
    EXPECT_TRUE(hashes.first().startsWith("$argon2id$")) << hashes.first().toStdString();
    // The raw bytes are searched as well, so neither the accepted password nor the rejected short
    // one may appear anywhere in the database.
    const QByteArray bytes = readFile(databaseFile());
    EXPECT_FALSE(bytes.contains(kPassword.toUtf8()));
    EXPECT_FALSE(bytes.contains("short12"));
}

TEST_F(DirectoryTest, CancelledFirstAdministratorLeavesTheDirectoryClosedForAnotherTry)
{
    auto directory = makeDirectory();
    dialogs.answerFirstAdministrator(std::nullopt);

    // Cancelling fails the open but leaves the object usable, and the next interactive open asks
    // again and creates the administrator.
    EXPECT_FALSE(directory->openDefaultDirectory(true));
    EXPECT_FALSE(directory->isOpen());
    EXPECT_FALSE(directory->lastError().isEmpty());

    dialogs.answerFirstAdministrator(Credentials{"Admin", kPassword});
    EXPECT_TRUE(directory->openDefaultDirectory(true)) << directory->lastError().toStdString();
    EXPECT_EQ(directory->userCount(), 1);
}

TEST_F(DirectoryTest, WithoutUsersANonInteractiveOpenFailsWithoutAsking)
{
    auto directory = makeDirectory();

    EXPECT_FALSE(directory->openDefaultDirectory(false));
    EXPECT_FALSE(directory->isOpen());
    EXPECT_FALSE(directory->lastError().isEmpty());
    // With false no dialog may be shown, so an empty Directory cannot get its first user this way.
    EXPECT_TRUE(dialogs.calls().isEmpty()) << dialogs.calls().join('\n').toStdString();
}

TEST_F(DirectoryTest, AuthenticateChecksThePasswordAndIgnoresTheCaseOfTheLoginName)
{
    createDirectoryWithAdministrator();
    auto directory = makeDirectory();
    ASSERT_TRUE(directory->openDefaultDirectory(false)) << directory->lastError().toStdString();

    // Matching ignores case and surrounding spaces, yet the user returned carries the stored
    // spelling "Admin".
    for (const QString& login : QStringList{"Admin", "admin", "ADMIN", " admin "}) {
        const auto user = directory->authenticate(login, kPassword);
        ASSERT_TRUE(user) << login.toStdString();
        EXPECT_EQ(user->loginName, "Admin");
    }
    // The password comparison is exact: one changed capital letter fails.
    EXPECT_FALSE(directory->authenticate("Admin", "Correct horse battery"));
    EXPECT_FALSE(directory->authenticate("Admin", ""));
    EXPECT_FALSE(directory->authenticate("Nobody", kPassword));
    // The single call is the first-administrator dialog from setup, so authenticate never asks.
    EXPECT_EQ(dialogs.calls().size(), 1) << dialogs.calls().join('\n').toStdString();
}

TEST_F(DirectoryTest, NewFirstAdministratorIsLoggedOnWithoutAskingAgain)
{
    auto directory = makeDirectory();
    dialogs.answerFirstAdministrator(Credentials{"Admin", kPassword});
    ASSERT_TRUE(directory->openDefaultDirectory(true));

    // Creating the first administrator counts as its first log-on, so this succeeds without a
    // dialog and signals that user with the full name "Administrator".
    EXPECT_TRUE(directory->logon());
    EXPECT_EQ(events, QStringList{"in Admin Administrator"});
    ASSERT_TRUE(directory->currentUser());
    EXPECT_EQ(directory->currentUser()->loginName, "Admin");
    EXPECT_EQ(dialogs.calls().size(), 1) << dialogs.calls().join('\n').toStdString();

    // Only the first log-on is spared the question.
    dialogs.answerLogon(std::nullopt);
    EXPECT_FALSE(directory->logon());
}

TEST_F(DirectoryTest, WrongPasswordIsAskedAgainWithTheProblem)
{
    createDirectoryWithAdministrator();
    auto directory = makeDirectory();
    ASSERT_TRUE(directory->openDefaultDirectory(true));
    dialogs.answerLogon(Credentials{"admin", "not the password"}).answerLogon(Credentials{"ADMIN", kPassword});

    EXPECT_TRUE(directory->logon());

    // The first recorded call is the first-administrator dialog from setup, so it is dropped here.
    const QStringList calls = dialogs.calls().mid(1);
    // The second ask is prefilled with the login exactly as it was typed, and it shows the
    // wrong-logon problem.
    EXPECT_EQ(calls, (QStringList{"askLogon: ;", "askLogon: admin; " + kWrongLogon}));
    EXPECT_EQ(dialogs.problems().mid(1), (QStringList{"", kWrongLogon}));
    EXPECT_EQ(events, QStringList{"in Admin Administrator"});
}

TEST_F(DirectoryTest, CancelledLogonLogsNobodyOn)
{
    createDirectoryWithAdministrator();
    auto directory = makeDirectory();
    ASSERT_TRUE(directory->openDefaultDirectory(true));
    dialogs.answerLogon(Credentials{"Admin", "wrong"}).answerLogon(std::nullopt);

    // A wrong password followed by a cancel ends with nobody logged on and no signal.
    EXPECT_FALSE(directory->logon());
    EXPECT_FALSE(directory->currentUser());
    EXPECT_TRUE(events.isEmpty()) << events.join('\n').toStdString();
}

TEST_F(DirectoryTest, LogUserOutSignalsOnceAndOnlyWhenSomebodyIsLoggedOn)
{
    createDirectoryWithAdministrator();
    auto directory = makeDirectory();
    ASSERT_TRUE(directory->openDefaultDirectory(true));

    directory->logUserOut();
    EXPECT_TRUE(events.isEmpty()) << events.join('\n').toStdString();

    const auto admin = directory->findUser("admin");
    ASSERT_TRUE(admin);
    ASSERT_TRUE(directory->logonAs(*admin));
    // The second call finds nobody logged on and adds no further "out" event.
    directory->logUserOut();
    directory->logUserOut();

    EXPECT_EQ(events, (QStringList{"in Admin Administrator", "out Admin"}));
    EXPECT_FALSE(directory->currentUser());
}

TEST_F(DirectoryTest, DamagedDirectoryFileIsReportedNotOpened)
{
    // Writes 8192 bytes of non-database content where Directory.mdb belongs.
    QByteArray garbage;
    for (int i = 0; i < 8192; ++i)
        garbage += char((i * 131 + 7) % 256);
    writeFile(databaseFile(), garbage);
    auto directory = makeDirectory();

    // Opening fails without asking, and afterwards the object reports no users and authenticates
    // nobody.
    EXPECT_FALSE(directory->openDefaultDirectory(false));
    EXPECT_FALSE(directory->isOpen());
    EXPECT_FALSE(directory->lastError().isEmpty());
    EXPECT_EQ(directory->userCount(), 0);
    EXPECT_FALSE(directory->authenticate("Admin", kPassword));
    EXPECT_TRUE(dialogs.calls().isEmpty()) << dialogs.calls().join('\n').toStdString();
    EXPECT_EQ(readFile(databaseFile()), garbage) << "a damaged Directory is left as it was";
}
