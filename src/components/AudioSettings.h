#pragma once

#include "components/SettingsProfile.h"

class ComponentDialogs;

// The Audio Settings interface: the cart players of this workstation and their volumes,
// and the audio engine's debug setting.
class AudioSettings {
public:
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

    // 0 off to 3 full.
    int engineDebug() const;
    void setEngineDebug(int mode);

    bool saveProfile();

    enum class DialogResult { Cancelled, Unchanged, Changed };
    // The settings dialog; what was changed is saved in the profile at once (a changed
    // number of players takes effect at the next start).
    DialogResult showSettingsDialog(ComponentDialogs& dialogs);

private:
    SettingsProfile m_profile;
    int m_debugLevel = 0;
    int m_playersForRun = 0;
};
