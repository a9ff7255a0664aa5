#pragma once

#include "components/CartRecord.h"
#include "players/PadOrder.h"

#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class QGridLayout;
class QLabel;
class QPushButton;
class QToolButton;

// The pad: a button for each cart of the user's running order, first to last. A button
// plays its cart on a free player; the current button (the last one pressed) can be given
// another cart chosen in the audio browser, removed, or the pad cleared. The order is kept
// for the user as it changes.
class frmPad : public QWidget {
    Q_OBJECT
public:
    static constexpr int kColumns = 4;

    struct Context {
        // The cart's record, for its button's title; absent for a cart without one.
        std::function<std::optional<CartRecord>(int cart)> lookUp;
        std::function<void(int cart)> play;
        // Shows the audio browser at 'cart' and calls 'answer' once with the cart chosen
        // there (0: none) when it is hidden or closed.
        std::function<void(int cart, std::function<void(int)> answer)> askForCart;
    };

    explicit frmPad(Context context, QWidget* parent = nullptr);

    // The user whose order the pad shows and keeps (empty: nobody logged on).
    void setUser(const QString& loginName);
    QString user() const { return m_login; }
    const PadOrder& order() const { return m_order; }
    // Adds the carts at the end of the order / makes them the whole order.
    void append(const QList<int>& carts);
    void replace(const QList<int>& carts);
    // Reads the carts' titles again.
    void refresh();

    int currentIndex() const { return m_current; }
    void setCurrentIndex(int index);
    // The pad asks the browser for the current button's cart; it stays disabled until
    // the answer comes.
    void askForCart();
    bool isWaitingForCart() const { return m_waiting; }

    QList<QPushButton*> cartButtons() const { return m_buttons; }
    QToolButton* cmdBrowse = nullptr;
    QToolButton* cmdRemove = nullptr;
    QToolButton* cmdClear = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void changed();
    void rebuildButtons();
    void takeAnswer(int cart);

    Context m_context;
    PadOrder m_order;
    QString m_login;
    int m_current = -1;
    bool m_waiting = false;
    QWidget* m_buttonArea = nullptr;
    QGridLayout* m_grid = nullptr;
    QList<QPushButton*> m_buttons;
};
