#include "components/HavrelComponents.h"

#include "components/AudioSettings.h"
#include "components/DirectoryInterface.h"
#include "components/HavrelLibrary.h"
#include "components/Playout.h"
#include "components/RereduridInterface.h"

HavrelComponents::HavrelComponents() = default;

HavrelComponents::~HavrelComponents() { release(); }

void HavrelComponents::release()
{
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
