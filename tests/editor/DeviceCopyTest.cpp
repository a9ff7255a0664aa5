/*
 * Tests DeviceCopy::copyAll, which copies one QIODevice into another. On the first failing read or
 * write it stops, returns false and puts a reason in error. The three cases are: a multi-megabyte
 * file copied into a buffer, a directory descriptor whose reads fail, and /dev/full whose writes
 * fail.
 */
#include "editor/DeviceCopy.h"
#include "support/TestEnvironment.h"

#include <QBuffer>
#include <QDir>
#include <QFile>

#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

class DeviceCopyTest : public HavrelTest {};

TEST_F(DeviceCopyTest, CopiesEverythingAcrossSeveralBlocks)
{
    // 2.5 MiB plus 7 bytes. The byte pattern repeats every 251 bytes, so a dropped, repeated or
    // shifted chunk changes the data.
    QByteArray bytes(5 * 1024 * 1024 / 2 + 7, '\0');
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 31 % 251);
    QFile from(writeFile(path("audio.wav"), bytes));
    ASSERT_TRUE(from.open(QIODevice::ReadOnly));
    QBuffer to;
    ASSERT_TRUE(to.open(QIODevice::WriteOnly));
    QString error;
    EXPECT_TRUE(DeviceCopy::copyAll(from, to, error)) << error.toStdString();
    EXPECT_EQ(to.data(), bytes);
    EXPECT_TRUE(error.isEmpty());
}

TEST_F(DeviceCopyTest, AReadThatFailsStopsTheCopyWithTheReason)
{
    // A directory opened as a file: it has a size, but every read of it fails.
    ASSERT_TRUE(QDir().mkpath(path("folder")));
    // A directory can be opened read-only with open(2), but reading it fails with EISDIR.
    // AutoCloseHandle makes the QFile close the descriptor.
    const int descriptor = ::open(QFile::encodeName(path("folder")).constData(), O_RDONLY);
    ASSERT_GE(descriptor, 0);
    QFile from;
    ASSERT_TRUE(from.open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle));
    // Not at end, so copyAll actually attempts a read.
    ASSERT_FALSE(from.atEnd());
    QBuffer to;
    ASSERT_TRUE(to.open(QIODevice::WriteOnly));
    QString error;
    EXPECT_FALSE(DeviceCopy::copyAll(from, to, error));
    EXPECT_TRUE(error.startsWith("The audio could not be read: ")) << error.toStdString();
    EXPECT_TRUE(error.contains(QString::fromLocal8Bit(std::strerror(EISDIR)))) << error.toStdString();
    // A failed read leaves nothing written.
    EXPECT_TRUE(to.data().isEmpty());
}

TEST_F(DeviceCopyTest, AWriteThatFailsStopsTheCopyWithTheFilesName)
{
    if (!QFile::exists("/dev/full"))
        GTEST_SKIP() << "this system has no /dev/full to run out of space on";
    QFile from(writeFile(path("audio.wav"), QByteArray(4096, 'a')));
    ASSERT_TRUE(from.open(QIODevice::ReadOnly));
    QFile to("/dev/full");
    // Unbuffered makes the no-space error surface from the write itself.
    ASSERT_TRUE(to.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    QString error;
    EXPECT_FALSE(DeviceCopy::copyAll(from, to, error));
    // The write error names the destination file.
    EXPECT_TRUE(error.startsWith("The audio could not be written to '/dev/full': ")) << error.toStdString();
}

}  // namespace
