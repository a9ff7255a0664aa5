#pragma once

#include <QString>

class WindowRegistry;

// The main window's rules for opening child windows: at most ten contact or ten website
// windows at once, and nothing more once the program holds its maximum of windows.
namespace Havrel3_Manager_FN {

enum class LimitedWindow { Contact, Website, WebsiteFromLink };

// The registry kind a limited window is counted under.
QString KindOf(LimitedWindow window);

// True when the program may load another window; otherwise the user is told
// "You must close some windows first".
bool MayOpenWindow(const WindowRegistry& windows);

// True when another window of this kind may open; otherwise the user is told which
// limit stops it.
bool MayOpenLimitedWindow(const WindowRegistry& windows, LimitedWindow window);

}  // namespace Havrel3_Manager_FN
