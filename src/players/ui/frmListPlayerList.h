#pragma once

#include "players/PlayerEvents.h"

#include <QPointer>
#include <QWidget>

class CartPlayer;
class QListWidget;
class QPushButton;

// The carts of a list player, the current one marked and those played dimmed; a cart not
// yet played can be taken out. Redrawn on each of the list's events.
class frmListPlayerList : public QWidget {
    Q_OBJECT
public:
    explicit frmListPlayerList(CartPlayer& player, QWidget* parent = nullptr);

    void UpdateDisplay();

    QListWidget* lstItems = nullptr;
    QPushButton* cmdRemove = nullptr;

private:
    QPointer<CartPlayer> m_player;
};
