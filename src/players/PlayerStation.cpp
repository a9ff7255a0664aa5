/*
 * Sets up what the cart players share at a station: the computer number for play logging, the
 * hardware lines read from the playout settings, and a ticker driving those lines. services()
 * hands the players pointers into this object and into the components, so the station must outlive
 * the players it serves. The destructor stops the ticker and then closes the cards.
 */
#include "players/PlayerStation.h"

#include "components/AudioSettings.h"
#include "components/DirectoryInterface.h"
#include "components/HavrelComponents.h"
#include "components/PlayoutGeneral.h"
#include "components/PlayQueue.h"
#include "components/hardware/HardwareLineStore.h"
#include "components/hardware/HardwareSetup.h"
#include "components/hardware/HardwareTicker.h"
#include "core/DiagnosticLog.h"
#include "core/ProgramIdentity.h"
#include "core/Registry.h"

#include <QSysInfo>

PlayerStation::PlayerStation(HavrelComponents& components) : m_components(components)
{
    // Without playout settings, no computer number is looked up and no lines are configured, but
    // the ticker is still made over the empty lines.
    if (PlayoutGeneral* general = components.playoutGeneral.get()) {
        m_computerNumber = computerNumberOf(general->computers(), QSysInfo::machineHostName(),
                                            locationNameOf(components.profileName));
        brGeneral::WriteDebugLine(QStringLiteral("The players log their plays at computer ") +
                                  QString::number(m_computerNumber));
        const HardwareLineStore store(general->playout());
        // Lines are configured only when the load succeeded and audio settings exist. A failed
        // load is logged; loaded lines without audio settings are silently unused.
        if (const std::optional<Hardware3_FN::StationLines> lines = store.load(); lines && components.audioSettings)
            HardwareSetup::configure(m_lines, *lines, components.audioSettings->hardwareCards());
        else if (!lines)
            brGeneral::WriteDebugLine(QStringLiteral("The players drive no lines: ") + store.lastError());
    }
    // The ticker is made after the lines are configured and holds m_lines.
    m_ticker = std::make_unique<HardwareTicker>(m_lines);
}

PlayerStation::~PlayerStation()
{
    // The ticker is destroyed before the cards are closed, since it works on m_lines.
    m_ticker.reset();
    // The program ends: no line the players, their carts' cues or the recorder set stays on.
    m_lines.closeCards();
}

PlayerServices PlayerStation::services()
{
    PlayerServices services;
    services.logging = m_components.playQueue.get();
    services.lines = &m_lines;
    services.computerNumber = m_computerNumber;
    HavrelComponents* components = &m_components;
    // The components pointer is captured rather than the user, so each call returns whoever is
    // logged on at that moment, or empty when there is no directory or no user.
    services.user = [components] {
        const DirectoryInterface* directory = components->directory.get();
        return directory && directory->currentUser() ? directory->currentUser()->loginName : QString();
    };
    return services;
}

int PlayerStation::computerNumberOf(const QList<StationComputer>& computers, const QString& hostName,
                                    const QString& locationName)
{
    // The profile's location name is tried before the host name, both trimmed and compared without
    // case; a blank name is skipped. When neither matches, the result is 0.
    for (const QString& name : {locationName.trimmed(), hostName.trimmed()}) {
        if (name.isEmpty())
            continue;
        for (const StationComputer& computer : computers)
            if (computer.Name.trimmed().compare(name, Qt::CaseInsensitive) == 0)
                return computer.Number;
    }
    return 0;
}

QString PlayerStation::locationNameOf(const QString& profile)
{
    // With no profile there is no location name, so only the host name is matched.
    if (profile.isEmpty())
        return {};
    // Where the setup keeps its answers for the profile.
    return Registry::readText(Hive::LocalMachine, ProgramIdentity::kProgramKey + QStringLiteral("\\Profiles\\") + profile,
                              QStringLiteral("ComputerName"))
        .trimmed();
}
