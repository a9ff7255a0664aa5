#include "components/CartFileSwap.h"

#include "core/DiagnosticLog.h"
#include "core/FaultPoint.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSaveFile>
#include <QUuid>

#include <cstdio>
#include <unistd.h>

namespace {

using brGeneral::WriteDebugLine;

const QString kPendingFolder = QStringLiteral(".pending");
const QString kJournalSuffix = QStringLiteral(".journal");
// "<cart>-<token>.journal"
const QRegularExpression kJournalName(QStringLiteral("^([0-9]+)-([0-9a-f]{32})\\.journal$"));

QString folderOf(const QString& path) { return QFileInfo(path).absolutePath(); }

bool exists(const QString& path) { return !path.isEmpty() && QFileInfo::exists(path); }

// POSIX rename: replaces the destination in one step (QFile::rename will not replace).
bool replaceFile(const QString& from, const QString& to)
{
    return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

// A second name for the file, or, where the file system has no links, the file moved there.
bool keepAside(const QString& file, const QString& backup)
{
    const QByteArray from = QFile::encodeName(file);
    const QByteArray to = QFile::encodeName(backup);
    return ::link(from.constData(), to.constData()) == 0 || ::rename(from.constData(), to.constData()) == 0;
}

void removeIfThere(const QString& path)
{
    if (exists(path) && !QFile::remove(path))
        WriteDebugLine(QStringLiteral("Reredurid - could not remove '%1'").arg(path));
}

// A path as the journal keeps it: a plain name for a file in the journal's location (every
// workstation may reach the location by another path), else the whole path.
QString journalPath(const QString& path, const QString& location)
{
    return folderOf(path) == location ? QFileInfo(path).fileName() : QFileInfo(path).absoluteFilePath();
}

// A path the journal kept, made whole; empty when it is anything but a plain file in one of
// the locations: a journal lies in a shared folder, and what it names is removed or replaced.
QString pathFromJournal(const QString& kept, const QString& location, const QStringList& locations)
{
    if (kept.isEmpty())
        return {};
    const QString path = kept.contains(u'/') ? QDir::cleanPath(kept) : location + u'/' + kept;
    const QFileInfo info(path);
    if (info.fileName().isEmpty() || info.fileName() == QLatin1String("..") || info.fileName() == QLatin1String("."))
        return {};
    for (const QString& allowed : locations) {
        if (info.absolutePath() == QDir::cleanPath(allowed))
            return info.absoluteFilePath();
    }
    return {};
}

}  // namespace

CartFileSwap::CartFileSwap(int cart) : m_cart(cart), m_token(QUuid::createUuid().toString(QUuid::Id128)) {}

void CartFileSwap::replace(const QString& staged, const QString& final)
{
    const QString whole = QFileInfo(final).absoluteFilePath();
    m_entries.removeIf([&](const Entry& e) { return e.staged.isEmpty() && e.final == whole; });
    m_entries << Entry{whole, QFileInfo(staged).absoluteFilePath(), {}, false};
}

void CartFileSwap::retire(const QString& file)
{
    const QString whole = QFileInfo(file).absoluteFilePath();
    for (const Entry& e : m_entries) {
        if (e.final == whole)
            return;
    }
    m_entries << Entry{whole, {}, {}, false};
}

bool CartFileSwap::place(QString& error)
{
    for (Entry& e : m_entries) {
        e.hadOld = exists(e.final);
        e.backup = folderOf(e.final) + QStringLiteral("/.") + QFileInfo(e.final).fileName() + u'.' + m_token
                   + QStringLiteral(".old");
    }
    m_entries.removeIf([](const Entry& e) { return e.staged.isEmpty() && !e.hadOld; });
    if (m_entries.isEmpty())
        return true;
    if (!writeJournal(error))
        return false;
    FaultPoint::reached("cart-journal-written");
    for (; m_placed < m_entries.size(); ++m_placed) {
        if (!placeEntry(m_entries[m_placed], error)) {
            undo();
            return false;
        }
    }
    return true;
}

bool CartFileSwap::placeEntry(Entry& e, QString& error)
{
    // A retired file leaves its place; an old file being replaced keeps it until the new
    // one is renamed over it.
    if (e.hadOld && !(e.staged.isEmpty() ? replaceFile(e.final, e.backup) : keepAside(e.final, e.backup))) {
        error = QStringLiteral("The file '%1' could not be moved aside").arg(e.final);
        return false;
    }
    if (!e.staged.isEmpty() && !replaceFile(e.staged, e.final)) {
        error = QStringLiteral("The file '%1' could not be put in place").arg(e.final);
        return false;
    }
    return true;
}

bool CartFileSwap::writeJournal(QString& error)
{
    const QString location = folderOf(m_entries.first().final);
    const QString folder = location + u'/' + kPendingFolder;
    if (!QDir().mkpath(folder)) {
        error = QStringLiteral("The folder '%1' could not be made").arg(folder);
        return false;
    }
    QJsonArray entries;
    for (const Entry& e : m_entries) {
        entries.append(QJsonObject{{"final", journalPath(e.final, location)},
                                   {"staged", e.staged.isEmpty() ? QString() : journalPath(e.staged, location)},
                                   {"backup", journalPath(e.backup, location)},
                                   {"hadOld", e.hadOld}});
    }
    const QJsonObject document{{"cart", m_cart}, {"token", m_token}, {"entries", entries}};
    m_journal = folder + u'/' + QString::number(m_cart) + u'-' + m_token + kJournalSuffix;
    // Written whole and to the disk before any file moves, so that a change cut off at any
    // point after it can be settled.
    QSaveFile file(m_journal);
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(document).toJson(QJsonDocument::Compact)) < 0
        || !file.commit()) {
        error = QStringLiteral("The journal '%1' could not be written (%2)").arg(m_journal, file.errorString());
        m_journal.clear();
        return false;
    }
    return true;
}

