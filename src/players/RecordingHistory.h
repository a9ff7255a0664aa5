#pragma once

#include <QString>

class DirectoryInterface;

// The entries a recording leaves in the Directory's history, as Havrel's own actions. The
// moments of a recording are system events; a cart that was new is a user's event.
namespace RecordingHistory {

void started(DirectoryInterface* directory, int cart);
// A recording that ended with audio in the cart; 'newCart' adds the new cart's entry.
void ended(DirectoryInterface* directory, int cart, double seconds, bool newCart);
void abandoned(DirectoryInterface* directory, int cart);

}  // namespace RecordingHistory
