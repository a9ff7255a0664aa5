/*
 * Holds a player's carts with their played flags and a current index, which is -1 exactly when the
 * list is empty. Every change emits a ListEvent. The current index moves only through setCurrent,
 * which emits ListCurrentItemChanged only when the index really changes, apart from the silent
 * shift in remove().
 */
#include "players/PlayList.h"

#include "core/Prompter.h"

const CartRecord* PlayList::currentCart() const
{
    return m_current >= 0 && m_current < m_items.size() ? &m_items[m_current].cart : nullptr;
}

const CartRecord* PlayList::nextCart() const
{
    const int next = m_current + 1;
    // The check next > 0 makes an empty list, where current is -1, give null as well.
    return next > 0 && next < m_items.size() ? &m_items[next].cart : nullptr;
}

void PlayList::open(const QList<CartRecord>& carts)
{
    m_items.clear();
    for (const CartRecord& cart : carts)
        m_items << Item{cart, false};
    m_current = m_items.isEmpty() ? -1 : 0;
    Q_EMIT listEvent(ListEvent::Opened);
}

void PlayList::add(const CartRecord& cart)
{
    m_items << Item{cart, false};
    Q_EMIT listEvent(ListEvent::ListItemAdded);
    // The first cart added to an empty list becomes current.
    if (m_current < 0)
        setCurrent(0);
}

bool PlayList::remove(int index)
{
    if (index < 0 || index >= m_items.size())
        return false;
    if (m_items[index].played) {
        prompter().message(QStringLiteral("You cannot remove items that have already been played"), PromptButtons::Ok,
                           PromptIcon::Exclamation);
        return false;
    }
    m_items.removeAt(index);
    Q_EMIT listEvent(ListEvent::ListItemRemoved);
    // Removing an item before the current one shifts the index down, so the same cart stays
    // current and no change event is emitted.
    if (index < m_current)
        --m_current;
    else if (index == m_current)
        setCurrent(m_current < m_items.size() ? m_current : int(m_items.size()) - 1);
    return true;
}

void PlayList::clear()
{
    m_items.clear();
    m_current = -1;
    Q_EMIT listEvent(ListEvent::ListCleared);
}

void PlayList::markCurrentPlayed()
{
    if (m_current >= 0 && m_current < m_items.size())
        m_items[m_current].played = true;
}

bool PlayList::advance()
{
    // At the last item, or on an empty list, the current index stays put.
    if (m_current + 1 >= m_items.size())
        return false;
    setCurrent(m_current + 1);
    return true;
}

void PlayList::rewind()
{
    for (Item& item : m_items)
        item.played = false;
    // An empty list keeps -1; otherwise the first item becomes current, and the played flags are
    // cleared before it.
    setCurrent(m_items.isEmpty() ? -1 : 0);
}

void PlayList::setCurrent(int index)
{
    if (index == m_current)
        return;
    m_current = index;
    Q_EMIT listEvent(ListEvent::ListCurrentItemChanged);
}
