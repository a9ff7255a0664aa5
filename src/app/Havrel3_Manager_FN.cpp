/*
 * Applies the main window's rules for opening child windows and passes window key presses to the
 * cart players. The limit checks read counts from a WindowRegistry and tell the user through the
 * prompter when a window may not open; the per-kind limit is checked before the overall count.
 * PlayerKeys looks up the selected cart through a CartStore built from the Reredurid and the audio
 * playout held in HavrelComponents.
 */
#include "app/Havrel3_Manager_FN.h"

#include "app/WindowRegistry.h"
#include "components/AudioSettings.h"
#include "components/CartStore.h"
#include "components/HavrelComponents.h"
#include "core/DiagnosticLog.h"
#include "core/Prompter.h"
#include "players/CartPlayers.h"

#include <optional>

namespace Havrel3_Manager_FN {

QString KindOf(LimitedWindow window)
{
    // WebsiteFromLink also counts as "Website", so both website kinds share one limit.
    return window == LimitedWindow::Contact ? QStringLiteral("Contact") : QStringLiteral("Website");
}

bool MayOpenWindow(const WindowRegistry& windows)
{
    if (windows.loadedCount() <= WindowRegistry::MaxLoadedWindows)
        return true;
    prompter().message(QStringLiteral("You must close some windows first"), PromptButtons::Ok, PromptIcon::Information);
    return false;
}

bool MayOpenLimitedWindow(const WindowRegistry& windows, LimitedWindow window)
{
    if (windows.countOf(KindOf(window)) >= WindowRegistry::MaxWindowsOfKind) {
        const QString what = window == LimitedWindow::Contact         ? QStringLiteral("Contact")
                             : window == LimitedWindow::Website         ? QStringLiteral("Website")
                                                                        : QStringLiteral("website");
        prompter().message(QStringLiteral("You cannot have more than 10 ") + what +
                               QStringLiteral(" windows open simultaneously"),
                           PromptButtons::Ok, PromptIcon::Exclamation);
        return false;
    }
    return MayOpenWindow(windows);
}

int PlayerKeys(const HavrelComponents& components, CartPlayers* players, int keyCode, bool shift,
               const QString& cartNumber)
{
    std::optional<CartRecord> cart;
    const int number = CartStore::cartNumberFromText(cartNumber);
    // A cart number of zero or less, or either component missing, leaves no cart; the players are
    // still offered the key.
    if (number > 0 && components.reredurid && components.playoutAudio)
        cart = CartStore(*components.reredurid, *components.playoutAudio).lookUp(number);
    // With no players the key goes back unchanged.
    if (players && players->offerKey(keyCode, shift, cart ? &*cart : nullptr))
        return 0;
    return keyCode;
}

PlayerKeyMap LoadPlayerKeys(const AudioSettings& settings)
{
    QString problem;
    const PlayerKeyMap keys = settings.playerKeys(&problem);
    if (problem.isEmpty())
        return keys;
    // Both texts fill %1 with StandardKeyCount; the map the settings returned alongside the
    // problem is returned as it is.
    const QString standard = QStringLiteral("F1 to F%1 play and stop players 1 to %1").arg(PlayerKeyMap::StandardKeyCount);
    brGeneral::WriteDebugLine(QStringLiteral("Player keys not usable (") + problem + QStringLiteral("), so ") + standard);
    prompter().message(QStringLiteral("The player keys in the Audio Settings cannot be used: ") + problem +
                           QStringLiteral(".\n\nUntil they are set again, ") + standard + QStringLiteral("."),
                       PromptButtons::Ok, PromptIcon::Exclamation);
    return keys;
}

}  // namespace Havrel3_Manager_FN
