#pragma once

#include <QString>

class CartStore;
class PlayoutGeneral;
struct DirectoryUser;

// What the import wizard remembers and proposes: the folder its file dialogs open in, the
// skip-intro flag, and the cart a new import starts from.
namespace ImportWizardSettings {

// "ImportAudioWizardPath" of the current user, and of the logged-on Directory user (his own
// value, kept under his login name, wins when he has one).
QString wizardPath(const DirectoryUser* user);
// Written to both places.
void setWizardPath(const QString& folder, const DirectoryUser* user);

bool skipIntro();
void setSkipIntro(bool skip);

// The first empty cart of the user's edit area, or else of the station's cart range; empty
// when there is none.
QString proposedStartCart(const CartStore& store, const PlayoutGeneral* general, const DirectoryUser* user);

}  // namespace ImportWizardSettings
