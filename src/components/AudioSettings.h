#pragma once

#include "components/PlayerKeyMap.h"
#include "components/SettingsProfile.h"
#include "components/hardware/HardwareCardSettings.h"

class ComponentDialogs;
class PlayoutGeneral;

// The Audio Settings interface: the cart players of this workstation, their volumes and
// sound devices, the recorder's input, the audio engine's debug setting and the I/O cards
// this workstation drives.
class AudioSettings {
public:
    // The most cart players a workstation runs.
    static constexpr int MaximumPlayers = 32;

    void setDebugLevel(int level) { m_debugLevel = level; }
    int debugLevel() const { return m_debugLevel; }

    bool loadProfile(const QString& name);

    // Configured in the profile (at least 1).
    int configuredNumberPlayers() const;
    // For this run: the configured number unless overridden.
    int numberPlayers() const;
    void setNumberPlayersForRun(int players);

    // Volume of player n (from 1), 0 to 100.
    int playerVolume(int player) const;
    void setPlayerVolume(int player, int volume);

    // The name that chooses the null device: it keeps time like a sound card and plays to
    // no one (a workstation without sound, a demonstration). No other device is ever
    // replaced by it.
    static inline const QString NullDevice = QStringLiteral("null");

    // The sound device of player n and the recorder's input, by the name the audio system
    // gives it; empty for the workstation's output device.
    QString playerDevice(int player) const;
    void setPlayerDevice(int player, const QString& device);
    // The sound device of every player that names none of its own; empty for the system's
    // default device.
    QString outputDevice() const;
    void setOutputDevice(const QString& device);
    QString recorderInput() const;
    void setRecorderInput(const QString& device);

    HardwareCards hardwareCards() const;
    void setHardwareCards(const HardwareCards& cards);

    // The keys that work the players; the standard keys when none are stored. A stored map
    // that cannot be read gives the standard keys, and 'problem' says what is wrong with it.
    PlayerKeyMap playerKeys(QString* problem = nullptr) const;
    // The standard map removes what was stored, so the standard keys follow the players.
    void setPlayerKeys(const PlayerKeyMap& keys);

    // 0 off to 3 full.
    int engineDebug() const;
    void setEngineDebug(int mode);

    bool saveProfile();

    // Changed: this workstation's settings changed (the station's import levels take effect
    // at once and do not count); Refused: a level was out of range, said through the
    // Prompter, and nothing was stored.
    enum class DialogResult { Cancelled, Unchanged, Changed, Refused };
    // The settings dialog; what was changed is saved in the profile at once (a changed
    // number of players takes effect at the next start). With the station's playout view
    // the dialog also edits the station's import levels, stored in its Station Database.
    DialogResult showSettingsDialog(ComponentDialogs& dialogs, PlayoutGeneral* station = nullptr);

private:
    SettingsProfile m_profile;
    int m_debugLevel = 0;
    int m_playersForRun = 0;
};
