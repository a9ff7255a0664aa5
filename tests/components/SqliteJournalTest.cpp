#include "components/DirectoryInterface.h"
#include "components/FileSystemKind.h"
#include "components/StationDatabase.h"
#include "components/SqliteJournal.h"
#include "setup/DAO_DatabaseFunctions.h"
#include "setup/SqliteFixture.h"
#include "support/ScriptedComponentDialogs.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFileInfo>

namespace {

// No share can be mounted here: the check is told which folder stands for one.
class ShareAt {
public:
    explicit ShareAt(const QString& folder)
    {
        FileSystemKind::setNetworkShareCheck([folder](const QString& path) {
            return QDir::cleanPath(QFileInfo(path).absoluteFilePath()).startsWith(folder + '/');
        });
    }
    ~ShareAt() { FileSystemKind::setNetworkShareCheck({}); }
};

// The file format versions in a database file's header (bytes 18 and 19): 1 for the
// rollback journal, 2 for the write-ahead log.
int journalFormat(const QByteArray& file) { return file.size() > 19 ? int(file[18]) * 10 + int(file[19]) : -1; }

constexpr int kRollback = 11;
constexpr int kWriteAhead = 22;

// A database file and the journal format it is to keep.
struct JournalCase {
    const char* name;
    QString file;
    bool madeLocallyFirst;  // made on the local disk, then copied onto the share
    int expected;
};

using SqliteJournalTest = HavrelTest;

TEST(FileSystemKind, KnowsTheNetworkSharesByTheirTypeNumbers)
{
    const struct {
        unsigned long type;
        bool network;
    } cases[] = {
        {0x6969, true},                     // NFS
        {0x517B, true},                     // SMB
        {0xFF534D42, true},                 // CIFS
        {0xFE534D42, true},                 // SMB2
        {0xFFFFFFFFFF534D42UL, true},       // CIFS through a signed f_type
        {0xEF53, false},                    // ext2/3/4
        {0x01021994, false},                // tmpfs
        {0x58465342, false},                // XFS
        {0x9123683E, false},                // Btrfs
    };
    for (const auto& c : cases)
        EXPECT_EQ(FileSystemKind::isNetworkFileSystemType(c.type), c.network) << std::hex << c.type;
}

TEST_F(SqliteJournalTest, ALocalFolderIsNoShareAndAFileNotMadeYetIsJudgedByItsFolder)
{
    EXPECT_FALSE(FileSystemKind::isOnNetworkShare(root()));
    EXPECT_FALSE(FileSystemKind::isOnNetworkShare(path("not/made/yet/Havrel3.mdb")));
    EXPECT_EQ(SqliteJournal::modeFor(path("Havrel3.mdb")), "WAL");
    const ShareAt share(path("share"));
    EXPECT_EQ(SqliteJournal::modeFor(path("share/data/Havrel3.mdb")), "DELETE");
    EXPECT_EQ(SqliteJournal::modeFor(path("local/Havrel3.mdb")), "WAL");
}

TEST_F(SqliteJournalTest, AStationDatabaseOnAShareKeepsTheRollbackJournal)
{
    const ShareAt share(path("share"));
    QDir().mkpath(path("share"));
    QDir().mkpath(path("local"));
    const JournalCase cases[] = {
        {"new on the share", path("share/Havrel3.mdb"), false, kRollback},
        {"moved onto the share", path("share/Moved.mdb"), true, kRollback},
        {"new on the local disk", path("local/Havrel3.mdb"), false, kWriteAhead},
    };
    for (const JournalCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.madeLocallyFirst) {
            StationDatabase local;
            ASSERT_EQ(local.openFile(path("local/Moved.mdb"), true), 0) << local.lastError().toStdString();
            local.close();
            ASSERT_EQ(journalFormat(readFile(path("local/Moved.mdb"))), kWriteAhead);
            ASSERT_TRUE(QFile::copy(path("local/Moved.mdb"), c.file));
        }
        StationDatabase db;
        ASSERT_EQ(db.openFile(c.file, true), 0) << db.lastError().toStdString();
        EXPECT_EQ(journalFormat(readFile(c.file)), c.expected);
        // While open, a write-ahead log and its shared-memory index lie beside the file.
        EXPECT_EQ(QFileInfo::exists(c.file + "-shm"), c.expected == kWriteAhead);
        db.close();
    }
}

TEST_F(SqliteJournalTest, ASuiteDatabaseCreatedOnAShareKeepsTheRollbackJournal)
{
    const ShareAt share(path("share"));
    for (const QString& folder : {path("share"), path("local")}) {
        SCOPED_TRACE(folder.toStdString());
        DatabaseDescription description;
        description.description = "Studio";
        ASSERT_EQ(DAO_DatabaseFunctions::OpenOrCreate(folder + "/Havrel3", DAO_DatabaseFunctions::StationDatabaseType,
                                                      true, description),
                  0);
        EXPECT_EQ(journalFormat(readFile(folder + "/Havrel3.mdb")), folder == path("share") ? kRollback : kWriteAhead);
    }
}

TEST_F(SqliteJournalTest, ADirectoryOnAShareKeepsTheRollbackJournal)
{
    const ShareAt share(path("share"));
    QDir().mkpath(path("share"));
    QDir().mkpath(path("local"));
    ScriptedComponentDialogs dialogs;
    // Opens the Directory file (a new one gets its first administrator) and answers its
    // journal format while it is open, and whether the log's index lies beside it.
    const auto openedJournal = [&](const QString& file, bool& indexBeside) {
        if (!QFileInfo::exists(file))
            dialogs.answerFirstAdministrator(Credentials{"Admin", "correct horse battery"});
        DirectoryInterface directory(dialogs);
        EXPECT_TRUE(directory.openDirectoryFile(file, true)) << directory.lastError().toStdString();
        indexBeside = QFileInfo::exists(file + "-shm");
        return journalFormat(readFile(file));
    };
    const JournalCase cases[] = {
        {"new on the share", path("share/Directory.mdb"), false, kRollback},
        {"moved onto the share", path("share/Moved.mdb"), true, kRollback},
        {"new on the local disk", path("local/Directory.mdb"), false, kWriteAhead},
    };
    for (const JournalCase& c : cases) {
        SCOPED_TRACE(c.name);
        bool indexBeside = false;
        if (c.madeLocallyFirst) {
            ASSERT_EQ(openedJournal(path("local/Moved.mdb"), indexBeside), kWriteAhead);
            ASSERT_TRUE(QFile::copy(path("local/Moved.mdb"), c.file));
        }
        EXPECT_EQ(openedJournal(c.file, indexBeside), c.expected);
        EXPECT_EQ(indexBeside, c.expected == kWriteAhead);
    }
    EXPECT_EQ(dialogs.pending(), 0);
}

}  // namespace
