// The play logs report's commands on its list: CSV export, printing, the pad, saving the
// settings and the reconciliation files.
#include "reports/ui/frmPlayLogsReport.h"

#include "components/PlayoutGeneral.h"
#include "core/DiagnosticLog.h"
#include "core/Prompter.h"
#include "reports/PlayLogsCsv.h"
#include "reports/PlayLogsModel.h"
#include "reports/PlayLogsPad.h"
#include "reports/PlayLogsSave.h"
#include "reports/ReconciliationFiles.h"
#include "reports/ReportPrintLayout.h"
#include "reports/ui/ReportPrinter.h"
#include "reports/ui/cPrinting.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPrinter>
#include <QProgressBar>
#include <QTableView>

#include <memory>

namespace {

// Converts the list's column widths from pixels to twips for the print table; a 100-pixel column
// prints 1500 twips wide.
constexpr int kTwipsPerPixel = 15;
const QString kReportTitle = QStringLiteral("Play Logs Report");

}  // namespace

// Only the selected lines are written. A cancelled prompt (empty path) writes nothing. The folder
// is remembered before writing, so even a failed write sets the folder the next prompt opens in.
void frmPlayLogsReport::exportCsv()
{
    FilePrompt prompt;
    prompt.title = QStringLiteral("Export Results to CSV File...");
    prompt.folder = PlayLogsCsv::exportFolder();
    prompt.fileName = QStringLiteral("*.CSV");
    prompt.filter = QStringLiteral("Comma Separated Variable Files (*.CSV);;All Files (*.*)");
    prompt.defaultExtension = QStringLiteral("CSV");
    const QString path = prompter().saveFileOfType(prompt).path;
    if (path.isEmpty())
        return;
    PlayLogsCsv::rememberExportFolder(path);
    QString error;
    if (!PlayLogsCsv::write(*m_model, selectedRows(), path, &error)) {
        brGeneral::WriteDebugLine(QStringLiteral("Play Logs Report - CSV export failed: ") + error);
        prompter().message(PlayLogsCsv::failedMessage(path, error), PromptButtons::Ok, PromptIcon::Exclamation);
        return;
    }
    prompter().message(PlayLogsCsv::savedMessage(path), PromptButtons::Ok, PromptIcon::Information);
}

void frmPlayLogsReport::print()
{
    // The selected lines only, as the list's selection says: none selected prints the headings.
    const QList<int> rows = selectedRows();
    PrintTable table;
    // Every column keeps its heading. A column hidden in the list gets width 0, and a visible one
    // gets its on-screen width.
    for (int column = 0; column < PlayLogsColumn::ColumnCount; ++column) {
        table.headings << PlayLogsModel::headings().at(column);
        table.widths << (lvwHDItems->isColumnHidden(column) ? 0 : lvwHDItems->columnWidth(column) * kTwipsPerPixel);
    }
    for (int row : std::as_const(rows))
        table.lines << m_model->lineTexts(row);

    // With no program printer, nothing is attempted: the name shown becomes "(no printer)" and the
    // log says so.
    std::unique_ptr<QPrinter> printer = ReportPrinter::programPrinter();
    const QString name = printer ? ReportPrinter::printerName(*printer) : QStringLiteral("(no printer)");
    cPrinting printing;
    if (!printer || !printing.printTable(*printer, kReportTitle, table)) {
        brGeneral::WriteDebugLine(QStringLiteral("Play Logs Report - printing failed: ") +
                                  (printer ? printing.lastError() : QStringLiteral("no printer")));
        prompter().message(QStringLiteral("There was a problem printing your Play Logs Report on ") + name,
                           PromptButtons::Ok, PromptIcon::Information);
        return;
    }
    prompter().message(QStringLiteral("Your Play Logs Report has been printed on ") + name, PromptButtons::Ok,
                       PromptIcon::Information);
}

void frmPlayLogsReport::exportToPad()
{
    bool countDown = false;
    // The count-down question is asked only for a collated list. Cancel ends before anything
    // changes, and No keeps the list order.
    if (m_model->isCollated()) {
        const PromptAnswer answer = prompter().message(QStringLiteral("Do you want the list arranged as a count down?"),
                                                       PromptButtons::YesNoCancel, PromptIcon::Question);
        if (answer == PromptAnswer::Cancel)
            return;
        countDown = answer == PromptAnswer::Yes;
    }
    const QList<int> rows = selectedRows();
    // With no selected lines or no station audio, nothing goes to the pad, but a count down still
    // sorts the list by its count numbers.
    if (rows.isEmpty() || !m_audio) {
        if (countDown)
            m_model->sort(PlayLogsColumn::CountNumbers, Qt::AscendingOrder);
    } else {
        lblStatus->setText(QStringLiteral("Exporting To Pad..."));
        // runningOrder works out the carts in the pad's order and reports progress as a percent
        // through the callback.
        const QList<int> order = PlayLogsPad::runningOrder(*m_model, rows, countDown, *m_audio, [this](int percent) {
            progress->setValue(percent);
            // The bar moves while the carts are fetched.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        });
        lblStatus->clear();
        progress->reset();
        FeatureRequest request{Feature::Pad, QStringLiteral("open")};
        request.carts = order;
        // The first cart of the running order becomes the request's own cart; value(0) gives 0 for
        // an empty order.
        request.cart = order.value(0);
        Q_EMIT featureRequested(request);
    }
    // Both branches leave the header's sort indicator matching the count-number order when a count
    // down was chosen.
    if (countDown)
        lvwHDItems->horizontalHeader()->setSortIndicator(PlayLogsColumn::CountNumbers, Qt::AscendingOrder);
}

void frmPlayLogsReport::saveSettings()
{
    // No name back leaves the report's name and caption unchanged; otherwise the name saved under
    // becomes the report's name and caption.
    const std::optional<QString> saved = PlayLogsSave::save(m_reportsFolder, m_name, m_settings);
    if (!saved)
        return;
    m_name = *saved;
    setWindowTitle(PlayLogsSave::caption(m_name));
}

void frmPlayLogsReport::generateReconciliationFiles()
{
    // Reconciliation needs the station settings and a list that is not still being filled;
    // otherwise the command does nothing.
    if (!m_general || isRunning())
        return;
    const ReconciliationOutcome outcome = ReconciliationFiles::generate(*m_general, *m_model);
    // An empty message from the outcome means no prompt is shown.
    if (!outcome.message.isEmpty())
        prompter().message(outcome.message, PromptButtons::Ok, outcome.icon);
}
