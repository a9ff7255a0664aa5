/*
 * Tests GetTempFile, which claims and creates an empty file and returns its absolute name. The
 * file goes in a given folder, or in the user's temporary folder when the folder is empty. Names
 * are the application name upper-cased with the space dropped, then hex digits, then .TMP or the
 * requested extension. A folder that cannot take a file gives an empty string. The fixture sets
 * the application name and restores it and TMPDIR afterwards, because the tests change both for
 * the whole process.
 */
#include "core/DiagnosticLog.h"
#include "core/TempFile.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

using namespace brGeneral;

namespace {

class TempFileTest : public HavrelTest {
protected:
    // Saves the current application name and TMPDIR so TearDown can put them back. The name set
    // here has a space, which the expected prefix shows removed.
    void SetUp() override
    {
        HavrelTest::SetUp();
        m_oldName = QCoreApplication::applicationName();
        m_oldTmpDir = qgetenv("TMPDIR");
        QCoreApplication::setApplicationName("Havrel Manager");
        folder = path("work");
        QDir().mkpath(folder);
    }
    void TearDown() override
    {
        QCoreApplication::setApplicationName(m_oldName);
        qputenv("TMPDIR", m_oldTmpDir);
        HavrelTest::TearDown();
    }

    // Hidden files are listed too, so no leftover file can escape the count.
    QStringList filesIn(const QString& where) const { return QDir(where).entryList(QDir::Files | QDir::Hidden); }

    QString folder;

private:
    QString m_oldName;
    QByteArray m_oldTmpDir;
};

// The returned name must be absolute and name a zero-byte file that sits directly in the folder,
// not below it.
void expectNewEmptyFile(const QString& name, const QString& folder)
{
    const QFileInfo info(name);
    EXPECT_TRUE(info.isAbsolute()) << name.toStdString();
    EXPECT_TRUE(info.isFile()) << name.toStdString();
    EXPECT_EQ(info.size(), 0);
    EXPECT_EQ(info.absolutePath(), QDir(folder).absolutePath());
}

}  // namespace

TEST_F(TempFileTest, TmpGivesTheCreatedFileUnderTheProgramsPrefix)
{
    // Both spellings must give an upper-case .TMP ending, so the extension is matched without
    // regard to case.
    for (const QString& extension : {QStringLiteral("TMP"), QStringLiteral("tmp")}) {
        const QString name = GetTempFile(folder, extension);

        expectNewEmptyFile(name, folder);
        EXPECT_TRUE(QRegularExpression(R"(^HAVRELMANAGER[0-9A-F]+\.TMP$)").match(QFileInfo(name).fileName()).hasMatch())
            << name.toStdString();
    }
}

TEST_F(TempFileTest, OtherExtensionReplacesTheTmpAndLeavesNoTmpBehind)
{
    // A trailing slash on the folder is accepted, and the file still lands directly in it.
    const QString name = GetTempFile(folder + '/', "mdb");

    expectNewEmptyFile(name, folder);
    EXPECT_TRUE(QRegularExpression(R"(^HAVRELMANAGER[0-9A-F]+\.mdb$)").match(QFileInfo(name).fileName()).hasMatch())
        << name.toStdString();
    // The folder holds only the returned file, so no .TMP claim is left beside the one with the
    // requested extension.
    EXPECT_EQ(filesIn(folder), QStringList{QFileInfo(name).fileName()});
}

TEST_F(TempFileTest, EachCallClaimsADifferentName)
{
    const QString first = GetTempFile(folder, "mdb");
    const QString second = GetTempFile(folder, "mdb");
    const QString third = GetTempFile(folder, "TMP");

    EXPECT_NE(first, second);
    // Three distinct files exist, so a name already claimed is not handed out again.
    EXPECT_EQ(filesIn(folder).size(), 3);
    EXPECT_TRUE(QFileInfo::exists(first));
    EXPECT_TRUE(QFileInfo::exists(second));
    EXPECT_TRUE(QFileInfo::exists(third));
}

TEST_F(TempFileTest, NoFolderMeansTheUsersTemporaryFolder)
{
    const QString userTemp = path("user-tmp");
    QDir().mkpath(userTemp);
    // With an empty folder argument, the file is expected in the folder that TMPDIR names.
    qputenv("TMPDIR", userTemp.toUtf8());

    const QString name = GetTempFile("", "wav");

    expectNewEmptyFile(name, userTemp);
    EXPECT_TRUE(name.endsWith(".wav"));
}

TEST_F(TempFileTest, AFolderThatCannotTakeAFileGivesNothing)
{
    writeFile(path("blocker"), "x");
    // Three places that cannot take a file: a folder that does not exist, a path below a regular
    // file, and a regular file itself.
    for (const QString& where : {path("missing"), path("blocker/sub"), path("blocker")}) {
        SCOPED_TRACE(where.toStdString());
        EXPECT_EQ(GetTempFile(where, "TMP"), QString());
        EXPECT_EQ(GetTempFile(where, "mdb"), QString());
    }
    // A failing call does not create the missing folder.
    EXPECT_FALSE(QFileInfo::exists(path("missing")));
}

TEST_F(TempFileTest, LogsItsStepsAndLeavesTheIndentAsItFoundIt)
{
    enableLog(5);
    qputenv("TMPDIR", folder.toUtf8());

    ASSERT_FALSE(GetTempFile("", "mdb").isEmpty());
    ASSERT_TRUE(GetTempFile(path("missing"), "mdb").isEmpty());

    // The second call is given a folder, so it skips the temp-path step. After its failure it
    // skips "Process the return" but still logs its end.
    EXPECT_EQ(logTexts(), QStringList({"Start GetTempFile", "Assign a string", "Get the user's temp path",
                                       "AlphaNum the app.title", "Call GetTempFilename", "Process the return",
                                       "End GetTempFile", "Start GetTempFile", "Assign a string",
                                       "AlphaNum the app.title", "Call GetTempFilename", "End GetTempFile"}));
    // The indent depth is back to zero after both the success path and the failure path.
    EXPECT_EQ(DebugIndentDepth(), 0);
}
