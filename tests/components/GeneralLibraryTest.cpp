/*
 * Tests the brGeneral helpers that read switches from a command line, pad text and build a command
 * line from arguments, then the GeneralLibrary singleton's debug path and single-instance lock.
 * The lock tests share the havrel-manager.lock file under the configuration root with QLockFile
 * objects of their own. Between steps they call reset() to drop whatever lock the library holds.
 */
#include "components/GeneralLibrary.h"
#include "support/TestEnvironment.h"

#include <QLockFile>

using namespace brGeneral;

using GeneralLibraryTest = HavrelTest;

TEST(GetSwitchValue, ReadsTheValueOfASwitch)
{
    struct Case {
        const char* options;
        const char* name;
        const char* expected;
    };
    // The cases cover a quoted value with spaces, an unclosed quote that runs to the end, switch
    // names matched in either case, a switch with no value or an empty value giving "", and empty
    // options. Most option strings end in a space, the delimiter between switches.
    const Case cases[] = {
        {"/DEBUG=5 /PROFILE=\"MY STATION\" /NOSPLASH ", "/PROFILE", "MY STATION"},
        {"/PROFILE=\"UNCLOSED QUOTE", "/PROFILE", "UNCLOSED QUOTE"},
        {"/DEBUG=5 /PROFILE=STUDIO /NOSPLASH ", "/PROFILE", "STUDIO"},
        {"/DEBUG=10", "/DEBUG", "10"},
        {"/DEBUG=5 /NOSPLASH ", "/PROFILE", ""},
        {"/NOSPLASH /DEBUG=5 ", "/NOSPLASH", ""},
        {"/debug=7 ", "/DEBUG", "7"},
        {"/DEBUG=7 ", "/debug", "7"},
        {"/DEBUG=5 /PROFILE=", "/PROFILE", ""},
        {"/PROFILE= /DEBUG=5 ", "/PROFILE", ""},
        {"", "/PROFILE", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetSwitchValue(c.options, c.name), QString::fromLatin1(c.expected))
            << c.options << " | " << c.name;
}

TEST(GetSwitchValue, OtherSeparatorAndDelimiter)
{
    // The last two arguments replace the separator and the delimiter, so "-level=3" no longer
    // matches once ":" is the separator.
    EXPECT_EQ(GetSwitchValue("-level:3,-out:x", "-LEVEL", ":", ","), "3");
    EXPECT_EQ(GetSwitchValue("-level:3,-out:x", "-out", ":", ","), "x");
    EXPECT_EQ(GetSwitchValue("-level=3", "-level", ":", ","), "");
}

TEST(PadText, PadsWithoutCutting)
{
    // Text is padded on the right unless the flag is set, and text already at or past the width
    // comes back unchanged.
    EXPECT_EQ(PadText("ab", 5), "ab   ");
    EXPECT_EQ(PadText("ab", 5, true), "   ab");
    EXPECT_EQ(PadText("abcdef", 3), "abcdef");
    EXPECT_EQ(PadText("abc", 3, true), "abc");
    EXPECT_EQ(PadText("", 2), "  ");
}

TEST(CommandLineFromArguments, ArgumentsWithSpacesComeBackWhole)
{
    const QStringList arguments{"/DEBUG=5", "/Profile=My Station", "/NOSPLASH", "/srv/My Carts/list.txt"};
    const QString line = CommandLineFromArguments(arguments);

    // In a switch only the value after "=" is quoted, while a plain argument with spaces is quoted
    // whole, and GetSwitchValue reads the quoted value back.
    EXPECT_EQ(line, "/DEBUG=5 /Profile=\"My Station\" /NOSPLASH \"/srv/My Carts/list.txt\"");
    EXPECT_EQ(GetSwitchValue(line, "/PROFILE"), "My Station");
    EXPECT_EQ(GetSwitchValue(line, "/DEBUG"), "5");
    // The upper-cased form the program reads its options from keeps the value whole too.
    EXPECT_EQ(GetSwitchValue(line.toUpper() + ' ', "/PROFILE"), "MY STATION");
    EXPECT_EQ(CommandLineFromArguments({}), "");
}

TEST_F(GeneralLibraryTest, DebugPathAlwaysEndsWithASeparator)
{
    GeneralLibrary& library = GeneralLibrary::instance();
    library.setDebugPath("/var/log/havrel");
    EXPECT_EQ(library.debugPath(), "/var/log/havrel/");
    // A trailing separator is added only when it is missing, and an empty path stays empty.
    library.setDebugPath("/var/log/havrel/");
    EXPECT_EQ(library.debugPath(), "/var/log/havrel/");
    library.setDebugPath("");
    EXPECT_EQ(library.debugPath(), "");
}

TEST_F(GeneralLibraryTest, AnotherInstanceIsSeenOnlyWhileItHoldsTheLock)
{
    GeneralLibrary& library = GeneralLibrary::instance();
    // The first call takes the lock for this process, so the second call, made while that lock is
    // still held, does not count it as another instance.
    EXPECT_FALSE(library.isAnotherInstanceRunning());
    EXPECT_FALSE(library.isAnotherInstanceRunning()) << "our own lock is not another instance";
    library.reset();

    // Another holder takes the lock first. It lives in this process, and a lock held by
    // a live process counts as held whoever asks.
    QLockFile other(configRoot() + "/havrel-manager.lock");
    // tryLock(0) either takes the lock at once or fails without waiting.
    ASSERT_TRUE(other.tryLock(0));
    EXPECT_TRUE(library.isAnotherInstanceRunning());

    other.unlock();
    library.reset();
    EXPECT_FALSE(library.isAnotherInstanceRunning());
}

TEST_F(GeneralLibraryTest, AStartThatSkipsTheCheckStillHoldsAFreeLock)
{
    GeneralLibrary& library = GeneralLibrary::instance();
    QLockFile later(configRoot() + "/havrel-manager.lock");

    // Free: taken, so a later start that checks sees this one running.
    library.holdInstanceLockIfFree();
    EXPECT_FALSE(later.tryLock(0));

    // Held by another: this start goes on without it, and takes nothing from the other.
    library.reset();
    ASSERT_TRUE(later.tryLock(0));
    // With the lock held elsewhere, this call goes on without it, so once that holder unlocks, a
    // fresh lock can still be taken.
    library.holdInstanceLockIfFree();
    later.unlock();
    QLockFile next(configRoot() + "/havrel-manager.lock");
    EXPECT_TRUE(next.tryLock(0)) << "the start that skipped the check holds no lock it found taken";
}
