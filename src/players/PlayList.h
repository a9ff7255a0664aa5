#pragma once

#include "components/CartRecord.h"
#include "players/PlayerEvents.h"

#include <QList>
#include <QObject>

// The carts of a player, in play order: one cart for a plain player, several for a list
// player, which plays them one after the other. Remembers which have been played and which
// is current; every change is told as a list event, which the list window redraws on.
class PlayList : public QObject {
    Q_OBJECT
public:
    struct Item {
        CartRecord cart;
        bool played = false;
    };

    using QObject::QObject;

    const QList<Item>& items() const { return m_items; }
    int count() const { return int(m_items.size()); }
    bool isEmpty() const { return m_items.isEmpty(); }
    // The current cart's index; -1 when the list is empty.
    int current() const { return m_current; }
    const CartRecord* currentCart() const;
    // The cart after the current one; null at the end of the list.
    const CartRecord* nextCart() const;

    // A new list: its first cart current, nothing played (Opened).
    void open(const QList<CartRecord>& carts);
    void add(const CartRecord& cart);
    // Removes an item. One already played (or playing) is refused with a message through
    // the Prompter, and nothing changes: false.
    bool remove(int index);
    void clear();
    // The current cart has been started: it counts as played.
    void markCurrentPlayed();
    // The next cart becomes current; false at the end of the list.
    bool advance();
    // Back to the first cart, nothing played, as a stopped list starts again.
    void rewind();
    // Tells the list window the current cart is cued.
    void noteCued() { Q_EMIT listEvent(ListEvent::Cued); }

Q_SIGNALS:
    void listEvent(ListEvent event);

private:
    void setCurrent(int index);

    QList<Item> m_items;
    int m_current = -1;
};
