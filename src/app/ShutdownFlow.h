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

// The desktop session manager while the session ends (a log-out): it may let the program
// ask the user, and the program may cancel the log-out. Before the session ends the
// program closes its child windows, whose questions may keep their work and so cancel
// it; the main window itself closes without questions when the session then ends.
class SessionEnd {
public:
    virtual ~SessionEnd() = default;
    // Whether the user may be asked now (the session manager may wait for its turn).
    virtual bool allowsInteraction() = 0;
    // The questions are over.
    virtual void release() = 0;
    // The log-out stops; the program keeps running.
    virtual void cancel() = 0;
};

}  // namespace ShutdownFlow
