/*
 * Tests the DAO_DatabaseFunctions calls (JetName, OpenOrCreate, ReadDescription, CompactAndRepair,
 * ListDatabases) against real SQLite files created under the test root. Each test queues the
 * prompter's answers in the order the dialogs are expected, then makes the call. It then checks
 * the recorded prompts (text, title, buttons, icon), the files left in the root, and the table
 * contents, read back through the SqliteFixture helpers. The fixture builds three kinds of input
 * file: an older-layout Description table, a current database made by OpenOrCreate, and a file of
 * non-database bytes.
 */
#include "core/ErrorReport.h"
#include "components/StationDatabase.h"
#include "setup/DAO_DatabaseFunctions.h"
#include "setup/SqliteFixture.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>

using namespace DAO_DatabaseFunctions;
using SqliteFixture::columns;
using SqliteFixture::filesIn;
using SqliteFixture::rows;

namespace {

// Columns a created or upgraded Description table must have, in this order; the tests compare the
// whole list, so order matters.
const QStringList kAllFields{"Description", "Version", "Type", "LastAccessed", "LastAccessedSoftware", "LastBackup"};

// Exact wording of the compaction confirmation; the tests append the database path after the
// trailing tab.
const QString kCompactQuestion =
    "Warning : The database must be closed on all computers before you can Compact/Repair it!\n\n"
    "You should ensure that you have a backup of the database before proceeding\n\n"
    "Are you sure you want to continue compacting/repairing:\n\n\t";
const QString kCompacted =
    "Your Database has been successfully Compacted/Repaired and the old version saved in a new file with a '.BAK' "
    "extension";

// Helpers that build input files under the test root for the tests below.
class DatabaseFunctionsTest : public HavrelTest {
protected:
    // A suite database file as an older program left it: the given columns and one row.
    QString oldStationFile(const QString& name, const QString& columnsSql, const QString& rowSql)
    {
        const QString file = path(name);
        // Creates the table from the given column SQL and inserts the single given row; EXPECT
        // rather than ASSERT lets the test go on and fail on its own checks.
        EXPECT_TRUE(SqliteFixture::exec(file, {"CREATE TABLE Description (" + columnsSql + ")", rowSql}));
        return file;
    }

    // Creates a current database silently with the given type and description, and returns its
    // path as JetName spells it, which is the name OpenOrCreate actually wrote.
    QString stationFile(const QString& name, int type, const QString& description)
    {
        DatabaseDescription d;
        d.description = description;
        EXPECT_EQ(OpenOrCreate(path(name), type, true, d), 0);
        return JetName(path(name));
    }

