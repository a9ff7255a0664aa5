/*
 * Checks FileUtility's file-length and folder-creation helpers on files and folders made in the
 * test's own folder.
 */
#include "components/FileUtility.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFileInfo>

using FileUtilityTest = HavrelTest;

TEST_F(FileUtilityTest, FileLengthTellsMissingFromEmpty)
{
    writeFile(path("empty.txt"), {});
    writeFile(path("five.bin"), QByteArray("\0\1\2\3\4", 5));
    QDir().mkpath(path("folder"));

    // -1 comes back for a missing path, a folder and an empty path alike, while an existing empty
    // file gives 0.
    EXPECT_EQ(FileUtility::fileLength(path("missing.txt")), -1);
    EXPECT_EQ(FileUtility::fileLength(path("empty.txt")), 0);
    EXPECT_EQ(FileUtility::fileLength(path("five.bin")), 5);
    EXPECT_EQ(FileUtility::fileLength(path("folder")), -1);
    EXPECT_EQ(FileUtility::fileLength(QString()), -1);
}

TEST_F(FileUtilityTest, CreateFolderPathMakesEveryMissingLevel)
{
    const QString nested = path("a/b c/d");
    ASSERT_FALSE(QFileInfo::exists(path("a")));

    // All missing levels are made in one call, including one whose name contains a space.
    EXPECT_TRUE(FileUtility::createFolderPath(nested));
    EXPECT_TRUE(QFileInfo(nested).isDir());
    EXPECT_TRUE(FileUtility::createFolderPath(nested)) << "an existing folder is fine";
    // An empty path fails, as does a path that needs a folder where a plain file already sits.
    EXPECT_FALSE(FileUtility::createFolderPath(QString()));

    writeFile(path("plain"), "x");
    EXPECT_FALSE(FileUtility::createFolderPath(path("plain/below"))) << "a file is in the way";
}
