#pragma once

#include "components/CartSearch.h"

#include <QList>
#include <QString>

#include <mutex>
#include <vector>

// The memory of a cart search's batches, their lists of rows and blocks of text, kept when the
// rows are dropped so that the next batches and searches fill it again. A search of every
// cart makes tens of megabytes of rows on its worker thread, and the receiving thread drops
// them all before the next search: freed, that memory goes back to the system, and the next
// search has every page of it faulted in anew, one by one. Kept, it is filled where it lies.
//
// Storage is handed out to one filler, which gives it back with keep() once it is shared
// with the rows' receivers; it is free again when only this holds it. Each round (one
// search) ends with endRound(), which releases what was free and not used during the round:
// after a search of every cart, a small one keeps only what it needed. Threads may take and
// keep storage at the same time.
class CartRowStorage {
public:
    CartRowStorage() = default;
    CartRowStorage(const CartRowStorage&) = delete;
    CartRowStorage& operator=(const CartRowStorage&) = delete;

    // An empty list of rows, or block of text, with room for at least 'capacity' rows or
    // characters: the smallest free one that has it, else a new one.
    QList<CartSearchRow> takeRows(qsizetype capacity);
    QString takeBlock(qsizetype capacity);
    // Storage taken and now shared with the rows' receivers.
    void keep(const QList<CartSearchRow>& rows);
    void keep(const QString& block);
    // The end of a search.
    void endRound();

    // Lists and blocks held, free or not.
    qsizetype heldRowLists() const;
    qsizetype heldBlocks() const;

private:
    template <typename Storage>
    struct Held {
        Storage storage;
        quint64 round = 0;
    };

    // Empties the lists no one else holds, so that the texts of their rows are let go too.
    void emptyFreeRowLists();
    template <typename Storage>
    static Storage takeSmallestFree(std::vector<Held<Storage>>& held, qsizetype capacity);
    template <typename Storage>
    void releaseUnused(std::vector<Held<Storage>>& held);

    mutable std::mutex m_mutex;
    std::vector<Held<QList<CartSearchRow>>> m_rowLists;
    std::vector<Held<QString>> m_blocks;
    quint64 m_round = 0;
};