    // Deterministic non-database content of 4096 bytes, e.g. i=0 gives 11 and i=1 gives 48, so the
    // file does not begin with the SQLite header text.
    QString garbageFile(const QString& name)
    {
        QByteArray bytes;
        for (int i = 0; i < 4096; ++i)
            bytes += char((i * 37 + 11) & 0xff);
        return writeFile(path(name), bytes);
    }
};

// The suffix check ignores case and needs exactly ".mdb": "x.mdbx" still gains ".mdb", and a bare
// "mdb" with no dot gains it too.
TEST(JetNameTest, AddsTheExtensionOnlyWhenTheNameLacksIt)
{
    const QList<std::pair<QString, QString>> cases{
        {"/data/Havrel3", "/data/Havrel3.mdb"}, {"/data/Havrel3.MDB", "/data/Havrel3.MDB"},
        {"/data/x.Mdb", "/data/x.Mdb"},         {"/data/x.mdbx", "/data/x.mdbx.mdb"},
        {"/data/mdb", "/data/mdb.mdb"},
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(JetName(name), expected) << name.toStdString();
}

// Covers the interactive path: the missing parent folders are made, the answered description is
// trimmed, and the table gets a unique Main index and WAL journalling.
TEST_F(DatabaseFunctionsTest, CreatesAMissingDatabaseWithItsDescriptionAfterAsking)
{
    const QString name = path("new/folder/Havrel3");
    // Queued in order: Yes to the create question, then the text typed into the description box.
    prompts.answer(PromptAnswer::Yes).answerInput(QString("  Studio One  "));
    DatabaseDescription d;

    ASSERT_EQ(OpenOrCreate(name, StationDatabaseType, false, d), 0);

    // The name has no extension, so the created file is the name plus ".mdb", as JetName gives it.
    const QString file = name + ".mdb";
    ASSERT_EQ(prompts.records().size(), 2);
    EXPECT_EQ(prompts.records()[0].text, "The database " + file + " does not exist. Would you like to create it?");
    EXPECT_EQ(prompts.records()[0].buttons, PromptButtons::YesNo);
    EXPECT_EQ(prompts.records()[0].icon, PromptIcon::Question);
    EXPECT_EQ(prompts.records()[1].text, "Please enter a suitable description for this database");
    EXPECT_EQ(columns(file, "Description"), kAllFields);
    EXPECT_EQ(rows(file, "SELECT Description, Type FROM Description"),
              (QList<QVariantList>{{QVariant("Studio One"), QVariant(14)}}));
    EXPECT_EQ(rows(file, "SELECT \"unique\" FROM pragma_index_list('Description') WHERE name = 'Main'"),
              (QList<QVariantList>{{QVariant(1)}}));
    EXPECT_EQ(rows(file, "PRAGMA journal_mode").value(0).value(0).toString(), "wal");
    EXPECT_EQ(d.description, "Studio One");
}

// A No answer returns -1 before anything touches the disk, so even the parent folder "nowhere" is
// not created.
TEST_F(DatabaseFunctionsTest, DecliningTheQuestionCreatesNothing)
{
    prompts.answer(PromptAnswer::No);
    DatabaseDescription d;

    EXPECT_EQ(OpenOrCreate(path("nowhere/Havrel3.MDB"), StationDatabaseType, false, d), -1);

    EXPECT_FALSE(QFileInfo::exists(path("nowhere")));
}

// Three ways to finish without a description all store the same placeholder title with the
// requested type 3.
TEST_F(DatabaseFunctionsTest, WithoutADescriptionTheRowSaysATitleIsNeeded)
{
    struct Case {
        bool silent;
        // The outer optional says whether an input answer is queued; an empty inner value stands
        // for the box being cancelled.
        std::optional<std::optional<QString>> input;  // the input box's answer, when it is shown
    };
    // The silent case queues no answers, because no question or input box is expected.
    const QList<Case> cases{{false, QString("   ")}, {false, std::optional<QString>()}, {true, std::nullopt}};
    int n = 0;
    for (const Case& c : cases) {
        const QString file = path(QString("db%1.mdb").arg(++n));
        if (!c.silent)
            prompts.answer(PromptAnswer::Yes);
        if (c.input)
            prompts.answerInput(*c.input);
        DatabaseDescription d;

        ASSERT_EQ(OpenOrCreate(file, 3, c.silent, d), 0);

        EXPECT_EQ(rows(file, "SELECT Description, Type FROM Description"),
                  (QList<QVariantList>{{QVariant("You have to have a title!"), QVariant(3)}}))
            << n;
    }
}

// A zero-length file counts as missing, so it is silently replaced by a new database rather than
// reported.
TEST_F(DatabaseFunctionsTest, AZeroLengthFileIsReplacedByANewDatabase)
{
    const QString file = writeFile(path("Havrel3.mdb"), {});
    DatabaseDescription d;
    d.description = "Main studio";

    ASSERT_EQ(OpenOrCreate(file, StationDatabaseType, true, d), 0);

    EXPECT_EQ(rows(file, "SELECT Description, Type FROM Description"),
              (QList<QVariantList>{{QVariant("Main studio"), QVariant(14)}}));
}

// An older four-column table gains LastAccessedSoftware and LastBackup; its existing row keeps
// every value, and the new LastBackup field is NULL.
TEST_F(DatabaseFunctionsTest, AnOlderDescriptionTableGainsItsMissingFieldsAndKeepsItsRow)
{
    const QString file = oldStationFile("Old.mdb", "Description TEXT, Version REAL, Type INTEGER, LastAccessed TEXT",
                                        "INSERT INTO Description VALUES ('Old station', 2.5, 14, '2001-01-01')");
    DatabaseDescription d;

    ASSERT_EQ(OpenOrCreate(file, StationDatabaseType, false, d), 0);

    EXPECT_EQ(columns(file, "Description"), kAllFields);
    EXPECT_EQ(rows(file, "SELECT Description, Version, Type, LastAccessed, LastBackup IS NULL FROM Description"),
              (QList<QVariantList>{{QVariant("Old station"), QVariant(2.5), QVariant(14), QVariant("2001-01-01"),
                                    QVariant(1)}}));
}

// ReadDescription returns true when nothing could be read (missing or empty file) and false once
// the row is read.
TEST_F(DatabaseFunctionsTest, ReadDescriptionFillsTheRecordFromTheFieldsPresent)
{
    DatabaseDescription d;
    EXPECT_TRUE(ReadDescription(path("missing.mdb"), d, true));
    EXPECT_TRUE(ReadDescription(writeFile(path("empty.mdb"), {}), d, true));

    const QString full = stationFile("Full.mdb", 7, "Full");
    ASSERT_TRUE(SqliteFixture::exec(full, {"UPDATE Description SET Version = 3.5, LastAccessed = 'today', "
                                           "LastAccessedSoftware = 'Havrel', LastBackup = 'yesterday'"}));
    ASSERT_FALSE(ReadDescription(full, d, true));
    EXPECT_EQ(d.description, "Full");
    EXPECT_EQ(d.type, 7);
    EXPECT_DOUBLE_EQ(d.version, 3.5);
    EXPECT_EQ(d.lastAccessed, "today");
    EXPECT_EQ(d.lastAccessedSoftware, "Havrel");
    EXPECT_EQ(d.lastBackup, "yesterday");

    // Without a Version field the engine's own version stands in.
    const QString old = oldStationFile("Old.mdb", "Description TEXT, Type INTEGER", "INSERT INTO Description VALUES ('Old', 2)");
    ASSERT_FALSE(ReadDescription(old, d, true));
    EXPECT_EQ(d.description, "Old");
    EXPECT_EQ(d.type, 2);
    EXPECT_GE(d.version, 3.0);
    // d still held "yesterday" from the full file, so fields absent from the table are cleared
    // rather than left from the previous read.
    EXPECT_TRUE(d.lastBackup.isEmpty());
}

// The table exists but has no row. With the third argument false nothing is shown, so only the
// second call records a prompt, and it needs an Ok answer.
TEST_F(DatabaseFunctionsTest, AnEmptyDescriptionTableIsReportedWhenErrorsAreShown)
{
    const QString file = path("Blank.mdb");
    ASSERT_TRUE(SqliteFixture::exec(file, {"CREATE TABLE Description (Description TEXT, Type INTEGER)"}));
    DatabaseDescription d;
    EXPECT_FALSE(ReadDescription(file, d, false));

    prompts.answer(PromptAnswer::Ok);
    EXPECT_FALSE(ReadDescription(file, d, true));

    ASSERT_EQ(prompts.records().size(), 1);
    EXPECT_EQ(prompts.records()[0].text, "There was no Description information in the database.\nPlease contact Brindle Ltd.");
    EXPECT_EQ(prompts.records()[0].icon, PromptIcon::Stop);
}

// Neither call may alter a file that is not a database or leave a backup behind; OpenOrCreate
// reports it with InvalidFileFormat.
TEST_F(DatabaseFunctionsTest, AFileThatIsNotADatabaseIsReportedAndLeftAlone)
{
    const QString file = garbageFile("junk.mdb");
    const QByteArray before = readFile(file);

    prompts.answer(PromptAnswer::Ok);
    DatabaseDescription d;
    EXPECT_EQ(OpenOrCreate(file, StationDatabaseType, false, d), ErrorNumber::InvalidFileFormat);
    EXPECT_TRUE(prompts.records().last().text.startsWith("There was a problem opening the database " + file));

    // Reading offers a repair, which cannot mend it and says so.
    prompts.clear();
    // Queued in order: Ok to the open error, Yes to the compaction question, Ok to the compaction
    // failure.
    prompts.answer(PromptAnswer::Ok).answer(PromptAnswer::Yes).answer(PromptAnswer::Ok);
    EXPECT_FALSE(ReadDescription(file, d, true));
    ASSERT_EQ(prompts.records().size(), 3);
    EXPECT_TRUE(prompts.records()[0].text.startsWith("There was a problem opening the database " + file));
    EXPECT_EQ(prompts.records()[1].text, kCompactQuestion + file);
    EXPECT_TRUE(prompts.records()[2].text.startsWith("There was a problem Compacting/Repairing the database: " + file));

    EXPECT_EQ(readFile(file), before);
    EXPECT_EQ(filesIn(root()), QStringList{"junk.mdb"});
}

// Rows 1..10 survive the delete (COUNT 10, SUM 1+…+10 = 55). The 390 deleted 200-character rows
// leave free pages, so compaction must shrink the file.
TEST_F(DatabaseFunctionsTest, CompactionKeepsTheDataAndTheOldFileAsTheNextFreeBackup)
{
    const QString file = stationFile("Havrel3.mdb", StationDatabaseType, "Studio");
    QStringList fill{"BEGIN", "CREATE TABLE carts (number INTEGER PRIMARY KEY, title TEXT)"};
    // The letter changes with i % 26, so rows do not all hold the same text.
    for (int i = 1; i <= 400; ++i)
        fill << QString("INSERT INTO carts VALUES (%1, '%2')").arg(i).arg(QString(200, QChar('a' + i % 26)));
    fill << "DELETE FROM carts WHERE number > 10" << "COMMIT";
    ASSERT_TRUE(SqliteFixture::exec(file, fill));
    // An existing -0001 backup makes -0002 the next free name, and the older file must come
    // through byte for byte.
    writeFile(path("Havrel3-0001.BAK"), "an older backup");
    const qint64 sizeBefore = QFileInfo(file).size();

    prompts.answer(PromptAnswer::Yes).answer(PromptAnswer::Ok);
    // With the third argument false, both the confirmation and the success message are shown and
    // recorded.
    ASSERT_TRUE(CompactAndRepair(file, {}, false));

    ASSERT_EQ(prompts.records().size(), 2);
    EXPECT_EQ(prompts.records()[0].text, kCompactQuestion + file);
    EXPECT_EQ(prompts.records()[0].title, "Compact/Repair Database");
    EXPECT_EQ(prompts.records()[0].buttons, PromptButtons::YesNo);
    EXPECT_EQ(prompts.records()[1].text, kCompacted);
    EXPECT_EQ(prompts.records()[1].icon, PromptIcon::Information);
    EXPECT_EQ(filesIn(root()), (QStringList{"Havrel3-0001.BAK", "Havrel3-0002.BAK", "Havrel3.mdb"}));
    EXPECT_EQ(readFile(path("Havrel3-0001.BAK")), "an older backup");
    EXPECT_LT(QFileInfo(file).size(), sizeBefore);
    EXPECT_EQ(rows(file, "SELECT COUNT(*), SUM(number) FROM carts"), (QList<QVariantList>{{QVariant(10), QVariant(55)}}));
    // The backup is the pre-compaction file, so it holds the same committed ten rows.
    EXPECT_EQ(rows(path("Havrel3-0002.BAK"), "SELECT COUNT(*) FROM carts"), (QList<QVariantList>{{QVariant(10)}}));
    DatabaseDescription d;
    ASSERT_FALSE(ReadDescription(file, d, true));
    EXPECT_EQ(d.description, "Studio");
}

// Answering No, or choosing no file when only a folder is given, returns false and leaves the root
// unchanged.
TEST_F(DatabaseFunctionsTest, CompactionStopsWhenTheUserSaysNoOrPicksNothing)
{
    const QString file = stationFile("Havrel3.mdb", StationDatabaseType, "Studio");
    const QByteArray before = readFile(file);

    prompts.answer(PromptAnswer::No);
    EXPECT_FALSE(CompactAndRepair(file, {}, false));
    prompts.answerFiles({});
    // An empty file name with a folder makes CompactAndRepair ask for a file through an open-files
    // dialog.
    EXPECT_FALSE(CompactAndRepair({}, root(), false));

    EXPECT_EQ(prompts.records().last().kind, ScriptedPrompter::Kind::OpenFiles);
    EXPECT_EQ(prompts.records().last().text, "Select Database to Compact");
    EXPECT_EQ(readFile(file), before);
    EXPECT_EQ(filesIn(root()), QStringList{"Havrel3.mdb"});
}

// A file whose index pages are damaged must fail compaction, with the file unchanged and no backup
// made.
TEST_F(DatabaseFunctionsTest, ADamagedDatabaseIsNotCompacted)
{
    const QString file = stationFile("Havrel3.mdb", StationDatabaseType, "Studio");
    QStringList fill{"BEGIN", "CREATE TABLE carts (number INTEGER PRIMARY KEY, title TEXT)",
                     "CREATE INDEX byTitle ON carts (title)"};
    for (int i = 1; i <= 300; ++i)
        fill << QString("INSERT INTO carts VALUES (%1, '%2')").arg(i).arg(QString(100, QChar('a' + i % 26)));
    fill << "COMMIT";
    ASSERT_TRUE(SqliteFixture::exec(file, fill));
    // Scribble over the last pages (the index), leaving the header and schema readable.
    QByteArray bytes = readFile(file);
    // More than eight 4096-byte pages, so overwriting the last three with 0x5a leaves the header
    // and schema pages intact.
    ASSERT_GT(bytes.size(), 8 * 4096);
    for (qsizetype i = bytes.size() - 3 * 4096; i < bytes.size(); ++i)
        bytes[i] = char(0x5a);
    writeFile(file, bytes);

    prompts.answer(PromptAnswer::Ok);
    EXPECT_FALSE(CompactAndRepair(file, {}, true));

    EXPECT_TRUE(prompts.records().last().text.startsWith("There was a problem Compacting/Repairing the database: " + file));
    EXPECT_EQ(readFile(file), bytes);
    EXPECT_EQ(filesIn(root()), QStringList{"Havrel3.mdb"});
}

// A second named connection, kept busy by a query, stands for another workstation; compaction is
// refused and the root keeps only the database.
TEST_F(DatabaseFunctionsTest, ADatabaseStillOpenElsewhereIsNotCompacted)
{
    const QString file = stationFile("Havrel3.mdb", StationDatabaseType, "Studio");
    {
        QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "another-workstation");
        other.setDatabaseName(file);
        ASSERT_TRUE(other.open());
        QSqlQuery q(other);
        ASSERT_TRUE(q.exec("SELECT COUNT(*) FROM Description"));

        prompts.answer(PromptAnswer::Ok);
        EXPECT_FALSE(CompactAndRepair(file, {}, true));
        other.close();
    }
    QSqlDatabase::removeDatabase("another-workstation");

    EXPECT_TRUE(prompts.records().last().text.contains("still open on another computer"));
    EXPECT_EQ(filesIn(root()), QStringList{"Havrel3.mdb"});
}

// The release callback is given the path, closes the program's own connection, and returns a
// function that reopens it. CompactAndRepair runs that function once per call, whether the
// compaction succeeds or is refused.
TEST_F(DatabaseFunctionsTest, CompactionClosesTheProgramsOwnConnectionsAndOpensThemAgain)
{
    const QString file = stationFile("Havrel3.mdb", StationDatabaseType, "Studio");
    StationDatabase own;
    ASSERT_EQ(own.openFile(file, false), 0) << own.lastError().toStdString();
    QStringList released;
    int reopened = 0;
    const ReleaseOwnConnections release = [&](const QString& asked) -> std::function<void()> {
        released << asked;
        own.close();
        // Captures own and file by reference; both outlive every call of the returned function.
        return [&] {
            ++reopened;
            EXPECT_EQ(own.openFile(file, false), 0) << own.lastError().toStdString();
        };
    };

    ASSERT_TRUE(CompactAndRepair(file, {}, true, release));
    EXPECT_EQ(released, QStringList{file});
    EXPECT_EQ(reopened, 1);
    EXPECT_TRUE(own.isOpen());
    EXPECT_TRUE(QFileInfo::exists(path("Havrel3-0001.BAK")));

    // Refused (open on another computer too): ours are opened again all the same.
    {
        QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "another-workstation");
        other.setDatabaseName(file);
        ASSERT_TRUE(other.open());
        QSqlQuery q(other);
        ASSERT_TRUE(q.exec("SELECT COUNT(*) FROM Description"));
        prompts.answer(PromptAnswer::Ok);
        EXPECT_FALSE(CompactAndRepair(file, {}, true, release));
        other.close();
    }
    QSqlDatabase::removeDatabase("another-workstation");
    EXPECT_TRUE(prompts.records().last().text.contains("still open on another computer"));
    // Reopened a second time even though the other connection made compaction fail.
    EXPECT_EQ(reopened, 2);
    EXPECT_TRUE(own.isOpen());
}

// Only files ending ".mdb" in any case whose Description Type matches are listed. A wrong-type
// database, a .db file of the right type, garbage, an empty file and a folder named .mdb are all
// left out.
TEST_F(DatabaseFunctionsTest, ListingAFolderKeepsOnlyDatabasesOfTheType)
{
    const QString station = stationFile("Station.mdb", StationDatabaseType, "Station");
    const QString upper = stationFile("Second.MDB", StationDatabaseType, "Second");
    stationFile("Directory.mdb", 3, "Directory");
    oldStationFile("NotListed.db", "Description TEXT, Type INTEGER", "INSERT INTO Description VALUES ('Wrong name', 14)");
    garbageFile("junk.mdb");
    writeFile(path("empty.mdb"), {});
    QDir().mkpath(path("folder.mdb"));

    // Results come back in name order ("Second.MDB" before "Station.mdb"); a trailing slash on the
    // folder and a missing folder are both accepted.
    EXPECT_EQ(ListDatabases(root(), StationDatabaseType), (QStringList{upper, station}));
    EXPECT_EQ(ListDatabases(root() + '/', 3), QStringList{path("Directory.mdb")});
    EXPECT_TRUE(ListDatabases(path("nothing-here"), 3).isEmpty());
}

}  // namespace
