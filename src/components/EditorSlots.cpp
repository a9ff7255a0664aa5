/*
 * Keeps the editor slots in one array, taking slot numbers from 1 and storing each at index
 * slot-1; any slot number outside 1 to Count is ignored. A slot is taken with its cart number,
 * then given its editor, and freed by slot or by editor.
 */
#include "components/EditorSlots.h"

#include <QObject>

int EditorSlots::usedCount() const
{
    int used = 0;
    for (const Slot& s : m_slots)
        used += s.inUse ? 1 : 0;
    return used;
}

int EditorSlots::find(int cartNumber) const
{
    for (int i = 0; i < Count; ++i) {
        bool numeric = false;
        // The held text is trimmed before parsing, so " 42" matches cart 42 and a non-numeric text
        // matches none.
        const int held = m_slots[i].cartNumber.trimmed().toInt(&numeric);
        if (m_slots[i].inUse && numeric && held == cartNumber)
            return i + 1;
    }
    return 0;
}

int EditorSlots::firstFree() const
{
    for (int i = 0; i < Count; ++i)
        if (!m_slots[i].inUse)
            return i + 1;
    return 0;
}

void EditorSlots::take(int slot, const QString& cartNumber)
{
    if (!valid(slot))
        return;
    // Taking a slot clears any editor left from before.
    m_slots[slot - 1] = Slot{cartNumber, true, nullptr};
}

void EditorSlots::attach(int slot, QObject* editor)
{
    if (valid(slot))
        m_slots[slot - 1].editor = editor;
}

void EditorSlots::release(const QObject* editor) { release(slotOf(editor)); }

void EditorSlots::release(int slot)
{
    if (valid(slot))
        m_slots[slot - 1] = Slot{};
}

int EditorSlots::slotOf(const QObject* editor) const
{
    if (!editor)
        return 0;
    for (int i = 0; i < Count; ++i)
        if (m_slots[i].editor == editor)
            return i + 1;
    return 0;
}

// The QPointer gives null once the editor object is destroyed, while the slot stays in use.
QObject* EditorSlots::editor(int slot) const { return valid(slot) ? m_slots[slot - 1].editor.data() : nullptr; }

QString EditorSlots::cartNumber(int slot) const { return valid(slot) ? m_slots[slot - 1].cartNumber : QString(); }

bool EditorSlots::inUse(int slot) const { return valid(slot) && m_slots[slot - 1].inUse; }
