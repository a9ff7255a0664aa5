/*
 * Tests two things. MainWindowSettings must survive a save to a named profile and a load back,
 * with faulty stored values falling back to defaults. UpdateInformation decides when an update
 * document is due and records it as seen only after it has really been shown.
 */
#include "app/MainWindowSettings.h"
#include "app/UpdateInformation.h"
#include "core/Registry.h"
#include "components/SettingsProfile.h"
#include "support/TestEnvironment.h"

#include <QDateTime>
#include <QFile>

namespace {

using MainWindowSettingsTest = HavrelTest;

TEST_F(MainWindowSettingsTest, SettingsRoundTripAndFaultyValuesGiveTheDefaults)
{
    MainWindowSettings settings;
    settings.processPriority = MainWindowSettings::BelowNormalPriority;
    settings.webPages = {{"Traffic", "https://traffic.example/"}, {"News", "https://news.example/"}};
    settings.scriptsFolder = path("scripts");
    ASSERT_TRUE(settings.save("Studio"));
    MainWindowSettings read = MainWindowSettings::load("Studio");
    EXPECT_EQ(read.processPriority, MainWindowSettings::BelowNormalPriority);
    EXPECT_EQ(read.webPages, settings.webPages);
    // A set scripts folder is returned as stored, whatever data location is passed.
    EXPECT_EQ(read.effectiveScriptsFolder("/data"), path("scripts"));

    // Fewer pages leave no stale ones behind; an unknown priority class reads as normal.
    settings.webPages.removeLast();
    ASSERT_TRUE(settings.save("Studio"));
    SettingsProfile profile;
    ASSERT_TRUE(profile.load("Studio"));
    // Writes a priority value that is no known class straight into the profile, so that load must
    // fall back to NormalPriority.
    profile.setValue("Manager", "ProcessPriority", "0x1234");
    ASSERT_TRUE(profile.save());
    read = MainWindowSettings::load("Studio");
    // One page remains after saving with one, so the second page from the earlier save was not
    // left behind in the profile.
    EXPECT_EQ(read.webPages.size(), 1);
    EXPECT_EQ(read.processPriority, MainWindowSettings::NormalPriority);
    read.scriptsFolder.clear();
    // With the folder cleared, the scripts folder comes from the data location: "/data" gives
    // "/data/Scripts".
    EXPECT_EQ(read.effectiveScriptsFolder("/data"), "/data/Scripts");
}

TEST_F(MainWindowSettingsTest, UpdateInformationIsDueOnceForEachNewCopy)
{
    const QString folder = path("program");
    const QString key = "Software\\Brindle\\Havrel v3";
    EXPECT_FALSE(UpdateInformation::IsDue(folder, key));  // no document
    writeFile(folder + "/UPDATES.RTF", "");
    EXPECT_FALSE(UpdateInformation::IsDue(folder, key));  // an empty one

    writeFile(folder + "/UPDATES.RTF", "{\\rtf1 New in this release}");
    EXPECT_TRUE(UpdateInformation::IsDue(folder, key));
    QStringList shown;
    // A viewer that returns false makes Show return false and leaves the document due. Only a
    // viewer returning true marks it as seen, and it receives the document's path.
    EXPECT_FALSE(UpdateInformation::Show(folder, key, [](const QString&) { return false; }));
    EXPECT_TRUE(UpdateInformation::IsDue(folder, key));  // not shown: still due
    EXPECT_TRUE(UpdateInformation::Show(folder, key, [&shown](const QString& p) { shown << p; return true; }));
    EXPECT_EQ(shown, QStringList({folder + "/UPDATES.RTF"}));
    EXPECT_FALSE(UpdateInformation::IsDue(folder, key));

    QFile document(folder + "/UPDATES.RTF");
    ASSERT_TRUE(document.open(QIODevice::ReadWrite));
    // A later modification time makes the same document due again, so what is stored is compared
    // with the file's date.
    ASSERT_TRUE(document.setFileTime(QDateTime::currentDateTime().addDays(1), QFileDevice::FileModificationTime));
    EXPECT_TRUE(UpdateInformation::IsDue(folder, key));
    // A stored date that cannot be read also leaves the document due.
    Registry::writeText(Hive::CurrentUser, key, "UpdateInformationFileDate", "not a date");
    document.close();
    EXPECT_TRUE(UpdateInformation::IsDue(folder, key));
}

}  // namespace
