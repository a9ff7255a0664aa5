/*
 * Reads and writes the Reconciliation group of an INI file through QSettings. load answers nothing
 * for a missing, empty or unreadable file or one naming no folder, trims the folder and cuts the
 * station code to its maximum length. save refuses a code that is too long or a folder of only
 * spaces, creates the file's folder, and reports success from the QSettings status after syncing.
 */
#include "components/ReconciliationSettings.h"

#include "components/FileUtility.h"

#include <QFileInfo>
#include <QSettings>

namespace {
const QString kGroup = QStringLiteral("Reconciliation");
}

std::optional<ReconciliationSettings> ReconciliationSettings::load(const QString& file)
{
    // Checked first because QSettings opens a missing file without an error and would answer empty
    // values.
    if (FileUtility::fileLength(file) <= 0)
        return std::nullopt;
    QSettings ini(file, QSettings::IniFormat);
    if (ini.status() != QSettings::NoError)
        return std::nullopt;
    ini.beginGroup(kGroup);
    ReconciliationSettings settings;
    settings.folder = ini.value(QStringLiteral("Folder")).toString().trimmed();
    settings.filePrefix = ini.value(QStringLiteral("FilePrefix")).toString();
    settings.dateFormat = ini.value(QStringLiteral("DateFormat")).toString();
    // A longer code is cut on reading, so "ABCDE" loads as "ABCD", whereas save refuses such a
    // code.
    settings.stationCode = ini.value(QStringLiteral("StationCode")).toString().left(MaxStationCodeLength);
    if (settings.folder.isEmpty())
        return std::nullopt;
    return settings;
}

bool ReconciliationSettings::save(const QString& file) const
{
    // A folder of only spaces is refused because load trims it and would then find no folder; a
    // valid folder is still written as given, untrimmed.
    if (stationCode.size() > MaxStationCodeLength || folder.trimmed().isEmpty())
        return false;
    FileUtility::createFolderPath(QFileInfo(file).absolutePath());
    QSettings ini(file, QSettings::IniFormat);
    ini.beginGroup(kGroup);
    ini.setValue(QStringLiteral("Folder"), folder);
    ini.setValue(QStringLiteral("FilePrefix"), filePrefix);
    ini.setValue(QStringLiteral("DateFormat"), dateFormat);
    ini.setValue(QStringLiteral("StationCode"), stationCode);
    ini.endGroup();
    // Syncing here writes the file now, so the status checked next reflects whether the write
    // succeeded.
    ini.sync();
    return ini.status() == QSettings::NoError;
}
