#pragma once

#include "components/PlayerKeyMap.h"
#include "players/CartPlayer.h"

#include <QList>
#include <QObject>

#include <memory>

class AudioPlayers;

// What a user asks of a player; checked before it is done.
enum class PlayerCommand { Load, Play, Pause, Stop, Hook };

// The cart players of the run, made from the players object's configuration: each player
// by number, the events of all of them, and what the program asks of them as a whole
// (a free player, the players holding carts, players started together).
class CartPlayers : public QObject {
    Q_OBJECT
public:
    CartPlayers(const AudioPlayers& configuration, const PlayerServices& services, QObject* parent = nullptr);
    ~CartPlayers() override;

    int count() const { return int(m_players.size()); }
    // Player n, from 1; null outside 1 to count().
    CartPlayer* player(int n) const;
    // The first player without a cart; null when every player holds one.
    CartPlayer* freePlayer() const;
    int holdingCarts() const;
    int playing() const;

    // Why a command may not be done on a player now; empty when it may (a player that is
    // playing takes no other cart until it is stopped).
    QString refusal(int player, PlayerCommand command) const;
    // Asks the players window (checkPlayerCommand) and answers whether the command may run.
    bool mayRun(int player, PlayerCommand command);

    // Starts the players on one engine frame, a moment ahead, so that they start
    // together. Players on other devices than the first start at once.
    void playTogether(const QList<int>& players);

    // The keys that work the players (the standard keys until set).
    void setKeyMap(const PlayerKeyMap& map);
    // Whether the key works one of this run's players.
    bool isPlayerKey(int key) const { return keyedPlayer(key) != nullptr; }
    // A key pressed, with Shift or not, and the cart selected where it was pressed (none:
    // null). A player's key alone plays it when it holds a cart and is not playing, and
    // stops it while it plays; with Shift it loads the cart into the player, refused as a
    // drop would be (no cart, no usable audio, the player busy). True when the key is a
    // player's, whatever the player could do with it; false for any other key.
    bool offerKey(int key, bool shift, const CartRecord* cart);

Q_SIGNALS:
    void playerEvent(int player, int code);
    // The recorder's events (player 0 of the lines).
    void recorderEvent(int code);
    // A command is about to run; a handler may refuse it by clearing 'allowed'.
    void checkPlayerCommand(int player, PlayerCommand command, bool* allowed);

private:
    CartPlayer* keyedPlayer(int key) const;
    void playOrStop(CartPlayer& player);

    QList<CartPlayer*> m_players;
    QList<PlayerKey> m_keys;
};
