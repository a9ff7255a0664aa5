/*
 * Decides whether the update document is newer than the copy last shown, and remembers each copy
 * once it is shown. The file's date, cut to whole seconds, is stored under the program's key in a
 * fixed text format.
 */
#include "app/UpdateInformation.h"

#include "core/DiagnosticLog.h"
#include "core/Registry.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLocale>

namespace UpdateInformation {
namespace {

const QString kValue = QStringLiteral("UpdateInformationFileDate");
const QString kStoredFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

QDateTime storedDate(const QString& programKey)
{
    const QString text = Registry::readText(Hive::CurrentUser, programKey, kValue).trimmed();
    QDateTime date = QDateTime::fromString(text, kStoredFormat);
    // A value that is not in the fixed format is tried in the system's short date format. If
    // neither parses, the date is invalid and IsDue answers true.
    if (!date.isValid())
        date = QLocale::system().toDateTime(text, QLocale::ShortFormat);
    return date;
}

// File times to the second, as they are stored.
QDateTime fileDate(const QFileInfo& file)
{
    const QDateTime modified = file.lastModified();
    // The stored format has no milliseconds. A file modified at 10:00:00.700 is stored as
    // 10:00:00, and without this cut it would compare newer than its own stored date on every
    // start-up.
    return modified.addMSecs(-modified.time().msec());
}

}  // namespace

QString DocumentPath(const QString& programFolder)
{
    return QDir(programFolder).filePath(QStringLiteral("UPDATES.RTF"));
}

bool IsDue(const QString& programFolder, const QString& programKey)
{
    const QFileInfo file(DocumentPath(programFolder));
    if (!file.isFile() || file.size() <= 0)
        return false;
    const QDateTime shown = storedDate(programKey);
    return !shown.isValid() || fileDate(file) > shown;
}

bool Show(const QString& programFolder, const QString& programKey, const std::function<bool(const QString&)>& show)
{
    const QFileInfo file(DocumentPath(programFolder));
    if (!file.isFile() || file.size() <= 0)
        return false;
    brGeneral::WriteDebugLine(QStringLiteral("Showing Havrel Update Information"));
    if (!show(file.absoluteFilePath()))
        return false;
    // The date is stored only after show succeeds, so a failed showing leaves the document due.
    Registry::writeText(Hive::CurrentUser, programKey, kValue, fileDate(file).toString(kStoredFormat));
    return true;
}

}  // namespace UpdateInformation
