/*
 * Finds carts that may already hold the items to import. CartSearch delivers batches of cart rows
 * through rowsFound. take() queues each batch and schedules compareSlice() on the event loop,
 * which compares up to SliceRows cart rows per turn against every item and emits matchFound with
 * the item's index. The run ends through finishWhenCompared() only after the search has finished
 * and no batch or slice is left; it then emits progress 100 and ended. A stop or failure drops
 * what is queued and emits ended without the 100. m_active makes ended be emitted once per
 * start().
 */
#include "import/ImportMatchSearch.h"

#include <algorithm>

ImportMatchSearch::ImportMatchSearch(QObject* parent) : QObject(parent)
{
    connect(&m_search, &CartSearch::rowsFound, this, &ImportMatchSearch::take);
    // 'finished' may arrive while batches are still queued; ending then waits until they have been
    // compared.
    connect(&m_search, &CartSearch::finished, this, [this] {
        m_searchEnded = true;
        finishWhenCompared();
    });
    // Stopped or failed: what is still waiting is not compared.
    const auto abandon = [this] {
        m_pending.clear();
        m_searchEnded = true;
        if (m_active) {
            m_active = false;
            Q_EMIT ended();
        }
    };
    connect(&m_search, &CartSearch::stopped, this, abandon);
    connect(&m_search, &CartSearch::failed, this, abandon);
}

bool ImportMatchSearch::start(const PlayoutGeneral& general, const QList<Item>& items, int cartCount)
{
    // Without a station nothing is reset and no signal is emitted.
    if (!m_search.setStation(general))
        return false;
    m_items = items;
    // Counters, the queue and the flags are reset before the search starts, so nothing from an
    // earlier run is compared or counted.
    m_walked = 0;
    m_cartCount = cartCount;
    m_pending.clear();
    m_offset = 0;
    m_searchEnded = false;
    m_active = true;
    Q_EMIT progress(0);
    return m_search.start(CartSearchCriteria{});
}

void ImportMatchSearch::stop()
{
    // While the search is running, stopping it leads to its 'stopped' signal, and the abandon
    // handler does the rest. Once the search has ended, only the queued comparison is left to drop
    // here.
    if (m_search.isRunning()) {
        m_search.stop();
        return;
    }
    // The search has ended but rows are still being compared.
    m_pending.clear();
    if (m_active) {
        m_active = false;
        Q_EMIT ended();
    }
}

bool ImportMatchSearch::fieldMatches(const QString& cartField, const QString& value)
{
    // Only the first value.size() characters of the cart field are searched. A cart title "Song
    // Remix" matches the value "Song", but "The Song" does not, since its first four characters
    // are "The ". An empty value matches nothing.
    return !value.isEmpty() && cartField.left(value.size()).contains(value, Qt::CaseInsensitive);
}

bool ImportMatchSearch::cartMatches(const CartSearchRow& cart, const Item& item)
{
    // One matching field is enough: a cart matches an item by title, artist or description alone.
    return fieldMatches(cart.Description, item.title) || fieldMatches(cart.DescriptionLine2, item.artist) ||
           fieldMatches(cart.DescriptionLine3, item.desc);
}

QString ImportMatchSearch::matchText(const CartSearchRow& cart)
{
    return QString::number(cart.CartNumber) + QStringLiteral(" : ") +
           QStringList{cart.Description, cart.DescriptionLine2, cart.DescriptionLine3}.join(u'-');
}

void ImportMatchSearch::take(const QList<CartSearchRow>& rows)
{
    // Batches are only queued here. m_sliceQueued keeps one compareSlice call pending at a time.
    m_pending << rows;
    if (!m_sliceQueued) {
        m_sliceQueued = true;
        QMetaObject::invokeMethod(this, &ImportMatchSearch::compareSlice, Qt::QueuedConnection);
    }
}

void ImportMatchSearch::compareSlice()
{
    m_sliceQueued = false;
    if (!m_active)
        return;
    int compared = 0;
    while (!m_pending.isEmpty() && compared < SliceRows) {
        const QList<CartSearchRow>& batch = m_pending.first();
        for (; m_offset < batch.size() && compared < SliceRows; ++m_offset, ++compared) {
            const CartSearchRow& cart = batch[m_offset];
            // Carts with a negative Length are skipped but still count toward progress, because
            // the loop's increment runs on continue.
            if (cart.Length < 0)
                continue;
            for (qsizetype i = 0; i < m_items.size(); ++i)
                if (cartMatches(cart, m_items[i]))
                    Q_EMIT matchFound(int(i), matchText(cart));
        }
        if (m_offset >= batch.size()) {
            m_pending.removeFirst();
            m_offset = 0;
        }
    }
    // Example: 500 carts walked of 1500 gives progress 33. Without a cart count, no progress is
    // sent until the final 100.
    m_walked += compared;
    if (m_cartCount > 0)
        Q_EMIT progress(int(std::clamp<qint64>(m_walked * 100 / m_cartCount, 0, 100)));
    // When rows remain, another slice is queued instead of looping on, so the event loop runs
    // between slices.
    if (!m_pending.isEmpty()) {
        m_sliceQueued = true;
        QMetaObject::invokeMethod(this, &ImportMatchSearch::compareSlice, Qt::QueuedConnection);
        return;
    }
    finishWhenCompared();
}

void ImportMatchSearch::finishWhenCompared()
{
    // All of these must hold: the search is over, nothing is queued and no slice is pending. Both
    // the finished handler and the last slice call this, and whichever comes second completes the
    // run.
    if (!m_active || !m_searchEnded || !m_pending.isEmpty() || m_sliceQueued)
        return;
    m_active = false;
    Q_EMIT progress(100);
    Q_EMIT ended();
}
