/*
 * Decides when a file in a watched folder has finished arriving. Every look at the folder goes
 * through scan(). It is called by the directory watcher, by a one-second repeating timer, and by a
 * single-shot timer aimed at the nearest due time. scan() keeps each accepted file's size and
 * modification time in m_seen, restarts its settle clock whenever either changes, and emits
 * fileReady once both have held for the settle time. remember() and waitForChange() mark a file as
 * offered; waitForChange() also makes it due again after the give-up time, reported through
 * fileStayedQuiet.
 */
#include "import/ImportFolderWatch.h"

#include "import/ImportFileInfo.h"

#include <QDir>
#include <QFileInfo>

// A negative settle time becomes 0, and the give-up time is never shorter than the settle time.
// For example, settle 5 and give-up 2 give 5000 ms for both.
ImportFolderWatch::ImportFolderWatch(const QString& folder, int settleSeconds, int giveUpSeconds, QObject* parent)
    : QObject(parent), m_folder(folder), m_settleMs(qint64(std::max(0, settleSeconds)) * 1000),
      m_giveUpMs(qint64(std::max(settleSeconds, giveUpSeconds)) * 1000)
{
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &ImportFolderWatch::scan);
    connect(&m_scanTimer, &QTimer::timeout, this, &ImportFolderWatch::scan);
    // A file that stopped changing sends no notice: the settle timer looks again.
    m_settleTimer.setSingleShot(true);
    connect(&m_settleTimer, &QTimer::timeout, this, &ImportFolderWatch::scan);
}

void ImportFolderWatch::start()
{
    // m_started is the zero point of the millisecond clock kept in each Sighting. The first scan
    // runs at once, so files already in the folder start settling immediately.
    m_started = QDateTime::currentDateTimeUtc();
    m_watcher.addPath(m_folder);
    m_scanTimer.start(1000);
    scan();
}

bool ImportFolderWatch::isIgnoredName(const QString& fileName)
{
    static const QStringList partial{QStringLiteral(".part"), QStringLiteral(".tmp"), QStringLiteral(".crdownload"),
                                     QStringLiteral(".partial")};
    // Dot files and trailing-tilde backups are dropped first, then download and temporary suffixes
    // in any case, such as "song.MP3.PART". Anything left must still have an extension that
    // ImportFileInfo accepts.
    if (fileName.startsWith(u'.') || fileName.endsWith(u'~'))
        return true;
    for (const QString& suffix : partial)
        if (fileName.endsWith(suffix, Qt::CaseInsensitive))
            return true;
    return !ImportFileInfo::isAccepted(fileName);
}

void ImportFolderWatch::remember(const QString& path)
{
    // Only a file still listed is marked. 'offered' stays true until the file's size or
    // modification time changes, which resets it in scan().
    auto it = m_seen.find(path);
    if (it != m_seen.end())
        it->offered = true;
}

void ImportFolderWatch::waitForChange(const QString& path)
{
    auto it = m_seen.find(path);
    if (it == m_seen.end())
        return;
    // The scan every second finds when the give-up time has come.
    it->offered = true;
    // 'waiting' switches scan() from the settle deadline to waitingSince plus the give-up time.
    // Any later change to the file clears it and starts the settle time again.
    it->waiting = true;
    it->waitingSince = now();
}

qint64 ImportFolderWatch::now() const { return m_started.msecsTo(QDateTime::currentDateTimeUtc()); }

void ImportFolderWatch::scan()
{
    const qint64 now = this->now();
    // Hidden entries are listed so that isIgnoredName can test their names. Sorting by name means
    // files that settle in the same scan are emitted in name order.
    const QFileInfoList entries = QDir(m_folder).entryInfoList(QDir::Files | QDir::Hidden, QDir::Name);
    QSet<QString> present;
    qint64 nextLook = -1;
    for (const QFileInfo& entry : entries) {
        if (isIgnoredName(entry.fileName()))
            continue;
        const QString path = entry.absoluteFilePath();
        present.insert(path);
        // operator[] creates a Sighting with size -1 for a file seen for the first time. That
        // never equals a real size, so a new file counts as changed and starts settling now.
        Sighting& s = m_seen[path];
        if (s.size != entry.size() || s.modified != entry.lastModified()) {
            // New or still being written: it settles from now.
            s.size = entry.size();
            s.modified = entry.lastModified();
            s.unchangedSince = now;
            s.offered = false;
            s.waiting = false;
        }
        // An offered file is passed over until it changes, unless it is waiting for the give-up
        // time.
        if (s.offered && !s.waiting)
            continue;
        // Example: settle time 5 s and last change at 12000 ms on the watch's clock give a due
        // time of 17000. A scan at 16500 records nextLook of 500 ms.
        const qint64 due = s.waiting ? s.waitingSince + m_giveUpMs : s.unchangedSince + m_settleMs;
        if (due <= now) {
            const bool quiet = s.waiting;
            s.offered = true;
            s.waiting = false;
            if (quiet)
                Q_EMIT fileStayedQuiet(path);
            else
                Q_EMIT fileReady(path);
        } else if (nextLook < 0 || due - now < nextLook) {
            nextLook = due - now;
        }
    }
    // Files no longer in the folder are forgotten, so a file that comes back is treated as new.
    for (auto it = m_seen.begin(); it != m_seen.end();)
        it = present.contains(it.key()) ? std::next(it) : m_seen.erase(it);
    // The settle timer is only ever moved earlier. It is set 10 ms past the nearest due time and
    // at most a minute away, so a file is offered soon after it settles rather than at the next
    // one-second scan.
    if (nextLook >= 0 && (!m_settleTimer.isActive() || m_settleTimer.remainingTime() > nextLook))
        m_settleTimer.start(int(std::min<qint64>(nextLook + 10, 60000)));
}
