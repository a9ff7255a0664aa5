#pragma once

#include <QPointer>
#include <QString>

#include <array>

class QObject;

// The five cart editor slots shared by the main window and the cart editors: each holds
// the cart number (as text), whether it is in use and the editor window serving it.
// Slots are numbered 1 to 5; 0 means none.
class EditorSlots {
public:
    static constexpr int Count = 5;

    int usedCount() const;
    // The slot in use for this cart number, compared as numbers; 0 when none.
    int find(int cartNumber) const;
    int firstFree() const;

    // Takes a free slot for a cart before its editor exists.
    void take(int slot, const QString& cartNumber);
    void attach(int slot, QObject* editor);
    // Frees the editor's slot; nothing when it holds none.
    void release(const QObject* editor);
    // Frees a slot whose editor never appeared.
    void release(int slot);

    int slotOf(const QObject* editor) const;
    QObject* editor(int slot) const;
    QString cartNumber(int slot) const;
    bool inUse(int slot) const;

private:
    struct Slot {
        QString cartNumber;
        bool inUse = false;
        QPointer<QObject> editor;
    };
    static bool valid(int slot) { return slot >= 1 && slot <= Count; }

    std::array<Slot, Count> m_slots;
};
