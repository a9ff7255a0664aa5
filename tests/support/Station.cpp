/*
 * Builds a ReadyStation on disk. prepareStation must run first: it writes the profile and lets the
 * Directory be created with a scripted first administrator. The other helpers use the station's
 * data location and profile. They open its SQLite Station Database with creation allowed and close
 * it again before changing the profile.
 */
#include "support/Station.h"

#include "components/CartRecord.h"
#include "components/DirectoryInterface.h"
#include "components/PlayoutInterface.h"
#include "components/PlayoutAudio.h"
#include "components/SettingsProfile.h"
#include "components/hardware/HardwareCardSettings.h"
#include "components/hardware/HardwareLineStore.h"
#include "support/ScriptedComponentDialogs.h"

#include <QDir>

bool prepareStation(ReadyStation& station, const QString& folder)
{
    station.dataLocation = folder + "/data";
    station.audioLocation = folder + "/audio";
    if (!QDir().mkpath(station.dataLocation) || !QDir().mkpath(station.audioLocation))
        return false;
    SettingsProfile profile;
    if (!profile.load(station.profile))
        return false;
    profile.setValue("Havrel", "DataLocation", station.dataLocation);
    profile.setValue("Havrel", "SetupWizardLevel", 3.0);
    profile.setValue("Reredurid", "AudioLocationCount", 1);
    profile.setValue("Reredurid", "AudioLocation1", station.audioLocation);
    if (!profile.save())
        return false;

    ScriptedComponentDialogs dialogs;
    // Exactly one first-administrator answer is queued; any other dialog fails the test through
    // the default handler.
    dialogs.answerFirstAdministrator(Credentials{station.adminLogin, station.adminPassword});
    DirectoryInterface directory(dialogs);
    directory.setProfileName(station.profile);
    const bool opened = directory.openDefaultDirectory(true);
    directory.close();
    // pending() == 0 also requires that the Directory actually asked for the administrator, so
    // opening an existing Directory does not count as success.
    return opened && dialogs.pending() == 0;
}

bool addStationCarts(const ReadyStation& station, const QList<CartRecord>& carts)
{
    auto playout = std::make_shared<PlayoutInterface>();
    if (playout->openStationFile(PlayoutInterface::stationDatabaseFile(station.dataLocation), true) != 0)
        return false;
    PlayoutAudio audio(playout);
    // Stops at the first cart that cannot be written.
    for (const CartRecord& cart : carts)
        if (audio.writeCart(cart) != 0)
            return false;
    playout->closeStationDatabase();
    return true;
}

bool wireSoftwareCard(const ReadyStation& station, int lineCount, const QMap<int, Hardware3_FN::LineDefinition>& lines)
{
    PlayoutInterface playout;
    if (playout.openStationFile(PlayoutInterface::stationDatabaseFile(station.dataLocation), true) != 0)
        return false;
    HardwareLineStore store(playout);
    // Card 1 gets lineCount lines before each given line is saved under its number.
    if (store.setCardLineCount(1, lineCount) != 0)
        return false;
    for (auto it = lines.cbegin(); it != lines.cend(); ++it)
        if (store.saveLine(it.key(), it.value()) != 0)
            return false;
    playout.closeStationDatabase();
    HardwareCards cards;
    // The first entry of the profile's card list is made a software card.
    cards[0].kind = HardwareCardSetting::Kind::Software;
    SettingsProfile profile;
    if (!profile.load(station.profile))
        return false;
    HardwareCardSettings::write(profile, cards);
    return profile.save();
}
