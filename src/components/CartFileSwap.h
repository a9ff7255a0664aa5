#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The file side of one change of a cart: complete new files renamed over the cart's old
// ones, and old files that the new record no longer names set aside, all undone together
// when the record's transaction does not commit.
//
// It is done while the cart's record is held for this workstation alone (see
// PlayoutAudio::changeCart) and noted first in a journal in the ".pending" folder of the
// audio location, so that a change cut off half way (a killed program, a lost connection)
// is settled by whoever next holds that cart: rolled forward (the old files removed) when
// the Station Database holds the change's token, rolled back (the old files put back, the
// new ones removed) when it does not.
//
// Old files are kept until the commit under hidden names beside them ('.<name>.<token>.old',
// a second link to the file where the file system has links, so the name never goes
// missing); new files are renamed into place, never copied there.
class CartFileSwap {
public:
    explicit CartFileSwap(int cart);

    int cart() const { return m_cart; }
    const QString& token() const { return m_token; }
    bool isEmpty() const { return m_entries.isEmpty(); }

    // 'staged', a complete new file in the folder of 'final', takes final's place.
    void replace(const QString& staged, const QString& final);
    // An old file of the cart that goes once the change is committed. A file that is also
    // replaced is not retired.
    void retire(const QString& file);

    // With the cart held, before the commit: the journal written, then the files moved.
    // False with 'error' when that could not be done; everything is then as it was.
    bool place(QString& error);
    // The change was not committed: the old files back, the new ones gone, the journal too.
    void undo();
    // The change was committed: the old files and the journal removed.
    void finish();
    // Removes the staged files of a change that was stopped before place().
    void discardStaged() const;

    // A journal that a change cut off half way left.
    struct Pending {
        int cart = 0;
        QString token;
        QString journal;  // its path
    };
    // The journals in the '.pending' folders of these locations: of one cart, or of every
    // cart for 0.
    static QList<Pending> pending(const QStringList& locations, int cart = 0);
    // Rolls the change a journal noted forward or back, then removes the journal. A journal
    // that cannot be read, or that names a file outside these locations, is kept, the
    // reason logged, and the answer is false.
    static bool settle(const Pending& pending, const QStringList& locations, bool committed);

private:
    struct Entry {
        QString final;   // the file's place; for a retired file, the file itself
        QString staged;  // the new file; empty for a retired file
        QString backup;  // where the old file is kept until the commit
        bool hadOld = false;
    };

    bool writeJournal(QString& error);
    bool placeEntry(Entry& entry, QString& error);
    static void rollBack(const QList<Entry>& entries);
    static void rollForward(const QList<Entry>& entries);

    int m_cart = 0;
    QString m_token;
    QList<Entry> m_entries;
    QString m_journal;
    int m_placed = 0;  // entries moved so far
};
