/*
 * Keeps the wizard's remembered folder and skip-intro flag in the current user's registry hive
 * under the program key, and proposes the cart an import starts from. The folder is written both
 * at the program key and, for a logged-on Directory user with a login name, under a per-user
 * subkey that overrides the shared value when read back. The cart proposal narrows the store's
 * full cart range to the user's range or the station's range, then asks the store for a cart from
 * the start of that range.
 */
#include "import/ImportWizardSettings.h"

#include "core/ProgramIdentity.h"
#include "core/Registry.h"
#include "components/CartStore.h"
#include "components/DirectoryRecords.h"
#include "components/PlayoutGeneral.h"

namespace ImportWizardSettings {

namespace {

using ProgramIdentity::kProgramKey;

const QString kPathValue = QStringLiteral("ImportAudioWizardPath");

QString userKey(const DirectoryUser& user)
{
    // For a login name L the key is kProgramKey followed by \Directory Users\L, and the value name
    // stays kPathValue.
    return kProgramKey + QStringLiteral("\\Directory Users\\") + user.loginName;
}

QString introKey() { return kProgramKey + QStringLiteral("\\Audio\\ImportWizard"); }

}  // namespace

QString wizardPath(const DirectoryUser* user)
{
    // The shared value is read first, so it is the result whenever the user has no value of his
    // own or it is empty.
    QString folder = Registry::readText(Hive::CurrentUser, kProgramKey, kPathValue);
    if (user && !user->loginName.isEmpty()) {
        const QString own = Registry::readText(Hive::CurrentUser, userKey(*user), kPathValue);
        if (!own.isEmpty())
            folder = own;
    }
    return folder;
}

void setWizardPath(const QString& folder, const DirectoryUser* user)
{
    // Both places are written, so the shared value follows the last folder chosen, while each
    // user's own value still wins when it is read.
    Registry::writeText(Hive::CurrentUser, kProgramKey, kPathValue, folder);
    if (user && !user->loginName.isEmpty())
        Registry::writeText(Hive::CurrentUser, userKey(*user), kPathValue, folder);
}

// A missing value reads as 0, so the introduction shows until the box is ticked.
bool skipIntro() { return Registry::readNumber(Hive::CurrentUser, introKey(), QStringLiteral("SkipIntro"), 0) != 0; }

void setSkipIntro(bool skip) { Registry::writeNumber(Hive::CurrentUser, introKey(), QStringLiteral("SkipIntro"), skip ? 1 : 0); }

QString proposedStartCart(const CartStore& store, const PlayoutGeneral* general, const DirectoryUser* user)
{
    int from = CartStore::firstCartNumber();
    int to = CartStore::lastCartNumber();
    // A user range counts only when it starts above 0 and does not end before it starts. For
    // example, first 500 and last 400 is ignored, and the station or store range is used instead.
    if (user && user->firstCart > 0 && user->lastCart >= user->firstCart) {
        from = user->firstCart;
        to = user->lastCart;
    } else if (general && general->firstCartNumber() > 0) {
        from = general->firstCartNumber();
        // max keeps the end at or after the start. A station first cart of 1000 with a last cart
        // of 0 gives the range 1000..1000.
        to = std::max(from, general->lastCartNumber());
    }
    const int cart = store.firstCart(from, true);
    // A result of 0 or less, or a cart past the range end, gives an empty string, so the start
    // field stays blank.
    return cart > 0 && cart <= to ? QString::number(cart) : QString();
}

}  // namespace ImportWizardSettings
