#pragma once

#include "components/PlayerKeyMap.h"

#include <QString>

class AudioSettings;
class CartPlayers;
class WindowRegistry;
struct HavrelComponents;

// The main window's rules for opening child windows (at most ten contact or ten website
// windows at once, and nothing more once the program holds its maximum of windows), and
// the keys every window offers to the cart players.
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

// A key pressed in a window, with its Shift state and the cart number selected there (may
// be empty): the cart is fetched from the cart store when there is one, and key, Shift and
// cart (or none) are offered to the players. 0 when the players took the key, so that the
// window ignores it; otherwise the key unchanged.
int PlayerKeys(const HavrelComponents& components, CartPlayers* players, int keyCode, bool shift,
               const QString& cartNumber);

// The player keys of the Audio Settings. A stored map that cannot be read is reported (log
// and message) and the standard keys are used.
PlayerKeyMap LoadPlayerKeys(const AudioSettings& settings);

}  // namespace Havrel3_Manager_FN
