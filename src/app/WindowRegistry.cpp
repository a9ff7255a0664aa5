/*
 * Keeps the registered child windows in opening order, with each window's kind and caption.
 * QPointer turns entries for destroyed windows into nulls, which counts and lists skip and which
 * opened and closed prune.
 */
#include "app/WindowRegistry.h"

#include <QObject>

void WindowRegistry::opened(QObject* window, const QString& kind, const QString& caption)
{
    if (!window)
        return;
    // Dead entries are pruned first, so a new window that reuses a freed address does not match a
    // stale entry.
    m_entries.removeIf([](const Entry& e) { return e.window.isNull(); });
    const qsizetype at = indexOf(window);
    // Opening an already registered window replaces its kind and caption but keeps its place in
    // the order.
    if (at < 0)
        m_entries.append(Entry{window, kind, caption});
    else
        m_entries[at] = Entry{window, kind, caption};
}

void WindowRegistry::captionChanged(QObject* window, const QString& caption)
{
    const qsizetype at = indexOf(window);
    if (at >= 0)
        m_entries[at].caption = caption;
}

void WindowRegistry::closed(QObject* window)
{
    m_entries.removeIf([window](const Entry& e) { return e.window.isNull() || e.window == window; });
}

bool WindowRegistry::contains(const QObject* window) const { return indexOf(window) >= 0; }

int WindowRegistry::countOf(const QString& kind) const
{
    int count = 0;
    for (const Entry& e : m_entries)
        if (!e.window.isNull() && e.kind == kind)
            ++count;
    return count;
}

// The 1 counts the main window, which is never registered. With 39 live child windows this gives
// 40, MaxLoadedWindows.
int WindowRegistry::loadedCount() const { return 1 + int(windows().size()); }

QString WindowRegistry::captionOf(const QObject* window) const
{
    const qsizetype at = indexOf(window);
    return at < 0 ? QString() : m_entries[at].caption;
}

QString WindowRegistry::kindOf(const QObject* window) const
{
    const qsizetype at = indexOf(window);
    return at < 0 ? QString() : m_entries[at].kind;
}

QList<QObject*> WindowRegistry::windows() const
{
    QList<QObject*> live;
    for (const Entry& e : m_entries)
        if (!e.window.isNull())
            live.append(e.window.data());
    return live;
}

qsizetype WindowRegistry::indexOf(const QObject* window) const
{
    // A null window never matches, even though dead entries also compare equal to null.
    if (!window)
        return -1;
    for (qsizetype i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].window == window)
            return i;
    return -1;
}
