#include "app/ui/frmMain.h"

#include "components/AudioSettings.h"
#include "components/PlayoutAudio.h"
#include "components/PlayoutInterface.h"
#include "components/hardware/Hardware3_FN.h"
#include "components/hardware/HardwareLineStore.h"
#include "components/hardware/HardwareSetup.h"
#include "components/hardware/ui/frmHardwareMonitor.h"

#include <QMdiSubWindow>

void frmMain::showHardwareMonitor()
{
    if (!m_hardwareLines) {
        m_hardwareLines = std::make_unique<Hardware3_FN::LineTable>();
        // The station's lines on the cards this workstation drives; without a Station
        // Database the monitor shows no card.
        PlayoutAudio* audio = m_components.playoutAudio.get();
        if (audio && m_components.audioSettings && audio->playout().hasStationDatabase()) {
            if (const std::optional<Hardware3_FN::StationLines> lines = HardwareLineStore(audio->playout()).load())
                HardwareSetup::configure(*m_hardwareLines, *lines, m_components.audioSettings->hardwareCards());
        }
    }
    openChildWindow(QStringLiteral("HardwareMonitor"), [this] { return new frmHardwareMonitor(*m_hardwareLines); });
}
