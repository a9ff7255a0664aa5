#pragma once

#include "components/CartSearch.h"
#include "components/CartRowStorage.h"

#include <QList>
#include <QString>

#include <array>
#include <vector>

// Gathers the rows of one batch of a cart search. The texts of its rows are copied into one
// block, which the rows' strings then share (each string a part of the block, ended by a zero
// as any string): a batch is two pieces of memory, its list of rows and its block of text,
// not one piece for every text of every row, and both come from a CartRowStorage and go back
// to it, to be filled again once the rows are dropped.
//
// The block stays while any of its strings does; a string that outlives its rows keeps the
// whole block (a few hundred kilobytes) from being used again, so a caller that keeps one
// text long after the rows copies it.
class CartRowBatch {
public:
    explicit CartRowBatch(CartRowStorage& storage) : m_storage(storage) {}
    ~CartRowBatch();
    CartRowBatch(const CartRowBatch&) = delete;
    CartRowBatch& operator=(const CartRowBatch&) = delete;

    // Begins a batch with room for this many rows and characters of text (taken from the
    // storage with its first row); rows gathered and not taken are dropped.
    void begin(qsizetype rows, qsizetype characters);
    // Takes a row; its texts are copied into the block.
    void append(CartSearchRow&& row);
    qsizetype size() const { return m_rows.size(); }
    bool isEmpty() const { return m_rows.isEmpty(); }
    // Characters the texts of the rows so far take, ends included.
    qsizetype characters() const { return m_block.size(); }

    // The rows, their texts now parts of the block; the batch is left empty, to begin again.
    QList<CartSearchRow> take();

private:
    // Where a text of a row is in the block.
    struct Span {
        qsizetype at = -1;  // -1: a null string
        qsizetype length = 0;
    };
    static constexpr int TextCount = 6;
    using Spans = std::array<Span, TextCount>;

    Span put(const QString& text);
    // Hands back the storage of rows gathered and not taken.
    void giveBack();
    QString partOfBlock(const Span& span);

    CartRowStorage& m_storage;
    qsizetype m_roomForRows = 0;
    qsizetype m_roomForCharacters = 0;
    bool m_holding = false;
    QList<CartSearchRow> m_rows;
    std::vector<Spans> m_spans;
    QString m_block;
};
