/*
 * Reads and writes the workstation's audio settings in the "AudioSettings" group of a
 * SettingsProfile. Each getter clamps or trims what is stored, and each setter clamps or trims
 * before storing, so out-of-range stored values never reach callers. A player count set for the
 * run overrides the profile's count until the next loadProfile. showSettingsDialog snapshots the
 * current values, lets the dialog edit a copy, and writes and saves the profile only when a
 * workstation setting differs.
 */
#include "components/AudioSettings.h"

#include "components/ComponentDialogs.h"
#include "components/ImportLevels.h"
#include "components/PlayoutGeneral.h"
#include "components/PlayoutInterface.h"
#include "components/StationDatabase.h"
#include "core/Prompter.h"

#include <QtGlobal>

namespace {
const QString kGroup = QStringLiteral("AudioSettings");
constexpr int kDefaultPlayers = 4;
constexpr int kMaximumPlayers = AudioSettings::MaximumPlayers;
const QString kPlayerKeys = QStringLiteral("PlayerKeys");

// Players are numbered from 1, so player 1's volume is kept under "Player1Volume".
QString volumeKey(int player) { return QStringLiteral("Player%1Volume").arg(player); }
QString deviceKey(int player) { return QStringLiteral("Player%1Device").arg(player); }
}  // namespace

bool AudioSettings::loadProfile(const QString& name)
{
    // A freshly loaded profile drops any override set for the previous run.
    m_playersForRun = 0;
    return m_profile.load(name);
}

int AudioSettings::configuredNumberPlayers() const
{
    const int n = int(m_profile.number(kGroup, QStringLiteral("NumberPlayers"), kDefaultPlayers));
    // A stored 0 gives 1 and a stored 40 gives 32, the maximum.
    return qBound(1, n, kMaximumPlayers);
}

int AudioSettings::numberPlayers() const
{
    return m_playersForRun > 0 ? m_playersForRun : configuredNumberPlayers();
}

void AudioSettings::setNumberPlayersForRun(int players)
{
    // Zero or a negative count clears the override; 50 is held to 32.
    m_playersForRun = players > 0 ? qMin(players, kMaximumPlayers) : 0;
}

int AudioSettings::playerVolume(int player) const
{
    // A player with no stored volume plays at 100.
    return qBound(0, int(m_profile.number(kGroup, volumeKey(player), 100)), 100);
}

void AudioSettings::setPlayerVolume(int player, int volume)
{
    m_profile.setValue(kGroup, volumeKey(player), qBound(0, volume, 100));
}

QString AudioSettings::playerDevice(int player) const
{
    const QString own = m_profile.text(kGroup, deviceKey(player)).trimmed();
    // A player without its own device follows the workstation's output device, which may itself be
    // empty.
    return own.isEmpty() ? outputDevice() : own;
}

QString AudioSettings::outputDevice() const { return m_profile.text(kGroup, QStringLiteral("OutputDevice")).trimmed(); }

void AudioSettings::setOutputDevice(const QString& device)
{
    m_profile.setValue(kGroup, QStringLiteral("OutputDevice"), device.trimmed());
}

void AudioSettings::setPlayerDevice(int player, const QString& device)
{
    m_profile.setValue(kGroup, deviceKey(player), device.trimmed());
}

QString AudioSettings::recorderInput() const { return m_profile.text(kGroup, QStringLiteral("RecorderInput")).trimmed(); }

void AudioSettings::setRecorderInput(const QString& device)
{
    m_profile.setValue(kGroup, QStringLiteral("RecorderInput"), device.trimmed());
}

HardwareCards AudioSettings::hardwareCards() const { return HardwareCardSettings::read(m_profile); }

void AudioSettings::setHardwareCards(const HardwareCards& cards) { HardwareCardSettings::write(m_profile, cards); }

PlayerKeyMap AudioSettings::playerKeys(QString* problem) const
{
    const QVariant stored = m_profile.value(kGroup, kPlayerKeys);
    if (!stored.isValid())
        return {};
    // A stored text that fromText cannot read gives a default-constructed map, with 'problem'
    // filled by fromText.
    return PlayerKeyMap::fromText(stored.toString(), problem).value_or(PlayerKeyMap{});
}

void AudioSettings::setPlayerKeys(const PlayerKeyMap& keys)
{
    if (keys.isStandard())
        m_profile.remove(kGroup, kPlayerKeys);
    else
        m_profile.setValue(kGroup, kPlayerKeys, keys.toText());
}

int AudioSettings::engineDebug() const
{
    return qBound(0, int(m_profile.number(kGroup, QStringLiteral("EngineDebug"), 0)), 3);
}

void AudioSettings::setEngineDebug(int mode) { m_profile.setValue(kGroup, QStringLiteral("EngineDebug"), qBound(0, mode, 3)); }

bool AudioSettings::saveProfile() { return m_profile.save(); }

AudioSettings::DialogResult AudioSettings::showSettingsDialog(ComponentDialogs& dialogs, PlayoutGeneral* station)
{
    // A station view whose playout has no Station Database is treated as no station, so no import
    // levels are read or written.
    if (station && !station->playout().hasStationDatabase())
        station = nullptr;
    AudioSettingsChoice before{configuredNumberPlayers(), engineDebug(), std::nullopt, hardwareCards(), playerKeys()};
    if (station)
        before.importLevels = ImportLevels::read(*station);
    AudioSettingsChoice chosen = before;
    if (!dialogs.editAudioSettings(chosen))
        return DialogResult::Cancelled;
    // The levels are checked before anything is stored, so a refused dialog leaves both the
    // station and the profile unchanged.
    if (chosen.importLevels) {
        const QString problem = ImportLevels::problem(*chosen.importLevels);
        if (!problem.isEmpty()) {
            prompter().message(problem, PromptButtons::Ok, PromptIcon::Exclamation);
            return DialogResult::Refused;
        }
    }
    // A true answer from ImportLevels::write is reported with the database's last error; the
    // workstation's settings are still compared and stored after it.
    if (station && chosen.importLevels && ImportLevels::write(*station, *before.importLevels, *chosen.importLevels))
        prompter().message(QStringLiteral("The station's import levels could not be stored: ") +
                               station->playout().database().lastError(),
                           PromptButtons::Ok, PromptIcon::Exclamation);
    // The import levels are the station's, stored above; only the workstation's own settings
    // make the profile change.
    if (chosen.numberPlayers == before.numberPlayers && chosen.engineDebug == before.engineDebug &&
        chosen.hardwareCards == before.hardwareCards && chosen.playerKeys == before.playerKeys)
        return DialogResult::Unchanged;
    // The count goes straight into the profile rather than through setNumberPlayersForRun, which
    // only overrides it for this run.
    m_profile.setValue(kGroup, QStringLiteral("NumberPlayers"), qBound(1, chosen.numberPlayers, kMaximumPlayers));
    setEngineDebug(chosen.engineDebug);
    setHardwareCards(chosen.hardwareCards);
    setPlayerKeys(chosen.playerKeys);
    // The profile is saved at once, so the change holds even if the program stops before any later
    // save.
    saveProfile();
    return DialogResult::Changed;
}
