/*
 * Writes the moments of a recording into the Directory's history, and does nothing when there is
 * no directory or it is not open.
 */
#include "players/RecordingHistory.h"

#include "components/DirectoryInterface.h"
#include "components/DirectoryRecords.h"
#include "players/RecordedCart.h"

namespace RecordingHistory {

namespace {

void write(DirectoryInterface* directory, int action, const QString& notes, bool systemEvent)
{
    if (directory && directory->isOpen())
        directory->writeHistory(action, DirectoryAction::text(action), notes, true, systemEvent);
}

QString withLength(int cart, double seconds)
{
    // Cart 1234 and 83.45 s give "1234 - Length: 1:23.5", since lengthText rounds to 835 tenths.
    return QString::number(cart) + QStringLiteral(" - Length: ") + RecordedCart::lengthText(seconds);
}

}  // namespace

void started(DirectoryInterface* directory, int cart)
{
    write(directory, DirectoryAction::RecordingStarted, QString::number(cart), true);
}

void ended(DirectoryInterface* directory, int cart, double seconds, bool newCart)
{
    write(directory, DirectoryAction::RecordingEnded, withLength(cart, seconds), true);
    // A new cart gets a second entry, written as a user's event rather than a system event.
    if (newCart)
        write(directory, DirectoryAction::NewCartRecorded, withLength(cart, seconds), false);
}

void abandoned(DirectoryInterface* directory, int cart)
{
    write(directory, DirectoryAction::RecordingAbandoned, QString::number(cart), true);
}

}  // namespace RecordingHistory
