/*
 * Keeps a pool of row lists and text blocks behind one mutex, as described in the header. A taker
 * gets the smallest free entry that is large enough, and keep() puts storage back with the current
 * round number. An entry counts as free only when the pool's reference is the last one. Free row
 * lists are emptied before blocks are looked at, because a row list's strings still share the
 * block of their batch. endRound() drops free entries that were not kept again during the round.
 */
#include "components/CartRowStorage.h"

#include <algorithm>
#include <atomic>

namespace {

// True when 'storage' is held by no one else. The receivers drop their share on other threads;
// what they did with it is seen before it is filled again.
template <typename Storage>
bool isFree(const Storage& storage)
{
    if (!storage.isDetached())
        return false;
    std::atomic_thread_fence(std::memory_order_acquire);
    return true;
}

}  // namespace

template <typename Storage>
Storage CartRowStorage::takeSmallestFree(std::vector<Held<Storage>>& held, qsizetype capacity)
{
    auto best = held.end();
    for (auto it = held.begin(); it != held.end(); ++it) {
        // Capacity is tested before isFree, so the fence in isFree runs only for entries that are
        // big enough. For example, with a free 100, a free 300 and a shared 200, a request for 150
        // gets the 300.
        if (it->storage.capacity() >= capacity && (best == held.end() || it->storage.capacity() < best->storage.capacity()) &&
            isFree(it->storage))
            best = it;
    }
    if (best == held.end())
        return {};
    Storage storage = std::move(best->storage);
    // Once taken, the entry leaves the pool until the filler calls keep() again.
    held.erase(best);
    return storage;
}

template <typename Storage>
void CartRowStorage::releaseUnused(std::vector<Held<Storage>>& held)
{
    held.erase(std::remove_if(held.begin(), held.end(),
                              [this](const Held<Storage>& h) { return h.round != m_round && isFree(h.storage); }),
               held.end());
}

void CartRowStorage::emptyFreeRowLists()
{
    for (Held<QList<CartSearchRow>>& held : m_rowLists) {
        if (!held.storage.isEmpty() && isFree(held.storage))
            held.storage.clear();  // keeps its room
    }
}

QList<CartSearchRow> CartRowStorage::takeRows(qsizetype capacity)
{
    QList<CartSearchRow> rows;
    {
        const std::lock_guard lock(m_mutex);
        rows = takeSmallestFree(m_rowLists, capacity);
    }
    // The reserve happens outside the lock, so other threads are not held up while memory is
    // allocated.
    if (rows.capacity() == 0)
        rows.reserve(capacity);
    // A list taken from the pool may still hold rows, since only takeBlock and endRound empty free
    // lists first.
    rows.clear();
    return rows;
}

QString CartRowStorage::takeBlock(qsizetype capacity)
{
    QString block;
    {
        const std::lock_guard lock(m_mutex);
        emptyFreeRowLists();
        block = takeSmallestFree(m_blocks, capacity);
    }
    if (block.capacity() == 0)
        block.reserve(capacity);
    block.resize(0);  // keeps its room
    return block;
}

void CartRowStorage::keep(const QList<CartSearchRow>& rows)
{
    // A list or block that never got room holds nothing worth keeping.
    if (rows.capacity() == 0)
        return;
    const std::lock_guard lock(m_mutex);
    m_rowLists.push_back({rows, m_round});
}

void CartRowStorage::keep(const QString& block)
{
    if (block.capacity() == 0)
        return;
    const std::lock_guard lock(m_mutex);
    m_blocks.push_back({block, m_round});
}

void CartRowStorage::endRound()
{
    const std::lock_guard lock(m_mutex);
    // Lists are emptied first, so that blocks held only by free lists become free in the same call
    // and can be released.
    emptyFreeRowLists();
    releaseUnused(m_rowLists);
    releaseUnused(m_blocks);
    // Storage kept after this belongs to the next round.
    ++m_round;
}

qsizetype CartRowStorage::heldRowLists() const
{
    const std::lock_guard lock(m_mutex);
    return qsizetype(m_rowLists.size());
}

qsizetype CartRowStorage::heldBlocks() const
{
    const std::lock_guard lock(m_mutex);
    return qsizetype(m_blocks.size());
}
