#include "reports/CopyrightExport.h"

#include "core/ProgramIdentity.h"
#include "core/Prompter.h"
#include "core/Registry.h"

#include <QFileInfo>
#include <QStandardPaths>

namespace CopyrightExport {

namespace {
using ProgramIdentity::kProgramKey;
const QString kFilterIndex = QStringLiteral("CopyrightReport.FilterIndex");
const QString kExportPath = QStringLiteral("CopyrightReport.CSVExportPath");
constexpr int kLayouts = 4;
}  // namespace

QString filterText()
{
    return QStringLiteral("UK PRS File Format (*.CSV);;IMRO Commercial+Ident Copyright format (*.CSV);;"
                          "IMRO Music Copyright format (*.CSV);;Other Comma Separated Variables (*.CSV)");
}

int storedLayout()
{
    const qint64 layout = Registry::readNumber(Hive::CurrentUser, kProgramKey, kFilterIndex, 1);
    // A stored value outside 1 to kLayouts, such as 0 or 7, opens the dialog on the first layout
    // instead.
    return layout >= 1 && layout <= kLayouts ? int(layout) : 1;
}

QString storedFolder()
{
    const QString folder = Registry::readText(Hive::CurrentUser, kProgramKey, kExportPath);
    // When no folder is stored, or an empty one is, the dialog opens on the user's documents
    // folder.
    return folder.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) : folder;
}

QString exportRows(const QList<CopyrightRow>& rows)
{
    FilePrompt prompt;
    prompt.title = QStringLiteral("Export Results to CSV File...");
    prompt.folder = storedFolder();
    prompt.fileName = QStringLiteral("*.CSV");
    prompt.filter = filterText();
    prompt.filterIndex = storedLayout();
    prompt.defaultExtension = QStringLiteral("CSV");
    const SaveFileChoice choice = prompter().saveFileOfType(prompt);
    if (choice.path.isEmpty())
        return {};
    // The index is clamped, so any index the dialog returns still picks one of the four layouts,
    // counted from 1 in filterText's order.
    const int layout = qBound(1, choice.filterIndex, kLayouts);
    Registry::writeNumber(Hive::CurrentUser, kProgramKey, kFilterIndex, layout);
    // Only the folder is stored, not the file name, so the next export opens in the same place.
    Registry::writeText(Hive::CurrentUser, kProgramKey, kExportPath, QFileInfo(choice.path).absolutePath());

    CopyrightReturn writer;
    if (!writer.save(CopyrightReturn::Layout(layout), rows, choice.path))
        return {};  // reported by the writer
    prompter().message(QStringLiteral("Your Copyright Report has been saved into ") + choice.path, PromptButtons::Ok,
                       PromptIcon::Information);
    return choice.path;
}

}  // namespace CopyrightExport
