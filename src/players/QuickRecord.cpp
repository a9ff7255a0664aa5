/*
 * Asks the questions that come before a quick recording and turns the answers into a
 * Recorder::Take. Prepare settles the cart first, falling back to the first free cart of the
 * logged-on user's personal range. It then asks whether an existing cart may be overwritten, and
 * then whether the level trigger is used. A refusal or a cancel at any step returns nullopt before
 * any take is built, and every question goes through prompter().
 */
#include "players/QuickRecord.h"

#include "core/Prompter.h"
#include "components/CartStore.h"
#include "components/DirectoryInterface.h"
#include "components/PlayoutAudio.h"
#include "components/PlayoutGeneral.h"

namespace QuickRecord {

namespace {

// True when the cart may be recorded into: a cart without a record, or one the user agrees
// to overwrite.
bool mayOverwrite(const std::optional<CartRecord>& existing)
{
    // A cart with no record has nothing to lose, so no question is asked.
    if (!existing)
        return true;
    const QString question = QStringLiteral("This cart is already in use (") + existing->Description +
                             QStringLiteral(")\n\nDo you want to overwrite it?");
    // No is passed as the default answer, and only an explicit Yes lets the take go on.
    return prompter().message(question, PromptButtons::YesNo, PromptIcon::Question, PromptAnswer::No) == PromptAnswer::Yes;
}

// Whether the take waits for the level; absent when the user cancels.
std::optional<bool> useTrigger(const PlayoutGeneral& general)
{
    // Only the Ask mode prompts; Always answers true, and every other mode answers false without
    // asking.
    switch (general.levelTriggerMode()) {
    case PlayoutGeneral::LevelTriggerAsk: {
        const QString question = QStringLiteral("Do you want to use the Level Trigger (") +
                                 QString::number(general.levelTriggerLevel()) + QStringLiteral("%)?");
        const PromptAnswer answer = prompter().message(question, PromptButtons::YesNoCancel, PromptIcon::Question, PromptAnswer::No);
        // Cancel differs from No: No records without the trigger, while Cancel stops the whole
        // take.
        if (answer == PromptAnswer::Cancel)
            return std::nullopt;
        return answer == PromptAnswer::Yes;
    }
    case PlayoutGeneral::LevelTriggerAlways:
        return true;
    default:
        return false;
    }
}

}  // namespace

QString FirstFreePersonalCart(const DirectoryInterface& directory, const PlayoutAudio& audio)
{
    const std::optional<DirectoryUser>& user = directory.currentUser();
    std::optional<int> free;
    // The range must be set (first above 0) and in order; for example, first 500 and last 499 skip
    // the lookup and end in the no-free-carts message.
    if (user && user->firstCart > 0 && user->lastCart >= user->firstCart)
        free = audio.firstFreeCart(user->firstCart, user->lastCart);
    if (!free) {
        // The message is shown here, so callers get empty text and need not tell the user
        // themselves.
        prompter().message(kNoFreeCarts, PromptButtons::Ok, PromptIcon::Information);
        return {};
    }
    return QString::number(*free);
}

std::optional<Recorder::Take> Prepare(const QString& cartText, const Sources& sources)
{
    // A number in cartText that is not a valid cart falls back to the first free personal cart.
    int cart = CartStore::cartNumberFromText(cartText);
    if (!CartStore::isValidCartNumber(cart))
        cart = CartStore::cartNumberFromText(FirstFreePersonalCart(sources.directory, sources.audio));
    // Still not valid after the fallback, so no take is prepared.
    if (!CartStore::isValidCartNumber(cart))
        return std::nullopt;
    const std::optional<CartRecord> existing = sources.audio.cart(cart);
    if (!mayOverwrite(existing))
        return std::nullopt;
    const std::optional<bool> trigger = useTrigger(sources.general);
    if (!trigger)
        return std::nullopt;
    Recorder::Take take;
    take.cart = cart;
    // Passed on to RecordingHistory::ended, where it adds the new-cart entry.
    take.newCart = !existing.has_value();
    // RecordedCart compares this with the title at the end, so a title someone set during the take
    // is kept.
    take.titleAtStart = existing ? existing->Description : QString();
    take.useTrigger = *trigger;
    take.triggerPercent = sources.general.levelTriggerLevel();
    const std::optional<DirectoryUser>& user = sources.directory.currentUser();
    // The full name is preferred and the login name is used when it is empty; with no user the
    // text is empty, and RecordedCart then leaves the "By " line as it is.
    take.userName = user ? (user->fullName.isEmpty() ? user->loginName : user->fullName) : QString();
    take.computerName = sources.computerName;
    return take;
}

}  // namespace QuickRecord
