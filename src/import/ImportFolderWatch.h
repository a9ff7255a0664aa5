#pragma once

#include <QDateTime>
#include <QFileSystemWatcher>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>

// Watches a folder for files to import: a file is ready once its size and modification time
// have held for the settle time. Changes are heard through the file system's notices
// (inotify) and, for network folders that send none, by a scan every second. Hidden files
// and names of files still being written (".part", ".tmp", ".crdownload", ".partial", a
// trailing "~") are ignored, as is any kind of file the importer does not take. A file the
// importer finds not ready when offered (see ArrivedFile) waits for its next change, and is
// offered once more when it has stayed unchanged for the longer give-up time.
class ImportFolderWatch : public QObject {
    Q_OBJECT
public:
    // A file found not ready when offered waits for its next change, or, when it stays
    // unchanged for 'giveUpSeconds', is offered once more as quiet (fileStayedQuiet).
    ImportFolderWatch(const QString& folder, int settleSeconds, int giveUpSeconds, QObject* parent = nullptr);

    void start();
    // A file that was handled (imported, or set aside) and stays where it is: not offered
    // again unless it changes.
    void remember(const QString& path);
    // A file offered that was not ready to import (still locked, or cut short): it is offered
    // again once it has changed and settled, or through fileStayedQuiet when it does not change.
    void waitForChange(const QString& path);

    static bool isIgnoredName(const QString& fileName);

    // Looks at the folder now; emits fileReady for each file that has settled.
    void scan();

Q_SIGNALS:
    void fileReady(const QString& path);
    // A file that waitForChange() held back has not changed for the give-up time.
    void fileStayedQuiet(const QString& path);

private:
    struct Sighting {
        qint64 size = -1;
        QDateTime modified;
        qint64 unchangedSince = 0;  // ms of the watch's clock
        bool offered = false;
        bool waiting = false;  // not ready when offered: waits for a change or the give-up time
        qint64 waitingSince = 0;  // ms of the watch's clock
    };

    QString m_folder;
    qint64 m_settleMs;
    qint64 m_giveUpMs;
    QFileSystemWatcher m_watcher;
    QTimer m_scanTimer;
    QTimer m_settleTimer;
    QHash<QString, Sighting> m_seen;
    QDateTime m_started;

    qint64 now() const;
};
