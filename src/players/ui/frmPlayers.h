#pragma once

#include "players/CartPlayers.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <memory>

class AudioPlayers;
class QLabel;
class QTimer;
class PlayerStation;
class WorkspaceHost;
class ctlPlayer;
struct FeatureRequest;
namespace Hardware3_FN {
class LineTable;
}

// The players window: one ctlPlayer per cart player, laid out to fill the main window's
// picPlayers, and the handlers of the players' events. It serves the requests for the cart
// players: "play" (a cart, or several as a list player) and "cue" load a free player;
// "recorder" (its id a RecorderEvent code) is the recorder's event, reported through the
// players object; a request without action shows the players.
class frmPlayers : public QWidget {
    Q_OBJECT
public:
    static inline const QString RecorderEventAction = QStringLiteral("recorder");

    // Loads the players window into 'area' (the main window's picPlayers): the players of
    // the players object, one control each, connected to their events, and the requests
    // for them registered with the host.
    static frmPlayers* Load(WorkspaceHost& host, const AudioPlayers& players, QWidget* area);
    ~frmPlayers() override;

    CartPlayers& players() { return *m_players; }
    // The workstation's I/O lines, which the players, their carts' cues and the recorder
    // drive (and the hardware monitor shows).
    Hardware3_FN::LineTable& lines();
    ctlPlayer* control(int player) const;
    int playersHoldingCarts() const { return m_players->holdingCarts(); }
    int playingPlayers() const { return m_players->playing(); }

    // Lays the player controls out in the window: as few rows as the controls' least width
    // allows, each holding as many players, the rows sharing the height.
    void PositionCartPlayers();

    // The players' events.
    void clsEvPlayers_CheckPlayerCommand(int player, PlayerCommand command, bool* allowed);
    void clsEvPlayers_PlayerEvent(int player, int code);
    void clsEvPlayers_RecorderEvent(int code);
    // Every player control shows its player afresh (a user logged on, a take began or ended).
    void refreshPlayers();

    // Loads carts into a free player (several make it a list player) and plays them when
    // asked; false (the user was told why) when none could be loaded.
    bool loadFreePlayer(const QList<int>& carts, bool play);
    // Carts dropped on a player as a cart reference.
    bool dropOn(int player, const QString& reference);
    void showList(int player);
    void showDetails(int player);

    // Shown over the players while a player's sound output is missing or lost: what they play
    // is then heard by no one (and not logged).
    QLabel* lblNoSoundOutput = nullptr;
    // Shows or hides lblNoSoundOutput as the players' devices are now.
    void showSoundOutput();

    // The least width of a player control, and its height.
    static constexpr int PlayerMinWidth = 330;
    static constexpr int PlayerHeight = 120;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    frmPlayers(WorkspaceHost& host, const AudioPlayers& players, QWidget* parent);
    void serve(const FeatureRequest& request);
    bool loadInto(CartPlayer& player, const QList<CartRecord>& carts);

    WorkspaceHost& m_host;
    std::unique_ptr<PlayerStation> m_station;
    std::unique_ptr<CartPlayers> m_players;
    QList<ctlPlayer*> m_controls;
    int m_recorderState = RecorderEvent::Idle;
    QTimer* m_soundOutputCheck = nullptr;
};
