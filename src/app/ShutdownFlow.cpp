/*
 * Turns a close request into close, keep open or log out.
 */
#include "app/ShutdownFlow.h"

#include "core/Prompter.h"

namespace ShutdownFlow {

CloseDecision Decide(CloseReason reason, bool loading, bool userLoggedOn, const std::function<int()>& askQuit,
                     int playersHoldingCarts)
{
    if (reason == CloseReason::System || (reason == CloseReason::ProgramCode && loading))
        return CloseDecision::Close;
    // With nobody logged on, no question is asked and this is treated as Quit. Cancel, or any
    // unknown answer, keeps the window open.
    const int answer = userLoggedOn ? askQuit() : QuitQuit;
    if (answer == QuitLogout)
        return CloseDecision::Logout;
    if (answer != QuitQuit)
        return CloseDecision::KeepOpen;
    // The cart question is asked only when at least one player holds carts.
    if (playersHoldingCarts > 0
        && prompter().message(QStringLiteral("There are still Carts in at least one Cart Player\n"
                                             "Do you want to quit anyway?"),
                              PromptButtons::YesNo, PromptIcon::Question, PromptAnswer::No)
               != PromptAnswer::Yes)
        return CloseDecision::KeepOpen;
    return CloseDecision::Close;
}

}  // namespace ShutdownFlow
