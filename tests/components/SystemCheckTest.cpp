/*
 * Checks SystemCheck inside the test process: the database driver and codecs are present, a core
 * application has no usable graphical platform, and the platform name and kernel version can be
 * read for the splash window. The bool argument decides whether a failed check is shown, and
 * prompts records every message shown.
 */
#include "components/SystemCheck.h"
#include "support/TestEnvironment.h"

using SystemCheckTest = HavrelTest;

TEST_F(SystemCheckTest, DatabaseDriverAndCodecsArePresentHere)
{
    EXPECT_TRUE(SystemCheck::databaseDriverPresent(true));
    EXPECT_TRUE(SystemCheck::codecsPresent(true));
    EXPECT_EQ(SystemCheck::missingCodecs(), "");
    EXPECT_TRUE(prompts.records().isEmpty());
}

TEST_F(SystemCheckTest, CoreApplicationHasNoUsablePlatform)
{
    EXPECT_FALSE(SystemCheck::platformUsable(false));
    EXPECT_TRUE(prompts.records().isEmpty());

    // The scripted answer is queued before the check that shows its message.
    prompts.answer(PromptAnswer::Ok);
    EXPECT_FALSE(SystemCheck::platformUsable(true));
    ASSERT_EQ(prompts.records().size(), 1);
    const ScriptedPrompter::Record& shown = prompts.records().first();
    EXPECT_EQ(shown.kind, ScriptedPrompter::Kind::Message);
    EXPECT_EQ(shown.icon, PromptIcon::Stop);
    EXPECT_EQ(shown.buttons, PromptButtons::Ok);
    EXPECT_TRUE(shown.text.contains("graphical display")) << shown.text.toStdString();
}

TEST_F(SystemCheckTest, PlatformDescriptionForTheSplashWindow)
{
    EXPECT_FALSE(SystemCheck::platformName().isEmpty());
    const QString version = SystemCheck::platformVersion();
    EXPECT_TRUE(version.startsWith("Kernel ")) << version.toStdString();
    // "Kernel " is seven characters, so a longer string means a version follows it.
    EXPECT_GT(version.size(), 7) << "the kernel version itself";
    EXPECT_FALSE(version.contains(QChar(0)));
}
