/*
 * Tests ShutdownFlow::Decide. From the close reason, whether loading is under way, whether anyone
 * is logged on, the quit dialog's answer and the number of loaded carts, it chooses whether the
 * main window closes, stays open or logs out. Each case counts calls to the quit dialog and checks
 * the carts question held by the prompts helper.
 */
#include "app/ShutdownFlow.h"
#include "support/TestEnvironment.h"

using namespace ShutdownFlow;

namespace {

class ShutdownFlowTest : public HavrelTest {};

TEST_F(ShutdownFlowTest, DecidesFromReasonLoggedOnUserQuitAnswerAndLoadedCarts)
{
    const struct {
        const char* name;
        CloseReason reason;
        bool loading;
        bool loggedOn;
        // The case fails if the dialog is called when it should not be, because asked is counted.
        int quitAnswer;  // -1: the quit dialog must not be shown
        int cartsLoaded;
        std::optional<PromptAnswer> cartsQuestion;
        CloseDecision expected;
    } cases[] = {
        {"system closes without questions", CloseReason::System, false, true, -1, 3, {}, CloseDecision::Close},
        {"program code while loading", CloseReason::ProgramCode, true, true, -1, 3, {}, CloseDecision::Close},
        {"user while loading is still asked", CloseReason::User, true, true, QuitCancel, 0, {}, CloseDecision::KeepOpen},
        {"cancel keeps the window", CloseReason::User, false, true, QuitCancel, 0, {}, CloseDecision::KeepOpen},
        {"logout", CloseReason::User, false, true, QuitLogout, 2, {}, CloseDecision::Logout},
        {"quit with empty players", CloseReason::User, false, true, QuitQuit, 0, {}, CloseDecision::Close},
        {"quit, carts loaded, yes", CloseReason::User, false, true, QuitQuit, 1, PromptAnswer::Yes, CloseDecision::Close},
        {"quit, carts loaded, no", CloseReason::ProgramCode, false, true, QuitQuit, 1, PromptAnswer::No,
         CloseDecision::KeepOpen},
        {"nobody logged on goes straight to the carts question", CloseReason::User, false, false, -1, 1,
         PromptAnswer::No, CloseDecision::KeepOpen},
        {"nobody logged on, empty players", CloseReason::User, false, false, -1, 0, {}, CloseDecision::Close},
    };
    // The cases trace these rules. A System close, or ProgramCode while loading, closes without
    // any question. A User close is asked even while loading, and ProgramCode is asked when not
    // loading. Logout skips the carts question even with carts loaded. Quit with carts asks Yes/No
    // with No as the default. With nobody logged on, the quit dialog is skipped and only the carts
    // question remains.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case, so the records hold only that case's question.
        prompts.clear();
        if (c.cartsQuestion)
            prompts.answer(*c.cartsQuestion);
        int asked = 0;
        const auto askQuit = [&] {
            ++asked;
            return c.quitAnswer;
        };
        EXPECT_EQ(Decide(c.reason, c.loading, c.loggedOn, askQuit, c.cartsLoaded), c.expected);
        EXPECT_EQ(asked, c.quitAnswer >= 0 ? 1 : 0);
        ASSERT_EQ(prompts.records().size(), c.cartsQuestion ? 1 : 0);
        if (c.cartsQuestion) {
            const auto& question = prompts.records().first();
            EXPECT_EQ(question.text, "There are still Carts in at least one Cart Player\nDo you want to quit anyway?");
            EXPECT_EQ(question.buttons, PromptButtons::YesNo);
            EXPECT_EQ(question.icon, PromptIcon::Question);
            EXPECT_EQ(question.defaultButton, PromptAnswer::No);
        }
    }
}

}  // namespace
