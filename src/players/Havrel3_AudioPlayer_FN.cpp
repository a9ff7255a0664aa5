/*
 * Keeps the per-player and recorder configuration together with their shared engine debug files,
 * and starts and stops the audio engine around them. InitialiseAudio chooses the debug level and
 * sets it on the players object before any debug file is opened, because startDebugFile reads that
 * stored level. It then fills in players 1 to n and the recorder, and sets the volumes.
 * TerminateAudio ends every debug file, players first and then the recorder at index 0, before it
 * releases the object.
 */
#include "players/Havrel3_AudioPlayer_FN.h"

#include "components/AudioSettings.h"
#include "core/DiagnosticLog.h"
#include "core/Prompter.h"
#include "players/EngineDebug.h"

#include <QDir>

#include <algorithm>

using namespace brGeneral;

void AudioPlayers::setNumberPlayers(int players)
{
    // A negative count is treated as 0, which empties the table.
    const int count = std::max(players, 0);
    while (m_players.size() > count)
        m_players.removeLast();
    while (m_players.size() < count)
        m_players << PlayerConfiguration{int(m_players.size()) + 1};
}

EngineDebugFile& AudioPlayers::startDebugFile(int player, const QString& folder)
{
    // The table grows to cover the index. Index 0 is the recorder, so starting player 4 on an
    // empty table leaves entries 0 to 3 null.
    if (m_debugFiles.size() <= player)
        m_debugFiles.resize(player + 1);
    const bool recorder = player == 0;
    // Any earlier file at this index is dropped from the table here; because its destructor calls
    // end(), it ends when the last holder lets it go.
    m_debugFiles[player] = std::make_shared<EngineDebugFile>(
        QDir(folder).filePath(recorder ? EngineDebug::recorderFileName() : EngineDebug::playerFileName(player)),
        recorder ? QStringLiteral("Recorder") : QStringLiteral("Player %1").arg(player), m_debugLevel);
    // The reference is returned even when the open failed, so callers must check isOpen().
    return *m_debugFiles[player];
}

std::shared_ptr<EngineDebugFile> AudioPlayers::debugFile(int player) const
{
    return player >= 0 && player < m_debugFiles.size() ? m_debugFiles[player] : nullptr;
}

void AudioPlayers::endDebugFile(int player)
{
    if (player < 0 || player >= m_debugFiles.size() || !m_debugFiles[player])
        return;
    // A player still holding the pointer can keep calling write() and note(), but they do nothing
    // because write() checks isOpen().
    m_debugFiles[player]->end();  // ended now, whoever still holds it
    m_debugFiles[player].reset();
}

namespace Havrel3_AudioPlayer_FN {

namespace {
// A file that cannot be opened is only logged to the diagnostic log, and the engine start goes on
// without it.
void startDebugFile(AudioPlayers& players, int player, const QString& folder)
{
    const EngineDebugFile& file = players.startDebugFile(player, folder);
    if (!file.isOpen())
        WriteDebugLine("Could not open the engine debug file " + file.path() + ": " + file.error());
}
}  // namespace

bool InitialiseAudio(std::unique_ptr<AudioPlayers>& players, const AudioSettings& settings,
                     const QString& startupOptions)
{
    WriteDebugLine(QStringLiteral("Initialise Audio Start"), dbmNormal, brIndent);
    WriteDebugLine(QStringLiteral("Checking VelvetStream Debug Level"));
    const int level = EngineDebug::level(startupOptions, settings.engineDebug());
    if (level != EngineDebug::Off)
        prompter().message(EngineDebug::warningText(level), PromptButtons::Ok, PromptIcon::Exclamation);

    WriteDebugLine(QStringLiteral("Creating Main 'Players' Object"));
    players = std::make_unique<AudioPlayers>();
    // The level must be stored before any startDebugFile call, because each file takes
    // m_debugLevel when it is made.
    players->setDebugLevel(level);
    const int count = settings.numberPlayers();
    if (players->numberPlayers() != count)
        players->setNumberPlayers(count);
    WriteDebugLine("Total number players " + QString::number(count));

    const QString folder = DebugLogFolder();
    // The log folder is created only when debug files are going to be written into it.
    if (level != EngineDebug::Off)
        QDir().mkpath(folder);
    for (int i = 1; i <= count; ++i) {
        WriteDebugLine("Initialise player " + QString::number(i));
        players->player(i).device = settings.playerDevice(i);
        if (level != EngineDebug::Off)
            startDebugFile(*players, i, folder);
    }
    WriteDebugLine(QStringLiteral("Initialise Recorder"));
    players->recorder().input = settings.recorderInput();
    // The recorder's file uses index 0 and is opened after all the players' files.
    if (level != EngineDebug::Off)
        startDebugFile(*players, 0, folder);

    for (int i = 1; i <= count; ++i) {
        const int volume = settings.playerVolume(i);
        WriteDebugLine("Set player volume " + QString::number(i) + " to " + QString::number(volume), dbmNormal,
                       i == count ? brOutdent : brNoIndent);
        players->player(i).volume = volume;
    }
    return true;
}

void TerminateAudio(std::unique_ptr<AudioPlayers>& players)
{
    if (!players)
        return;
    // Each file is ended before the object is released, so the end line is written even if a
    // player still holds the shared pointer.
    for (int i = 1; i <= players->numberPlayers(); ++i)
        players->endDebugFile(i);
    players->endDebugFile(0);
    players.reset();
}

}  // namespace Havrel3_AudioPlayer_FN
