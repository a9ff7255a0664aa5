/*
 * Turns a per-play report list into reconciliation files on disk. generate() finds the station's
 * settings and refuses a collated list, then hands the list's lines to write(). write() groups the
 * lines by file with dayFiles() and checks every file's name and the folder before it writes
 * anything. It then writes each file whole through writeFile() and stops at the first failure.
 * Every step reports through a ReconciliationOutcome, whose kind, message and icon the caller
 * shows.
 */
#include "reports/ReconciliationFiles.h"

#include "components/FileUtility.h"
#include "components/PlayoutGeneral.h"
#include "core/DiagnosticLog.h"
#include "reports/PlayLogsModel.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>

namespace ReconciliationFiles {

namespace {

using AdvertLog_FN::ReconciliationLine;

// Builds an outcome with no files. The icon defaults to Exclamation, so only outcomes meant as
// plain information pass one.
ReconciliationOutcome outcome(ReconciliationOutcome::Kind kind, const QString& message,
                              PromptIcon icon = PromptIcon::Exclamation)
{
    ReconciliationOutcome result;
    result.kind = kind;
    result.message = message;
    result.icon = icon;
    return result;
}

// The files of the lines in the order their first lines come, each with all its bytes. Days
// that the settings give one name (no date in it) share one file.
struct DayFile {
    int day = 0;  // of its first line
    QString name;
    QList<ReconciliationLine> lines;
};

// Each line's day is looked up first by number, then its file name by text, so a day whose name
// was already given to another day joins that day's file. Example: lines of days 10, 11, 10 with
// dated names give two files, day 10 holding the first and third lines. With one undated name, all
// three lines go to a single file whose day is 10.
QList<DayFile> dayFiles(const ReconciliationSettings& settings, const QList<ReconciliationLine>& lines)
{
    QList<DayFile> files;
    QHash<int, qsizetype> fileOfDay;
    QHash<QString, qsizetype> fileOfName;
    for (const ReconciliationLine& line : lines) {
        auto at = fileOfDay.constFind(line.day);
        if (at == fileOfDay.cend()) {
            const QString name = AdvertLog_FN::fileName(settings, line.day);
            auto named = fileOfName.constFind(name);
            if (named == fileOfName.cend()) {
                // The file's index is its position in 'files', taken before appending, so files
                // keep the order in which their first lines come.
                named = fileOfName.insert(name, files.size());
                files << DayFile{line.day, name, {}};
            }
            at = fileOfDay.insert(line.day, *named);
        }
        files[*at].lines << line;
    }
    return files;
}

bool writeFile(const QString& path, const QByteArray& bytes, QString& error)
{
    // QSaveFile writes to a temporary file and puts it in place only on commit(), so a short or
    // failed write leaves any earlier file of that name as it was.
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit())
        return true;
    error = file.errorString();
    return false;
}

}  // namespace

std::optional<ReconciliationSettings> stationSettings(const PlayoutGeneral& general)
{
    const QString path = general.reconciliationSettingsFile();
    if (path.isEmpty())
        return std::nullopt;
    return ReconciliationSettings::load(path);
}

QList<ReconciliationLine> linesOf(const PlayLogsModel& model)
{
    QList<ReconciliationLine> lines;
    // A collated list's rows are not single plays, so none are turned into lines.
    if (model.isCollated())
        return lines;
    lines.reserve(model.rowCount());
    for (int row = 0; row < model.rowCount(); ++row) {
        lines << ReconciliationLine{model.dayAt(row),
                                    model.text(row, PlayLogsColumn::Time),
                                    model.cartAt(row),
                                    model.text(row, PlayLogsColumn::Description),
                                    model.playedSecondsAt(row),
                                    model.text(row, PlayLogsColumn::Reference)};
    }
    return lines;
}

ReconciliationOutcome write(const ReconciliationSettings& settings, const QList<ReconciliationLine>& lines)
{
    using Kind = ReconciliationOutcome::Kind;
    if (lines.isEmpty())
        return outcome(Kind::NothingListed,
                       QStringLiteral("No reconciliation files were generated: the list holds no plays"),
                       PromptIcon::Information);
    const QList<DayFile> files = dayFiles(settings, lines);
    for (const DayFile& file : files) {
        // Every name is checked before the folder is made or any file is written, so one refused
        // day means nothing is written at all.
        if (const QString refusal = AdvertLog_FN::nameRefusal(settings, file.day); !refusal.isEmpty())
            return outcome(Kind::Refused, refusal);
    }
    // An existing folder is used as it is; only a missing one is created.
    if (!QFileInfo(settings.folder).isDir() && !FileUtility::createFolderPath(settings.folder))
        return outcome(Kind::FolderMissing,
                       QStringLiteral("The location to create the REC files in could not be found.\n\nThe path was: ") +
                           QDir::toNativeSeparators(settings.folder));

    ReconciliationOutcome result = outcome(Kind::Generated,
                                           QStringLiteral("Your reconciliation file(s) have been generated"),
                                           PromptIcon::Information);
    for (const DayFile& file : files) {
        const QString path = AdvertLog_FN::filePath(settings, file.day);
        QString error;
        // Files are written in the order of their first lines. On a failure the files already
        // written stay on disk and are listed in result.files, and the message names the file that
        // failed.
        if (!writeFile(path, AdvertLog_FN::fileBytes(settings, file.lines), error)) {
            brGeneral::WriteDebugLine(QStringLiteral("Reconciliation file not written: ") + path + " (" + error + ')');
            result.kind = Kind::WriteFailed;
            result.icon = PromptIcon::Exclamation;
            result.message = QStringLiteral("The reconciliation file %1 could not be written: %2")
                                 .arg(QDir::toNativeSeparators(path), error);
            return result;
        }
        result.files << path;
    }
    brGeneral::WriteDebugLine(QStringLiteral("Reconciliation files written: ") + result.files.join(QStringLiteral(", ")));
    return result;
}

ReconciliationOutcome generate(const PlayoutGeneral& general, const PlayLogsModel& model)
{
    const std::optional<ReconciliationSettings> settings = stationSettings(general);
    // An empty outcome has kind NoSettings and no message, so the caller tells the user nothing.
    if (!settings)
        return {};
    // Checked here rather than left to linesOf(), whose empty result would otherwise be reported
    // as a list with no plays.
    if (model.isCollated())
        return outcome(ReconciliationOutcome::Collated,
                       QStringLiteral("A collated list holds no plays to reconcile: run the report without "
                                      "collating to write reconciliation files"));
    return write(*settings, linesOf(model));
}

}  // namespace ReconciliationFiles
