#pragma once

#include <QString>

// Another workstation in the middle of a change of a cart: on its own connection it holds
// what a change of that cart (or a play of it) must wait for: the SQLite file's write lock,
// or the cart's row on the server, until the object goes.
class CartHeldElsewhere {
public:
    // 'connect': the Station Database file, or the server's connect string with its database.
    CartHeldElsewhere(const QString& connect, bool server, int cart);
    ~CartHeldElsewhere();
    CartHeldElsewhere(const CartHeldElsewhere&) = delete;
    CartHeldElsewhere& operator=(const CartHeldElsewhere&) = delete;

    bool held() const { return m_held; }
    QString error() const { return m_error; }

private:
    QString m_name;
    bool m_held = false;
    QString m_error;
};
