/*
 * Runs the program's `db` operation as a separate process and checks its exit codes, its output
 * and the files it leaves behind. Every test goes through the fixture's havrel helper and then
 * compares standard output or error text, and inspects folders with SqliteFixture::filesIn and
 * readFile. The first test chains create, describe, list and compact on the same files, so each
 * step relies on the ones before it. The other tests require that failures, read-only files and
 * files with a write-ahead log beside them are left byte for byte as they were.
 */
#include "setup/SqliteFixture.h"
#include "support/HavrelProgram.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>

namespace {

// A suite database's Description table with its one row.
const QStringList kDescription{"CREATE TABLE Description (Description TEXT, Version REAL, Type INTEGER, "
                               "LastAccessed TEXT, LastAccessedSoftware TEXT, LastBackup TEXT)",
                               "INSERT INTO Description (Description, Version, Type) VALUES ('Studio', 3, 14)"};

class DbCommandTest : public HavrelTest {
protected:
    // Puts "db" in front of every argument list and passes 60000 as runHavrel's second argument,
    // so each call yields one HavrelRun with exitCode, out and err.
    static HavrelRun havrel(const QStringList& args) { return runHavrel(QStringList{"db"} + args, 60000); }
};

TEST_F(DbCommandTest, CreatesDescribesListsAndCompactsFiles)
{
    const QString name = path("data/Havrel3");
    // create takes the name without an extension; the file it reports, and that the later steps
    // use, is that name plus ".mdb".
    const QString file = name + ".mdb";

    HavrelRun r = havrel({"create", name, "--type", "14", "--description", "Studio One"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, "Database ready: " + file + '\n');
    // A second database of type 3 in the same folder lets the list step show that only type 14
    // files are reported.
    ASSERT_EQ(havrel({"create", path("data/Directory"), "--type", "3"}).exitCode, 0);

    r = havrel({"describe", name});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.startsWith("Description: Studio One\nType: 14\n")) << r.out.toStdString();

    // Of Havrel3.mdb (type 14) and Directory.mdb (type 3), only the first path is printed, one per
    // line.
    r = havrel({"list", path("data"), "--type", "14"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, file + '\n');

    r = havrel({"compact", file});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Compacting keeps the original name and leaves a backup numbered -0001 beside it; the
    // expected list is exactly these three names in this order.
    EXPECT_EQ(SqliteFixture::filesIn(path("data")), (QStringList{"Directory.mdb", "Havrel3-0001.BAK", "Havrel3.mdb"}));
}

TEST_F(DbCommandTest, FailuresAndWrongUsageSayWhyAndChangeNothing)
{
    // 2048 'j' bytes give a file with the database extension that is not a database; it must still
    // hold exactly these bytes after all cases.
    const QString junk = writeFile(path("junk.mdb"), QByteArray(2048, 'j'));
    struct Case {
        QStringList args;
        int exitCode;
        QString errContains;
    };
    // Exit code 1 marks a failure on a file or folder and 2 a wrong use of the command line;
    // errContains only has to appear somewhere in standard error.
    const QList<Case> cases{
        {{"describe", junk}, 1, "There was a problem opening the database " + junk},
        {{"compact", junk}, 1, "was not compacted; it is as it was"},
        {{"describe", path("missing.mdb")}, 1, "does not exist"},
        {{"list", path("no-folder"), "--type", "14"}, 1, "does not exist"},
        {{"create", path("x")}, 2, "needs a NAME and --type"},
        {{"create", path("x"), "--type", "many"}, 2, "--type needs a whole number"},
        {{"frobnicate"}, 2, "unknown operation"},
    };
    for (const Case& c : cases) {
        const HavrelRun r = havrel(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains(c.errContains)) << r.err.toStdString();
    }
    EXPECT_EQ(readFile(junk), QByteArray(2048, 'j'));
    // The root holds nothing but the junk file, so no failing case made x.mdb, a backup or any
    // other file.
    EXPECT_EQ(SqliteFixture::filesIn(root()), QStringList{"junk.mdb"});
}

TEST_F(DbCommandTest, DescribingAndListingAReadOnlyFileLeaveItByteForByteAsItWas)
{
    // One file with the rollback journal (as on a share, or from an older program), one with
    // the write-ahead log; both marked read-only.
    const QString rollback = path("rollback/Havrel3.mdb");
    const QString writeAhead = path("writeahead/Havrel3.mdb");
    QDir().mkpath(path("rollback"));
    QDir().mkpath(path("writeahead"));
    ASSERT_TRUE(SqliteFixture::exec(rollback, QStringList{kDescription} << "PRAGMA journal_mode=DELETE"));
    ASSERT_TRUE(SqliteFixture::exec(writeAhead, kDescription));

    for (const QString& file : {rollback, writeAhead}) {
        SCOPED_TRACE(file.toStdString());
        // Removing every write bit means describe and list succeed only if they never need to
        // write the file or create a journal beside it.
        ASSERT_TRUE(QFile::setPermissions(file, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        const QByteArray before = readFile(file);

        HavrelRun r = havrel({"describe", file});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_TRUE(r.out.startsWith("Description: Studio\nType: 14\n")) << r.out.toStdString();
        r = havrel({"list", QFileInfo(file).absolutePath(), "--type", "14"});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_EQ(r.out, file + '\n');

        EXPECT_EQ(readFile(file), before);
        // Any journal, log or index left next to the file would make this list longer than the one
        // name.
        EXPECT_EQ(SqliteFixture::filesIn(QFileInfo(file).absolutePath()), QStringList{"Havrel3.mdb"}) << "nothing left beside it";
    }
}

TEST_F(DbCommandTest, AWriteAheadLogIsReadWhileItsWriterKeepsItAndALogLeftBehindIsRefusedUntouched)
{
    const QString inUse = path("inuse/Havrel3.mdb");
    const QString stopped = path("stopped/Havrel3.mdb");
    QDir().mkpath(path("inuse"));
    QDir().mkpath(path("stopped"));
    ASSERT_TRUE(SqliteFixture::exec(inUse, kDescription));

    // Another workstation has the file open, its changed description still only in its log.
    const QString writer = QStringLiteral("another-workstation");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", writer);
        db.setDatabaseName(inUse);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec("PRAGMA wal_autocheckpoint = 0"));
        ASSERT_TRUE(q.exec("UPDATE Description SET Description = 'Studio Two'"));
        // A program that stopped with the file open leaves such a log beside it, without its index.
        ASSERT_TRUE(QFile::copy(inUse, stopped));
        ASSERT_TRUE(QFile::copy(inUse + "-wal", stopped + "-wal"));

        const struct {
            QString file;
            int exitCode;
            QString says;
        } cases[] = {
            {inUse, 0, "Description: Studio Two\n"},
            {stopped, 1, "write-ahead log left beside it"},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.file.toStdString());
            const QString folder = QFileInfo(c.file).absolutePath();
            const QStringList filesBefore = SqliteFixture::filesIn(folder);
            const QByteArray before = readFile(c.file);
            const QByteArray logBefore = readFile(c.file + "-wal");

            const HavrelRun r = havrel({"describe", c.file});
            EXPECT_EQ(r.exitCode, c.exitCode) << r.err.toStdString();
            EXPECT_TRUE((c.exitCode == 0 ? r.out : r.err).contains(c.says)) << r.out.toStdString() << r.err.toStdString();

            EXPECT_EQ(readFile(c.file), before);
            EXPECT_EQ(readFile(c.file + "-wal"), logBefore);
            EXPECT_EQ(SqliteFixture::filesIn(folder), filesBefore) << "nothing made or tidied away beside it";
        }
        q.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(writer);
}

}  // namespace
