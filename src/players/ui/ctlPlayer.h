#pragma once

#include <QFrame>

class CartPlayer;
class CartPlayers;
class QLabel;
class QPushButton;
class QTimer;
class ctlPlayerMeter;
class ctlPlayerProgress;

// One cart player's control: the cart's title, elapsed and remaining time, the intro's
// count-down, the part playing, the progress in the parts' colours and a meter; Play,
// Pause, Stop, Hook, List and Details. Carts dragged from the browser or the reports drop
// onto it.
class ctlPlayer : public QFrame {
    Q_OBJECT
public:
    ctlPlayer(CartPlayers& players, int number, QWidget* parent = nullptr);

    int number() const { return m_number; }
    CartPlayer& player() const;
    // Shows the player as it is now.
    void refresh();

    QLabel* lblPlayer = nullptr;
    QLabel* lblTitle = nullptr;
    QLabel* lblElapsed = nullptr;
    QLabel* lblRemaining = nullptr;
    QLabel* lblIntro = nullptr;
    QLabel* lblAudioPart = nullptr;
    ctlPlayerProgress* ctlProgress = nullptr;
    ctlPlayerMeter* ctlMeter = nullptr;
    QPushButton* cmdPlay = nullptr;
    QPushButton* cmdPause = nullptr;
    QPushButton* cmdStop = nullptr;
    QPushButton* cmdHook = nullptr;
    QPushButton* cmdList = nullptr;
    QPushButton* cmdDetails = nullptr;

Q_SIGNALS:
    // The text of a cart reference was dropped on the player.
    void cartsDropped(int player, const QString& reference);
    void listRequested(int player);
    void detailsRequested(int player);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QPushButton* addButton(const QString& name, const QString& caption, const QString& tip);
    void run(int command);

    CartPlayers& m_players;
    int m_number;
    QTimer* m_meterTimer = nullptr;
};
