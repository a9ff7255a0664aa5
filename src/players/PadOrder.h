#pragma once

#include <QList>
#include <QString>

// The pad's running order: the carts of its buttons, first to last. Each Directory user
// keeps his own, among this computer account's settings under the program's key.
class PadOrder {
public:
    PadOrder() = default;
    explicit PadOrder(QList<int> carts) : m_carts(std::move(carts)) {}

    // The order 'loginName' left (empty: nobody logged on); empty when none was kept.
    static PadOrder load(const QString& loginName);
    bool save(const QString& loginName) const;

    const QList<int>& carts() const { return m_carts; }
    // Carts that are not cart numbers are left out of every change.
    void append(const QList<int>& carts);
    void replace(const QList<int>& carts);
    // Button 'index' plays 'cart' from now on; an index past the end adds a button.
    void setCart(int index, int cart);
    void remove(int index);
    void clear() { m_carts.clear(); }

    bool operator==(const PadOrder&) const = default;

private:
    static QList<int> validOnly(const QList<int>& carts);

    QList<int> m_carts;
};
