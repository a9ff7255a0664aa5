#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class CartPlayers;
class QKeyEvent;
class QWidget;
struct HavrelComponents;

// The program's one key filter for the cart players, installed on the application: every
// key pressed in a window is offered to the players first (Havrel3_Manager_FN::PlayerKeys)
// with the cart selected in that window, when it has one (SelectedCartSource); a key the
// players take goes no further. In text boxes only function keys are offered, so typing is
// never taken, and nothing is offered while a dialog waits for an answer.
class PlayerKeyFilter : public QObject {
    Q_OBJECT
public:
    // 'players' answers the players of the moment (none: no keys are offered).
    PlayerKeyFilter(HavrelComponents& components, std::function<CartPlayers*()> players, QObject* parent = nullptr);

    // Where the player keys are offered from: whether a key there may be a player key.
    static bool offersKey(const QWidget& receiver, const QKeyEvent& key);
    // The cart number selected in the window that holds 'receiver'; empty for none.
    static QString selectedCartNumber(const QWidget& receiver);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A key the first widget did not take travels up to its parents; it is offered once.
    bool isPropagating(const QWidget& receiver, const QKeyEvent& key) const;

    HavrelComponents& m_components;
    std::function<CartPlayers*()> m_players;
    // The last press offered, and where: an event object may be made again at the same
    // address for the next key, so its key is compared too.
    const QEvent* m_lastPress = nullptr;
    int m_lastKey = 0;
    Qt::KeyboardModifiers m_lastModifiers;
    QPointer<QWidget> m_lastReceiver;
};
