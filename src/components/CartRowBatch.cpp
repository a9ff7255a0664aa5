/*
 * Copies each row's six texts into one growing block and turns them back into strings that share
 * that block. append() writes a row's texts to the end of the block and records where each one
 * lies. take() rebuilds the texts from those spans and hands both the list and the block to the
 * CartRowStorage. Storage is drawn on the first append after begin(). giveBack() returns it when a
 * batch is begun again, or destroyed, without being taken.
 */
#include "components/CartRowBatch.h"

#include <iterator>

namespace {

// The texts of a row, in the order of their spans.
constexpr QString CartSearchRow::* kTexts[] = {&CartSearchRow::Description,   &CartSearchRow::DescriptionLine2,
                                               &CartSearchRow::DescriptionLine3, &CartSearchRow::CopyrightCode,
                                               &CartSearchRow::Category,      &CartSearchRow::FileName};

}  // namespace

// kTexts and TextCount must agree, since the spans array is sized by TextCount and indexed through
// kTexts.
static_assert(std::size(kTexts) == 6, "every text of a row has its span");

CartRowBatch::~CartRowBatch() { giveBack(); }

void CartRowBatch::giveBack()
{
    if (!m_holding)
        return;
    // Emptying the list lets go of the rows' own strings before its room goes back to the storage.
    m_rows.clear();
    m_storage.keep(m_rows);
    m_rows = {};
    m_storage.keep(m_block);
    m_block = QString();
    m_spans.clear();
    m_holding = false;
}

void CartRowBatch::begin(qsizetype rows, qsizetype characters)
{
    giveBack();
    m_roomForRows = rows;
    m_roomForCharacters = characters;
}

void CartRowBatch::append(CartSearchRow&& row)
{
    // Storage is taken with the first row, so that a batch that stays empty holds none.
    if (!m_holding) {
        // The room asked for in begin() is only a lower bound; the storage may hand back a larger
        // list or block.
        m_rows = m_storage.takeRows(m_roomForRows);
        m_block = m_storage.takeBlock(m_roomForCharacters);
        m_spans.reserve(size_t(m_roomForRows));
        m_holding = true;
    }
    Spans spans;
    for (int i = 0; i < TextCount; ++i) {
        QString& text = row.*kTexts[i];
        spans[i] = put(text);
        // Without this, each row would keep its own copy of the text beside the block's.
        text = QString();  // the query's own copy goes back at once, on this thread
    }
    m_spans.push_back(spans);
    m_rows.append(std::move(row));
}

// A null text gives the span at -1 and adds nothing. An empty text records the current end of the
// block with length 0 and also adds nothing. Any other text is followed by a zero, so "abc" at 10
// takes 10 to 13 and the next text starts at 14.
CartRowBatch::Span CartRowBatch::put(const QString& text)
{
    if (text.isNull())
        return {};
    const Span span{m_block.size(), text.size()};
    if (!text.isEmpty()) {
        m_block.append(text);
        m_block.append(QChar(0));
    }
    return span;
}

QString CartRowBatch::partOfBlock(const Span& span)
{
    if (span.at < 0)
        return QString();
    if (span.length == 0)
        return QStringLiteral("");
    // Taking a reference on the block's shared data makes the new string a view into the block.
    // The block is then kept alive while the string lives, and no characters are copied.
    QStringPrivate& block = m_block.data_ptr();
    block.d_ptr()->ref();
    return QString(QStringPrivate(block.d_ptr(), block.data() + span.at, span.length));
}

QList<CartSearchRow> CartRowBatch::take()
{
    QList<CartSearchRow> rows = std::move(m_rows);
    m_rows = {};
    // The spans were pushed in the same order as the rows were appended, so this pointer walks the
    // rows in step with them.
    CartSearchRow* row = rows.data();
    for (const Spans& spans : m_spans) {
        for (int i = 0; i < TextCount; ++i)
            row->*kTexts[i] = partOfBlock(spans[size_t(i)]);
        ++row;
    }
    m_spans.clear();
    // The storage now shares the list and the block with the receivers; both become free again
    // once every row and text from this batch is gone.
    m_storage.keep(rows);
    m_storage.keep(m_block);
    m_block = QString();
    m_holding = false;
    return rows;
}
