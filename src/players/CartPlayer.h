#pragma once

#include "components/CartRecord.h"
#include "players/CartTimeline.h"
#include "players/Havrel3_AudioPlayer_FN.h"
#include "players/PlayList.h"
#include "players/PlayerEvents.h"

#include <QDateTime>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class AudioVoice;
class EngineDebugFile;
class PlayQueue;
namespace Hardware3_FN {
class LineTable;
}

// What every cart player shares: where plays are logged, the lines it drives, and who
// and where plays are logged as.
struct PlayerServices {
    // The workstation's queue of plays (never waits on the Station Database); none: plays
    // are not logged.
    PlayQueue* logging = nullptr;
    Hardware3_FN::LineTable* lines = nullptr;  // none: no lines driven
    int computerNumber = 0;                // this workstation among the station's computers
    std::function<QString()> user;         // the user logged on now
};

// The error number a player's engine failures are reported under.
constexpr int PlayerEngineError = 1260;

// One cart player: one cart, or a list of carts that segue (a list player: each next cart
// starts on the frame of the current one's Extro, else its End, while the current one
// plays out its tail). It plays through voices of the audio engine on its device at its
// volume, reports its events (PlayerEvent codes) and drives the lines of its states, fires
// the carts' hardware cues as the engine hands their markers' frames to the device and logs
// each play as it ends (the time it played, pauses left out).
//
// Stop on a playing player stops it (the cart stays, cued from its start); Stop on a
// player that is not playing takes its cart out. A Stop inside a loop of a cart that asks
// for it (LoopJump) ends the loop and plays on from the loop's end, a list going on to its
// next cart from there; a Stop while only the hook plays always stops. The state shown is
// the audio's: Pause holds audio that has started, and a player still waiting for its start
// frame goes on showing Playing, since its audio starts on that frame.
class CartPlayer : public QObject {
    Q_OBJECT
public:
    CartPlayer(const PlayerConfiguration& configuration, PlayerServices services, QObject* parent = nullptr);
    ~CartPlayer() override;

    // The player's engine debug file, written as its level asks (none: nothing written).
    void setDebugFile(std::shared_ptr<EngineDebugFile> file) { m_debug = std::move(file); }

    int number() const { return m_configuration.number; }
    // "Player n", as plays are logged.
    QString name() const;
    QString device() const { return m_configuration.device; }
    // A state code: PlayerEvent::Empty, Loaded, Playing or Paused.
    int state() const { return m_state; }
    bool holdsCart() const { return !m_list.isEmpty(); }
    bool isPlaying() const { return m_state == PlayerEvent::Playing || m_state == PlayerEvent::Paused; }
    bool isListPlayer() const { return m_list.count() > 1; }
    PlayList& list() { return m_list; }
    const PlayList& list() const { return m_list; }

    // Loads carts in place of what the player held (which stops). A cart without usable
    // audio is left out with a message; the rest load. False when none could.
    bool load(const QList<CartRecord>& carts);
    // Adds a cart to the end of the list.
    bool append(const CartRecord& cart);
    // Takes a cart out of the list; one already played is refused (PlayList::remove).
    bool removeItem(int index);
    void play();
    // Starts on an engine frame of the player's device (players started together).
    void playAt(qint64 engineFrame);
    void pause();
    void stop();
    // Plays the current cart's hook (HookStart to HookEnd); nothing for a cart without one.
    void hook();
    void unload();

    // The engine clock of the player's device.
    qint64 engineClock() const;
    // Whether the current cart is decoded ahead, ready to start at once.
    bool isCued() const;

    // What the player shows.
    const CartRecord* currentCart() const { return m_list.currentCart(); }
    QString title() const;
    double elapsedSeconds() const;
    double remainingSeconds() const;
    std::optional<double> introRemaining() const;
    AudioPart part() const;
    // How far through the current cart's range, 0 to 1.
    double progress() const;
    // The meter: the peak of each channel since the last call, 0 to 1.
    std::vector<float> takePeaks();
    // The engine frame the current cart started on; -1 while it has not.
    qint64 startedOn() const;
    // The current cart's audio position, in frames of its audio.
    qint64 position() const;
    const CartTimeline* timeline() const;

Q_SIGNALS:
    // Every event, state or moment, with the player's number.
    void playerEvent(int player, int code);
    // What the player shows has changed (position, cart, state).
    void displayChanged();
    // A cart's cue lines fired for its marker on this frame of its audio, which went to the
    // device on this engine frame (CueReached follows).
    void cueFired(int player, qint64 audioFrame, qint64 engineFrame);

public:
    // A cart on a voice of the engine (in CartPlayer.cpp).
    struct Deck;

private:
    std::unique_ptr<Deck> makeDeck(int listIndex);
    void onCued(Deck* deck);
    void onStarted(Deck* deck, qint64 engineFrame);
    void onPosition(Deck* deck, qint64 frame);
    void onMark(Deck* deck, qint64 frame, qint64 engineFrame);
    // Fires the cart's cues on an audio frame; false when none fired.
    bool fireCues(const Deck& deck, qint64 frame);
    void onFinished(Deck* deck);
    void onError(Deck* deck, const QString& text);
    void start(Deck& deck);
    void prepareNext();
    void arrangeSegue();
    void loadCurrent();
    void stopDecks();
    void logPlay(Deck& deck);
    void setState(int state);
    void report(int code);
    // A line of the debug file, of this detail (EngineDebug levels).
    void debug(int detail, const QString& line) const;
    // " (cart N at frame F)" of the current cart, for the debug file.
    QString whereNow() const;
    static bool hasUsableAudio(const CartRecord& cart);

    PlayerConfiguration m_configuration;
    PlayerServices m_services;
    PlayList m_list;
    int m_state = PlayerEvent::Empty;
    // The cart playing (or cued), the next of a list cued to segue, and the one before
    // playing out its tail after a segue.
    std::unique_ptr<Deck> m_now;
    std::unique_ptr<Deck> m_next;
    std::unique_ptr<Deck> m_tail;
    std::shared_ptr<EngineDebugFile> m_debug;
};
