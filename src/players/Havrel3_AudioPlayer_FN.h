#pragma once

#include "players/EngineDebugFile.h"

#include <QList>
#include <QString>

#include <memory>

class AudioSettings;

// What the audio engine is given for one cart player.
struct PlayerConfiguration {
    int number = 0;  // from 1
    int volume = 100;  // 0 to 100
    QString device;  // empty: the system's default output
    bool operator==(const PlayerConfiguration&) const = default;
};

// What the audio engine is given for the recorder.
struct RecorderConfiguration {
    QString input;  // empty: the system's default input
    bool operator==(const RecorderConfiguration&) const = default;
};

// The players object: made once when the audio engine starts and held for the whole run.
// It holds the configuration of each player and of the recorder, and their engine debug
// files while the engine runs in debug mode.
class AudioPlayers {
public:
    int numberPlayers() const { return int(m_players.size()); }
    // Sizes the per-player table; new players get their number and the defaults.
    void setNumberPlayers(int players);
    // Player n, from 1 (n must be within the number of players).
    PlayerConfiguration& player(int n) { return m_players[n - 1]; }
    const PlayerConfiguration& player(int n) const { return m_players[n - 1]; }
    const QList<PlayerConfiguration>& players() const { return m_players; }
    RecorderConfiguration& recorder() { return m_recorder; }
    const RecorderConfiguration& recorder() const { return m_recorder; }

    int debugLevel() const { return m_debugLevel; }
    void setDebugLevel(int level) { m_debugLevel = level; }
    // Opens player n's (0: the recorder's) engine debug file in 'folder'.
    EngineDebugFile& startDebugFile(int player, const QString& folder);
    // Player n's (0: the recorder's) debug file; null when none is open. Shared, so the
    // player writing to it keeps it while the file is ended here.
    std::shared_ptr<EngineDebugFile> debugFile(int player) const;
    void endDebugFile(int player);

private:
    QList<PlayerConfiguration> m_players;
    RecorderConfiguration m_recorder;
    int m_debugLevel = 0;
    // By player number; index 0 is the recorder's.
    QList<std::shared_ptr<EngineDebugFile>> m_debugFiles;
};

// Starting and stopping the audio engine.
namespace Havrel3_AudioPlayer_FN {

// Starts the audio engine: chooses the debug level (warning the user when it is not off),
// makes the players object, configures each player and the recorder from the Audio
// Settings (whose number of players already holds a "/PLAYERS=" of this run), opens the
// engine debug files in the diagnostic log folder when debugging, and sets each player's
// volume. Every step is logged. True when the engine started.
bool InitialiseAudio(std::unique_ptr<AudioPlayers>& players, const AudioSettings& settings,
                     const QString& startupOptions);

// Stops the audio engine: each player and then the recorder is stopped and its debug file
// ended, then the players object is released. Nothing happens when it was not started.
void TerminateAudio(std::unique_ptr<AudioPlayers>& players);

}  // namespace Havrel3_AudioPlayer_FN
