#pragma once

#include "components/CartSearch.h"

#include <QList>
#include <QObject>
#include <QString>

#include <memory>

class PlayoutGeneral;

// The search of the Reredurid for carts that already hold the items of the ticked rows: one
// pass over every cart on the cart search's worker thread, each cart with audio compared with
// every row. Progress counts the carts walked.
class ImportMatchSearch : public QObject {
    Q_OBJECT
public:
    struct Item {
        QString title;
        QString artist;
        QString desc;
    };

    explicit ImportMatchSearch(QObject* parent = nullptr);

    // Starts the search; false (nothing emitted) without a Station Database. 'cartCount' is
    // the number of carts the walk will pass, for the progress.
    bool start(const PlayoutGeneral& general, const QList<Item>& items, int cartCount);
    void stop();
    bool isRunning() const { return m_active; }

    // A field matches when the row's value is not empty and the cart's field, cut to the
    // length of the row's value, contains it (without regard to case).
    static bool fieldMatches(const QString& cartField, const QString& value);
    static bool cartMatches(const CartSearchRow& cart, const Item& item);
    // The text of a match: the cart number, " : ", and its title, artist and description joined by "-".
    static QString matchText(const CartSearchRow& cart);

Q_SIGNALS:
    void progress(int percent);
    void matchFound(int item, const QString& text);
    void ended();

private:
    // Rows are compared a slice at a time, each slice its own turn of the event loop, so a
    // large batch never holds the window still.
    static constexpr int SliceRows = 500;
    void take(const QList<CartSearchRow>& rows);
    void compareSlice();
    void finishWhenCompared();

    CartSearch m_search;
    QList<Item> m_items;
    qint64 m_walked = 0;
    int m_cartCount = 0;
    QList<QList<CartSearchRow>> m_pending;
    qsizetype m_offset = 0;  // rows of the first pending batch already compared
    bool m_sliceQueued = false;
    bool m_searchEnded = true;
    bool m_active = false;  // from start() to ended()
};
