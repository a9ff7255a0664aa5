/*
 * Tests the hive-based settings store. Text and numbers are written under a hive, key and value
 * name and then read back, and any absent, malformed or unreadable value gives the default the
 * caller passes. Each test writes through the Registry write calls, then checks reads, exists and
 * sometimes the raw hive file. The fixture's readFile and writeFile helpers reach that file
 * directly.
 */
#include "core/ConfigRoot.h"
#include "core/Registry.h"
#include "support/TestEnvironment.h"

#include <QFileInfo>

namespace {
const QString kKey = QStringLiteral("Software\\Brindle\\Havrel v3");
}  // namespace

using RegistryTest = HavrelTest;

TEST_F(RegistryTest, ValuesReadBackAndAbsentValuesGiveTheDefault)
{
    // Nothing has been written yet. These reads rely on the fixture starting each test with no
    // stored values, so each gives its default and exists is false.
    EXPECT_EQ(Registry::readText(Hive::LocalMachine, kKey, "Station", "none"), "none");
    EXPECT_EQ(Registry::readNumber(Hive::LocalMachine, kKey, "Players", 4), 4);
    EXPECT_FALSE(Registry::exists(Hive::LocalMachine, kKey, "Station"));

    ASSERT_TRUE(Registry::writeText(Hive::LocalMachine, kKey, "Station", "Radio Ost, Studio 2"));
    ASSERT_TRUE(Registry::writeNumber(Hive::LocalMachine, kKey, "Players", 8));
    // -4294967296 is -2^32, which does not fit in 32 bits. Reading it back whole further down
    // shows that numbers keep 64 bits.
    ASSERT_TRUE(Registry::writeNumber(Hive::LocalMachine, kKey, "Offset", -4294967296LL));

    EXPECT_TRUE(Registry::exists(Hive::LocalMachine, kKey, "Station"));
    EXPECT_EQ(Registry::readText(Hive::LocalMachine, kKey, "Station", "none"), "Radio Ost, Studio 2");
    EXPECT_EQ(Registry::readNumber(Hive::LocalMachine, kKey, "Players", 4), 8);
    // No default argument is passed here, so the default parameter is optional and a present value
    // still reads back.
    EXPECT_EQ(Registry::readNumber(Hive::LocalMachine, kKey, "Offset"), -4294967296LL);
    // A value written as a number also reads back as text, here its decimal digits "8".
    EXPECT_EQ(Registry::readText(Hive::LocalMachine, kKey, "Players"), "8");
    // Same hive and value name under another key gives the default, so values are kept per key.
    EXPECT_EQ(Registry::readText(Hive::LocalMachine, "Software\\Brindle\\Other", "Station", "none"), "none");
}

TEST_F(RegistryTest, KeysAndValueNamesMatchWithoutRegardToCase)
{
    ASSERT_TRUE(Registry::writeNumber(Hive::CurrentUser, "Software\\Brindle", "DebugMode", 5));

    EXPECT_EQ(Registry::readNumber(Hive::CurrentUser, "SOFTWARE\\Brindle", "debugmode"), 5);
    EXPECT_EQ(Registry::readNumber(Hive::CurrentUser, "software\\BRINDLE", "DEBUGMODE"), 5);
    EXPECT_TRUE(Registry::exists(Hive::CurrentUser, "SOFTWARE\\brindle", "debugMode"));

    // Writing through another spelling replaces the one value instead of adding a second.
    ASSERT_TRUE(Registry::writeNumber(Hive::CurrentUser, "SOFTWARE\\BRINDLE", "debugmode", 7));
    EXPECT_EQ(Registry::readNumber(Hive::CurrentUser, "Software\\Brindle", "DebugMode"), 7);
    // Counting "=7" in the raw hive file shows that the second write replaced the stored value. It
    // did not add a differently cased entry, and a leftover "=5" would mean the old spelling
    // survived.
    const QByteArray ini = readFile(Registry::hiveFile(Hive::CurrentUser));
    EXPECT_EQ(ini.count("=7"), 1) << ini.toStdString();
    EXPECT_FALSE(ini.contains("=5")) << ini.toStdString();
}

TEST_F(RegistryTest, HivesAreSeparateFilesUnderTheConfigurationRoot)
{
    ASSERT_TRUE(Registry::writeText(Hive::LocalMachine, kKey, "Owner", "machine"));
    ASSERT_TRUE(Registry::writeText(Hive::CurrentUser, kKey, "Owner", "user"));

    const QString machine = Registry::hiveFile(Hive::LocalMachine);
    const QString user = Registry::hiveFile(Hive::CurrentUser);
    EXPECT_NE(machine, user);
    for (const QString& file : {machine, user}) {
        EXPECT_TRUE(QFileInfo(file).isFile()) << file.toStdString();
        // Both hive files sit directly in the configuration root, not in a subfolder of it.
        EXPECT_EQ(QFileInfo(file).absolutePath(), configRoot());
    }
    EXPECT_EQ(Registry::readText(Hive::LocalMachine, kKey, "Owner"), "machine");
    EXPECT_EQ(Registry::readText(Hive::CurrentUser, kKey, "Owner"), "user");
}

TEST_F(RegistryTest, MalformedNumberGivesTheDefault)
{
    // None of these stored texts is a whole number: trailing letters, empty, a word, a fraction.
    // Each read gives the default 4 rather than a partial parse such as 12 or 1.
    for (const char* stored : {"12abc", "", "many", "1.5"}) {
        ASSERT_TRUE(Registry::writeText(Hive::LocalMachine, kKey, "Players", QString::fromLatin1(stored)));
        EXPECT_EQ(Registry::readNumber(Hive::LocalMachine, kKey, "Players", 4), 4) << stored;
    }
    // Surrounding spaces are accepted, so " 6 " reads as 6.
    ASSERT_TRUE(Registry::writeText(Hive::LocalMachine, kKey, "Players", " 6 "));
    EXPECT_EQ(Registry::readNumber(Hive::LocalMachine, kKey, "Players", 4), 6);
}

TEST_F(RegistryTest, BrokenHiveFileGivesDefaults)
{
    // 4096 bytes of a fixed arithmetic pattern replace the hive file. Reads and exists must then
    // behave as if nothing were stored, without failing.
    QByteArray garbage;
    for (int i = 0; i < 4096; ++i)
        garbage += char((i * 37 + 11) % 256);
    writeFile(Registry::hiveFile(Hive::LocalMachine), garbage);

    EXPECT_EQ(Registry::readText(Hive::LocalMachine, kKey, "Station", "none"), "none");
    EXPECT_EQ(Registry::readNumber(Hive::LocalMachine, kKey, "Players", 4), 4);
    EXPECT_FALSE(Registry::exists(Hive::LocalMachine, kKey, "Station"));
}
