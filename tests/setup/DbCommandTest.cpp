#include "setup/SqliteFixture.h"
#include "support/HavrelProgram.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

class DbCommandTest : public HavrelTest {
protected:
    static HavrelRun havrel(const QStringList& args) { return runHavrel(QStringList{"db"} + args, 60000); }
};

TEST_F(DbCommandTest, CreatesDescribesListsAndCompactsFiles)
{
    const QString name = path("data/Havrel3");
    const QString file = name + ".mdb";

    HavrelRun r = havrel({"create", name, "--type", "14", "--description", "Studio One"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, "Database ready: " + file + '\n');
    ASSERT_EQ(havrel({"create", path("data/Directory"), "--type", "3"}).exitCode, 0);

    r = havrel({"describe", name});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.startsWith("Description: Studio One\nType: 14\n")) << r.out.toStdString();

    r = havrel({"list", path("data"), "--type", "14"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, file + '\n');

    r = havrel({"compact", file});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(SqliteFixture::filesIn(path("data")), (QStringList{"Directory.mdb", "Havrel3-0001.BAK", "Havrel3.mdb"}));
}

TEST_F(DbCommandTest, FailuresAndWrongUsageSayWhyAndChangeNothing)
{
    const QString junk = writeFile(path("junk.mdb"), QByteArray(2048, 'j'));
    struct Case {
        QStringList args;
        int exitCode;
        QString errContains;
    };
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
    EXPECT_EQ(SqliteFixture::filesIn(root()), QStringList{"junk.mdb"});
}

TEST_F(DbCommandTest, DescribingAndListingAReadOnlyFileLeaveItByteForByteAsItWas)
{
    // One file with the rollback journal (as on a share, or from an older program), one with
    // the write-ahead log; both marked read-only.
    const QStringList description{"CREATE TABLE Description (Description TEXT, Version REAL, Type INTEGER, "
                                  "LastAccessed TEXT, LastAccessedSoftware TEXT, LastBackup TEXT)",
                                  "INSERT INTO Description (Description, Version, Type) VALUES ('Studio', 3, 14)"};
    const QString rollback = path("rollback/Havrel3.mdb");
    const QString writeAhead = path("writeahead/Havrel3.mdb");
    QDir().mkpath(path("rollback"));
    QDir().mkpath(path("writeahead"));
    ASSERT_TRUE(SqliteFixture::exec(rollback, QStringList{description} << "PRAGMA journal_mode=DELETE"));
    ASSERT_TRUE(SqliteFixture::exec(writeAhead, description));

    for (const QString& file : {rollback, writeAhead}) {
        SCOPED_TRACE(file.toStdString());
        ASSERT_TRUE(QFile::setPermissions(file, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        const QByteArray before = readFile(file);

        HavrelRun r = havrel({"describe", file});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_TRUE(r.out.startsWith("Description: Studio\nType: 14\n")) << r.out.toStdString();
        r = havrel({"list", QFileInfo(file).absolutePath(), "--type", "14"});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_EQ(r.out, file + '\n');

        EXPECT_EQ(readFile(file), before);
        EXPECT_EQ(SqliteFixture::filesIn(QFileInfo(file).absolutePath()), QStringList{"Havrel3.mdb"}) << "nothing left beside it";
    }
}

}  // namespace
