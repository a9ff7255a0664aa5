/*
 * Exports the play logs list to a CSV file and remembers the folder last exported to. write picks
 * the rows with exportedRows, sends the headings and then each row's texts through cCSVFile, and
 * turns the first failing result into an error text. The message helpers build what the user is
 * told afterwards. exportFolder and rememberExportFolder read and store the folder under the
 * program's current-user registry key.
 */
#include "reports/PlayLogsCsv.h"

#include "core/ProgramIdentity.h"
#include "core/Registry.h"
#include "reports/PlayLogsModel.h"
#include "components/files/cCSVFile.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

#include <algorithm>
#include <numeric>

namespace PlayLogsCsv {

namespace {

const QString kExportPathValue = QStringLiteral("PlayLogsReport.CSVExportPath");

// A record is one line: a line break inside a text becomes a space.
QStringList oneLine(QStringList values)
{
    // CR LF is matched first, so the pair becomes a single space.
    static const QRegularExpression breaks(QStringLiteral("\r\n|[\r\n]"));
    for (QString& value : values)
        value.replace(breaks, QStringLiteral(" "));
    return values;
}

}  // namespace

QList<int> exportedRows(const PlayLogsModel& model, QList<int> selectedRows)
{
    // A single selected row counts as no selection, so the whole list goes out. For example, a
    // selection of {4, 2, 4} exports {2, 4}, while {7} exports every row.
    if (selectedRows.size() > 1) {
        std::sort(selectedRows.begin(), selectedRows.end());
        selectedRows.erase(std::unique(selectedRows.begin(), selectedRows.end()), selectedRows.end());
        return selectedRows;
    }
    QList<int> all(model.rowCount());
    std::iota(all.begin(), all.end(), 0);
    return all;
}

bool write(const PlayLogsModel& model, const QList<int>& selectedRows, const QString& path, QString* error)
{
    cCSVFile file;
    // Each step runs only while the result is still csvNoError; the first failure stops the loop.
    int result = file.OpenForWrite(path, true, QString());
    if (result == cCSVFile::csvNoError)
        result = file.WriteRecord(PlayLogsModel::headings());
    for (int row : exportedRows(model, selectedRows)) {
        if (result != cCSVFile::csvNoError)
            break;
        result = file.WriteRecord(oneLine(model.lineTexts(row)));
    }
    // The file is closed even after a failure; a close error is reported only when nothing failed
    // before it.
    const int closed = file.CloseFile();
    if (result == cCSVFile::csvNoError)
        result = closed;
    if (result != cCSVFile::csvNoError && error) {
        *error = file.ResultText(result);
        // Falls back to this text when cCSVFile has none for the result.
        if (error->isEmpty())
            *error = QStringLiteral("The file could not be created");
    }
    return result == cCSVFile::csvNoError;
}

QString savedMessage(const QString& path)
{
    return QStringLiteral("Your Play Logs Report has been saved into ") + QDir::toNativeSeparators(path);
}

QString failedMessage(const QString& path, const QString& error)
{
    return QStringLiteral("Your Play Logs Report could not be saved into ") + QDir::toNativeSeparators(path) +
           QStringLiteral("\n\n") + error;
}

QString exportFolder()
{
    const QString stored = Registry::readText(Hive::CurrentUser, ProgramIdentity::kProgramKey, kExportPathValue);
    return stored.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) : stored;
}

void rememberExportFolder(const QString& chosenFile)
{
    // Stores the folder of the chosen file, not the file itself.
    Registry::writeText(Hive::CurrentUser, ProgramIdentity::kProgramKey, kExportPathValue,
                        QFileInfo(chosenFile).absolutePath());
}

}  // namespace PlayLogsCsv
