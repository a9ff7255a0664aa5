/*
 * Drives the lifetime of the run's components. watchChanges adds change pollers for whichever of
 * the two databases exist. release tears everything down with the pollers first, before the
 * playout view and Directory they were made from.
 */
#include "components/HavrelComponents.h"

#include "components/AudioSettings.h"
#include "components/ChangePoller.h"
#include "components/DirectoryChanges.h"
#include "components/DirectoryInterface.h"
#include "components/HavrelLibrary.h"
#include "components/PlayoutAudio.h"
#include "components/PlayoutGeneral.h"
#include "components/PlayoutLogging.h"
#include "components/PlayQueue.h"
#include "components/RereduridInterface.h"
#include "components/StationChanges.h"

HavrelComponents::HavrelComponents() = default;

HavrelComponents::~HavrelComponents() { release(); }

void HavrelComponents::watchChanges()
{
    // Each poller is made once; a second call skips those already running.
    if (playoutGeneral && !stationChanges) {
        stationChanges =
            std::make_unique<ChangePoller>(playoutGeneral->playout().changes(), QStringLiteral("Station Database"));
        stationChanges->start();
    }
    if (directory && !directoryChanges) {
        directoryChanges = std::make_unique<ChangePoller>(directory->changes(), QStringLiteral("Directory"));
        directoryChanges->start();
    }
}

void HavrelComponents::release()
{
    // Running release again finds every member empty and does nothing, and the destructor relies
    // on it.
    stationChanges.reset();
    directoryChanges.reset();
    playQueue.reset();
    // The Reredurid is closed before it is destroyed.
    if (reredurid) {
        reredurid->close();
        reredurid.reset();
    }
    directory.reset();
    audioSettings.reset();
    playoutAudio.reset();
    playoutLogging.reset();
    playoutGeneral.reset();
    havrel.reset();
    profileName.clear();
}