void CartFileSwap::undo()
{
    rollBack(m_entries);
    if (!m_journal.isEmpty())
        QFile::remove(m_journal);
    m_journal.clear();
    m_placed = 0;
}

void CartFileSwap::finish()
{
    rollForward(m_entries);
    if (!m_journal.isEmpty())
        QFile::remove(m_journal);
    m_journal.clear();
}

void CartFileSwap::discardStaged() const
{
    for (const Entry& e : m_entries)
        removeIfThere(e.staged);
}

// Works from what is on the disk, so that it serves a change cut off at any step: an old
// file kept aside goes back to its place (over the new one if that was put there); a new
// file put where there was none is removed; staged files not placed are removed.
void CartFileSwap::rollBack(const QList<Entry>& entries)
{
    for (auto e = entries.crbegin(); e != entries.crend(); ++e) {
        if (e->hadOld) {
            if (exists(e->backup) && !replaceFile(e->backup, e->final))
                WriteDebugLine(QStringLiteral("Reredurid - could not put back '%1' from '%2'").arg(e->final, e->backup));
        } else if (!e->staged.isEmpty() && !exists(e->staged)) {
            removeIfThere(e->final);
        }
        removeIfThere(e->staged);
    }
}

void CartFileSwap::rollForward(const QList<Entry>& entries)
{
    for (const Entry& e : entries) {
        removeIfThere(e.backup);
        removeIfThere(e.staged);
    }
}

QList<CartFileSwap::Pending> CartFileSwap::pending(const QStringList& locations, int cart)
{
    QList<Pending> found;
    for (const QString& location : locations) {
        const QDir folder(location + u'/' + kPendingFolder);
        if (!folder.exists())
            continue;
        const QString filter = (cart > 0 ? QString::number(cart) + u'-' : QString()) + u'*' + kJournalSuffix;
        for (const QString& name : folder.entryList({filter}, QDir::Files | QDir::Hidden)) {
            const QRegularExpressionMatch match = kJournalName.match(name);
            if (match.hasMatch())
                found << Pending{match.captured(1).toInt(), match.captured(2), folder.filePath(name)};
        }
    }
    return found;
}

bool CartFileSwap::settle(const Pending& pending, const QStringList& locations, bool committed)
{
    QFile file(pending.journal);
    const QString location = QFileInfo(folderOf(pending.journal)).absolutePath();
    QJsonParseError parsed{};
    const QJsonDocument document =
        file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll(), &parsed) : QJsonDocument();
    file.close();
    const QJsonObject object = document.object();
    bool ok = document.isObject() && object.value("cart").toInt() == pending.cart
              && object.value("token").toString() == pending.token && object.value("entries").isArray();
    QList<Entry> entries;
    for (const QJsonValue& value : object.value("entries").toArray()) {
        const QJsonObject kept = value.toObject();
        Entry e{pathFromJournal(kept.value("final").toString(), location, locations),
                pathFromJournal(kept.value("staged").toString(), location, locations),
                pathFromJournal(kept.value("backup").toString(), location, locations), kept.value("hadOld").toBool()};
        const bool wellFormed = !e.final.isEmpty() && !e.backup.isEmpty()
                                && (e.staged.isEmpty() == kept.value("staged").toString().isEmpty());
        ok = ok && wellFormed;
        entries << e;
    }
    if (!ok) {
        WriteDebugLine(QStringLiteral("Reredurid - the journal '%1' cannot be read; it is left as it is").arg(pending.journal));
        return false;
    }
    WriteDebugLine(QStringLiteral("Reredurid - a change of cart %1 cut off half way is rolled %2")
                       .arg(pending.cart)
                       .arg(committed ? QStringLiteral("forward") : QStringLiteral("back")));
    if (committed)
        rollForward(entries);
    else
        rollBack(entries);
    QFile::remove(pending.journal);
    return true;
}
