#include "app/ui/frmMain.h"

#include "components/hardware/ui/frmHardwareMonitor.h"
#include "players/ui/frmPlayers.h"

void frmMain::showHardwareMonitor()
{
    // The lines the players, their carts' cues and the recorder drive: one table, so a line
    // a player lights is lit here, and a line fired here reaches the card they drive.
    if (!m_playersWindow)
        return;
    openChildWindow(QStringLiteral("HardwareMonitor"), [this] { return new frmHardwareMonitor(m_playersWindow->lines()); });
}
