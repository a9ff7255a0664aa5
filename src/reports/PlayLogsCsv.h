#pragma once

#include <QList>
#include <QString>

class PlayLogsModel;

// The play logs report's "exportcsv": the headings, then the lines, values joined by ","
// with cCSVFile's quoting, lines ending CR LF, in the program's code page (a letter it cannot
// hold as its nearest, NearestLetters). The file is built
// beside its place and renamed into it, so a failed write leaves no half file.
namespace PlayLogsCsv {

// The lines exported: the selected ones when more than one is selected, else all of them,
// in list order.
QList<int> exportedRows(const PlayLogsModel& model, QList<int> selectedRows);

// Writes the file. False, with 'error' saying why, when it could not be written.
bool write(const PlayLogsModel& model, const QList<int>& selectedRows, const QString& path, QString* error = nullptr);

// What the user is told after a write.
QString savedMessage(const QString& path);
QString failedMessage(const QString& path, const QString& error);

// The folder the save dialog starts in ("PlayLogsReport.CSVExportPath"; the documents folder
// until one was used), and storing the chosen file's folder for next time.
QString exportFolder();
void rememberExportFolder(const QString& chosenFile);

}  // namespace PlayLogsCsv
