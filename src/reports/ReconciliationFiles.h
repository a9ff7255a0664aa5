#pragma once

#include "components/ReconciliationSettings.h"
#include "core/Prompter.h"
#include "reports/AdvertLog_FN.h"

#include <QList>
#include <QStringList>

#include <optional>

class PlayLogsModel;
class PlayoutGeneral;

// What writing the reconciliation files came to, and what the user is told of it (an empty
// message: nothing to tell).
struct ReconciliationOutcome {
    enum Kind { NoSettings, Collated, NothingListed, Refused, FolderMissing, WriteFailed, Generated };
    Kind kind = NoSettings;
    QStringList files;  // written, in the order of their days' first lines
    QString message;
    PromptIcon icon = PromptIcon::Information;
};

// The reconciliation files of a list of plays: one file a day, each created once with every
// line of its day, in the order the lines come.
namespace ReconciliationFiles {

// The station's reconciliation settings; nothing when the station names no settings file,
// or it is missing, empty or unreadable.
std::optional<ReconciliationSettings> stationSettings(const PlayoutGeneral& general);

// The lines of a per-play list, in list order; none for a collated list.
QList<AdvertLog_FN::ReconciliationLine> linesOf(const PlayLogsModel& model);

// Writes the files. Nothing is written when a file name would hold "/" or the folder cannot
// be made; a file that fails to write leaves the earlier ones written.
ReconciliationOutcome write(const ReconciliationSettings& settings,
                            const QList<AdvertLog_FN::ReconciliationLine>& lines);

// The report's "Save results as a Reconciliation File": the list's lines with the station's
// settings. Without settings nothing happens and nothing is said.
ReconciliationOutcome generate(const PlayoutGeneral& general, const PlayLogsModel& model);

}  // namespace ReconciliationFiles
