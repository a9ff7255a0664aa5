#pragma once

#include <functional>

// What a request to close the main window leads to.
namespace ShutdownFlow {

enum class CloseReason {
    User,         // the user closed the window
    ProgramCode,  // the program asked the window to close
    System,       // the session is ending or the process is being stopped
};

enum class CloseDecision { Close, KeepOpen, Logout };

// The quit dialog's answers.
enum QuitAnswer { QuitCancel = 0, QuitLogout = 1, QuitQuit = 2 };

// Decides without questions when the system closes the program, or when program code
// closes it while it is still loading. Otherwise a logged-on user is asked to log out or
// quit, and quitting with carts still loaded in cart players asks for confirmation.
CloseDecision Decide(CloseReason reason, bool loading, bool userLoggedOn, const std::function<int()>& askQuit,
                     int playersHoldingCarts);

}  // namespace ShutdownFlow
