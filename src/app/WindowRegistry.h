#pragma once

#include <QList>
#include <QPointer>
#include <QString>

class QObject;

// The child windows of the main window, by kind, in the order they opened: windows
// report their opening, caption changes and closing, and the main window's limits on
// open windows are counted here. A window destroyed without reporting drops out.
class WindowRegistry {
public:
    // Windows of one kind (contact, website) open at once.
    static constexpr int MaxWindowsOfKind = 10;
    // Loaded windows, the main window included, beyond which no further window opens.
    static constexpr int MaxLoadedWindows = 40;

    void opened(QObject* window, const QString& kind, const QString& caption);
    void captionChanged(QObject* window, const QString& caption);
    void closed(QObject* window);

    bool contains(const QObject* window) const;
    int countOf(const QString& kind) const;
    // Every loaded window of the program: the main window and the registered ones.
    int loadedCount() const;
    QString captionOf(const QObject* window) const;
    QString kindOf(const QObject* window) const;
    // The live windows, the first opened first.
    QList<QObject*> windows() const;

private:
    struct Entry {
        QPointer<QObject> window;
        QString kind;
        QString caption;
    };
    qsizetype indexOf(const QObject* window) const;

    QList<Entry> m_entries;
};
