#include "reports/ui/frmCopyrightReport.h"

#include "components/DayNumber.h"
#include "core/DiagnosticLog.h"
#include "core/ErrorReport.h"
#include "core/Prompter.h"
#include "core/ui/KeyedActions.h"
#include "core/ui/TreeImages.h"
#include "reports/CopyrightExport.h"
#include "reports/CopyrightReport.h"
#include "reports/Report_FN.h"
#include "reports/ui/ReportPrinter.h"
#include "reports/ui/cPrinting.h"
#include "reports/ui/ctlDateRange.h"
#include "reports/ui/frmCopyrightReportItem.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPdfWriter>
#include <QPrinter>
#include <QProgressBar>
#include <QSaveFile>
#include <QTableView>
#include <QTime>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// Column widths are kept in twips and shown in pixels at this ratio: 1500 twips show as 100
// pixels, and 100 pixels save as 1500 twips.
constexpr int kTwipsPerPixel = 15;
// Printing more grid rows than this (the heading row counted) is asked first.
constexpr int kRowsPrintedWithoutAsking = 100;

// Seconds are cut to whole numbers and held within 0 to 86399, so the text stays on the given day:
// 86400 shows as 23:59:59 rather than wrapping to 00:00:00, and a negative value shows as
// 00:00:00.
QString periodEndText(int day, double seconds)
{
    return DayNumber::toDate(day).toString(QStringLiteral("dd MMM yyyy")) + QStringLiteral(", ") +
           QTime(0, 0).addSecs(qBound(0, int(seconds), 86399)).toString(QStringLiteral("HH:mm:ss"));
}

}  // namespace

// The report is a child of the window, so it lasts exactly as long as the window does.
frmCopyrightReport::frmCopyrightReport(QWidget* parent) : QWidget(parent), m_report(new CopyrightReport(this))
{
    setObjectName(QStringLiteral("frmCopyrightReport"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowIcon(TreeImages::icon(QStringLiteral("clockpanel")));
    toolMain = new QToolBar(this);
    toolMain->setObjectName(QStringLiteral("toolMain"));
    toolMain->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    addAction(QStringLiteral("rerun"), QStringLiteral("Run"), QStringLiteral("view-refresh"),
              QStringLiteral("Search for the plays again"));
    addAction(QStringLiteral("stop"), QStringLiteral("Stop"), QStringLiteral("process-stop"),
              QStringLiteral("Stop searching"));
    toolMain->addSeparator();
    addAction(QStringLiteral("print"), QStringLiteral("Print"), QStringLiteral("document-print"),
              QStringLiteral("Print this Copyright Report"));
    addAction(QStringLiteral("save"), QStringLiteral("Save"), QStringLiteral("document-save"),
              QStringLiteral("Save this Report's Settings"));
    addAction(QStringLiteral("exportcsv"), QStringLiteral("Export"), QStringLiteral("document-export"),
              QStringLiteral("Export the Results to a CSV File"));
    addAction(QStringLiteral("exportpdf"), QStringLiteral("PDF"), QStringLiteral("application-pdf"),
              QStringLiteral("Save the printed Report as a PDF File"));
    toolMain->addSeparator();
    addAction(QStringLiteral("edititem"), QStringLiteral("Edit Item"), QStringLiteral("document-edit"),
              QStringLiteral("Edit the selected item"));
    addAction(QStringLiteral("deleteitem"), QStringLiteral("Remove Item"), QStringLiteral("edit-delete"),
              QStringLiteral("Remove the selected item from this report"));
    toolMain->addSeparator();
    addAction(QStringLiteral("editaudio"), QStringLiteral("Edit Audio"), QStringLiteral("audio-x-generic"),
              QStringLiteral("Open the selected cart in the Audio Editor"));
    addAction(QStringLiteral("playaudio"), QStringLiteral("Play"), QStringLiteral("media-playback-start"),
              QStringLiteral("Play the selected cart"));
    addAction(QStringLiteral("pad"), QStringLiteral("Pad"), QStringLiteral("list-add"),
              QStringLiteral("Add the selected cart to the Pad"));
    // "refresh" runs the search too; it has no button of its own.
    auto* refresh = new QAction(this);
    refresh->setObjectName(QStringLiteral("refresh"));
    // Because of this lambda, "refresh" goes through command's check for a running search like
    // every other key.
    connect(refresh, &QAction::triggered, this, [this] { command(QStringLiteral("refresh")); });

    txtStartHDRef = new QLineEdit(this);
    txtStartHDRef->setObjectName(QStringLiteral("txtStartHDRef"));
    txtEndHDRef = new QLineEdit(this);
    txtEndHDRef->setObjectName(QStringLiteral("txtEndHDRef"));
    dateRange = new ctlDateRange(this);
    comboComputer = new QComboBox(this);
    comboComputer->setObjectName(QStringLiteral("comboComputer"));
    // The first item stands for any location; setComputers keeps it and replaces only the items
    // after it.
    comboComputer->addItem(QStringLiteral("<Any Location>"), CopyrightReportSettings::AnyLocation);
    chkCollate = new QCheckBox(QStringLiteral("Collate plays"), this);
    chkCollate->setObjectName(QStringLiteral("chkCollate"));
    gridResults = new QTableView(this);
    gridResults->setObjectName(QStringLiteral("gridResults"));
    gridResults->setModel(&m_report->model());
    gridResults->setSelectionBehavior(QAbstractItemView::SelectRows);
    gridResults->setSelectionMode(QAbstractItemView::SingleSelection);
    gridResults->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gridResults->verticalHeader()->hide();
    gridResults->verticalHeader()->setDefaultSectionSize(gridResults->fontMetrics().height() + 4);
    // The heading height is given in twips, like the column widths, and turned into pixels.
    gridResults->horizontalHeader()->setMinimumHeight(CopyrightReportSettings::HeadingRowHeight / kTwipsPerPixel);
    gridResults->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    progress = new QProgressBar(this);
    progress->setObjectName(QStringLiteral("progress"));
    progress->setRange(0, 100);
    lblStatus = new QLabel(this);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));

    auto* criteria = new QGridLayout;
    criteria->addWidget(new QLabel(QStringLiteral("Carts from"), this), 0, 0);
    criteria->addWidget(txtStartHDRef, 0, 1);
    criteria->addWidget(new QLabel(QStringLiteral("to"), this), 0, 2);
    criteria->addWidget(txtEndHDRef, 0, 3);
    criteria->addWidget(new QLabel(QStringLiteral("Played"), this), 1, 0);
    criteria->addWidget(dateRange, 1, 1, 1, 3);
    criteria->addWidget(new QLabel(QStringLiteral("Location"), this), 2, 0);
    criteria->addWidget(comboComputer, 2, 1);
    criteria->addWidget(chkCollate, 2, 3);
    auto* status = new QHBoxLayout;
    status->addWidget(lblStatus, 1);
    status->addWidget(progress);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(toolMain);
    layout->addLayout(criteria);
    layout->addWidget(gridResults, 1);
    layout->addLayout(status);

    // A double-click opens the selected cart through command, so it is ignored while a search
    // runs.
    connect(gridResults, &QTableView::doubleClicked, this, [this] { command(QStringLiteral("editaudio")); });
    connect(m_report, &CopyrightReport::runningChanged, this, &frmCopyrightReport::setRunning);
    connect(m_report, &CopyrightReport::statusChanged, lblStatus, &QLabel::setText);
    // Progress arrives as a double and is cut to a whole number on the 0 to 100 bar.
    connect(m_report, &CopyrightReport::progressChanged, progress, [this](double p) { progress->setValue(int(p)); });
    // Before any report is set, the grid takes the widths that an empty settings string gives.
    applyWidths(CopyrightReportSettings::fromString({}, QDate::currentDate()));
    // The buttons start in their idle state, with Stop disabled.
    setRunning(false);
    resize(980, 560);
    setWindowTitle(QStringLiteral("Copyright Report"));
}

frmCopyrightReport::~frmCopyrightReport() = default;

void frmCopyrightReport::addAction(const QString& key, const QString& text, const QString& icon, const QString& tip)
{
    AddKeyedAction(*toolMain, key, text, icon, tip, [this](const QString& pressed) { command(pressed); });
}

QAction* frmCopyrightReport::action(const QString& key) const { return findChild<QAction*>(key); }

bool frmCopyrightReport::setStation(const PlayoutInterface& playout) { return m_report->setStation(playout); }

void frmCopyrightReport::setComputers(const QList<StationComputer>& computers)
{
    QHash<int, QString> names;
    // Every item after the first is dropped, so calling this again never lists a computer twice.
    while (comboComputer->count() > 1)
        comboComputer->removeItem(1);
    for (const StationComputer& computer : computers) {
        comboComputer->addItem(computer.Name, computer.Number);
        names.insert(computer.Number, computer.Name);
    }
    // The names also go to the model, keyed by computer number, so it can show a name for each
    // play's location.
    m_report->model().setComputerNames(names);
}

void frmCopyrightReport::setReport(const QString& name, const QString& settings)
{
    m_name = name;
    const CopyrightReportSettings s = CopyrightReportSettings::fromString(settings, QDate::currentDate());
    txtStartHDRef->setText(s.fromCart);
    txtEndHDRef->setText(s.toCart);
    dateRange->setPeriod(s.startDay, s.startTime, s.endDay, s.endTime);
    // A computer that is no longer listed is not found (-1) and falls back to the first item, any
    // location.
    const int computer = comboComputer->findData(s.computer);
    comboComputer->setCurrentIndex(computer < 0 ? 0 : computer);
    chkCollate->setChecked(s.collate);
    applyWidths(s);
    setWindowTitle(QStringLiteral("Copyright Report - '") + name + u'\'');
}

void frmCopyrightReport::applyWidths(const CopyrightReportSettings& settings)
{
    for (int column = 0; column < CopyrightReportSettings::ColumnCount; ++column) {
        // A width of 0 hides the column. The exact twips are also kept on the header as a
        // "twips<n>" property, for settings() to compare against.
        const int width = settings.widths[column];
        // A hidden column keeps its data: the returns still read it.
        gridResults->setColumnHidden(column, width == 0);
        if (width > 0)
            gridResults->setColumnWidth(column, width / kTwipsPerPixel);
        gridResults->horizontalHeader()->setProperty(qPrintable(QStringLiteral("twips%1").arg(column)), width);
    }
}

QString frmCopyrightReport::settings() const
{
    CopyrightReportSettings s;
    s.fromCart = txtStartHDRef->text();
    s.toCart = txtEndHDRef->text();
    s.startDay = dateRange->startDay();
    s.startTime = dateRange->startTime();
    s.endDay = dateRange->endDay();
    s.endTime = dateRange->endTime();
    s.computer = comboComputer->currentData().toInt();
    s.collate = chkCollate->isChecked();
    const QHeaderView* header = gridResults->horizontalHeader();
    for (int column = 0; column < CopyrightReportSettings::ColumnCount; ++column) {
        const int stored = header->property(qPrintable(QStringLiteral("twips%1").arg(column))).toInt();
        // Worked example: stored 1000 twips shows as 66 pixels and reads back as 990 twips; 990 /
        // 15 and 1000 / 15 are both 66, so 1000 is saved. A column widened to 70 pixels saves 1050
        // instead.
        const int shown = gridResults->isColumnHidden(column) ? 0 : gridResults->columnWidth(column) * kTwipsPerPixel;
        // A width the user did not change keeps its stored twips (pixels round them).
        s.widths[column] = shown / kTwipsPerPixel == stored / kTwipsPerPixel ? stored : shown;
    }
    return s.toString();
}

void frmCopyrightReport::command(const QString& key)
{
    // Stop is checked before the running test, so it is the one command that works during a
    // search.
    if (key == QLatin1String("stop")) {
        m_report->stop();
        return;
    }
    if (m_report->isRunning())
        return;  // every other command waits for the search
    // "refresh" and "rerun" both start the same search.
    if (key == QLatin1String("refresh") || key == QLatin1String("rerun"))
        run();
    else if (key == QLatin1String("print"))
        print();
    else if (key == QLatin1String("save"))
        saveSettings();
    else if (key == QLatin1String("exportpdf"))
        exportPdf();
    else if (key == QLatin1String("exportcsv"))
        CopyrightExport::exportRows(m_report->model().copyrightRows());
    else if (key == QLatin1String("edititem"))
        editItem();
    else if (key == QLatin1String("deleteitem"))
        deleteItem();
    else if (key == QLatin1String("editaudio"))
        requestForCart(Feature::CartEditor, QStringLiteral("open"));
    else if (key == QLatin1String("playaudio"))
        requestForCart(Feature::CartPlayers, QStringLiteral("play"));
    else if (key == QLatin1String("pad"))
        requestForCart(Feature::Pad, QStringLiteral("add"));
}

void frmCopyrightReport::run()
{
    // validate explains to the user itself when the period cannot be searched, so nothing is run
    // or logged then.
    if (!dateRange->validate())
        return;
    brGeneral::WriteDebugLine(QStringLiteral("Running Copyright Report '") + m_name + u'\'');
    // The widgets go through the settings string and back, so the search uses exactly what a save
    // would store.
    m_report->run(CopyrightReportSettings::fromString(settings(), QDate::currentDate()));
}

void frmCopyrightReport::setRunning(bool running)
{
    // Each key names an action made in the constructor, and action() finds it by object name.
    // Play, Edit Audio and Pad stay enabled during a search, but command ignores them until it
    // ends.
    for (const char* key : {"rerun", "print", "save", "exportcsv", "exportpdf", "edititem", "deleteitem"})
        action(QString::fromLatin1(key))->setEnabled(!running);
    action(QStringLiteral("stop"))->setEnabled(running);
    if (!running)
        progress->reset();
}

int frmCopyrightReport::selectedRow() const
{
    const QModelIndexList rows = gridResults->selectionModel()->selectedRows();
    // The grid allows a single row at most; -1 means none is selected, and each caller returns
    // early on it.
    return rows.isEmpty() ? -1 : rows.constFirst().row();
}

QString frmCopyrightReport::selectedCartNumber() const
{
    const int row = selectedRow();
    // The cart comes from the model's row, so it matches the row even after items have been
    // edited.
    return row < 0 ? QString() : cartNumberText(m_report->model().row(row).cart);
}

void frmCopyrightReport::editItem()
{
    const int row = selectedRow();
    if (row < 0)
        return;
    // The item dialog is modal and works on the model row directly; the grid shows any change
    // through the model.
    frmCopyrightReportItem item(m_report->model(), row, this);
    item.exec();
}

void frmCopyrightReport::deleteItem()
{
    const int row = selectedRow();
    if (row < 0)
        return;
    // The model gives the row to select after the removal, or a negative number, which leaves the
    // selection alone.
    const int next = m_report->model().removeListRow(row);
    if (next >= 0)
        gridResults->selectRow(next);
}

void frmCopyrightReport::requestForCart(Feature feature, const QString& what)
{
    const int row = selectedRow();
    if (row < 0)
        return;
    FeatureRequest request{feature, what};
    // The selected cart goes in both as the single cart and as a one-item list.
    request.cart = m_report->model().row(row).cart;
    request.carts = {request.cart};
    Q_EMIT featureRequested(request);
}

void frmCopyrightReport::saveSettings()
{
    // Saving works as in the cart report: an empty name means nothing was added, and the window
    // keeps its old name.
    const QString added = Report_FN::SaveReportSettingsAs(m_reportsFolder, Report_FN::rkCopyrightReports, m_name,
                                                          QStringLiteral("clockpanel"), settings());
    if (added.isEmpty())
        return;
    m_name = added;
    setWindowTitle(QStringLiteral("Copyright Report - '") + m_name + u'\'');
}

PrintTable frmCopyrightReport::printTable() const
{
    const CopyrightReportModel& model = m_report->model();
    PrintTable table;
    // Hidden columns get a width of 0. Shown widths come from the current pixels, not the stored
    // twips, so 66 pixels prints as 990.
    for (int column = 0; column < CopyrightReportSettings::ColumnCount; ++column) {
        table.headings << model.headerData(column, Qt::Horizontal).toString();
        table.widths << (gridResults->isColumnHidden(column) ? 0 : gridResults->columnWidth(column) * kTwipsPerPixel);
    }
    // Each model row goes in with every column's cell; only the widths tell the printer which
    // columns to leave out.
    for (int row = 0; row < model.rowCount(); ++row)
        table.lines << model.copyrightRow(row).cells;
    return table;
}

void frmCopyrightReport::exportPdf()
{
    FilePrompt prompt;
    prompt.title = QStringLiteral("Save the Report as PDF...");
    prompt.filter = QStringLiteral("PDF Files (*.pdf)");
    prompt.defaultExtension = QStringLiteral("pdf");
    const QString path = prompter().saveFileOfType(prompt).path;
    // An empty path means the user cancelled the file prompt.
    if (path.isEmpty())
        return;
    // Written beside the file and put in its place whole: a failed print never leaves half a
    // PDF, nor spoils the one that was there.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        brGeneral::ErrorText(QStringLiteral("saving the report as PDF"), file.errorString());
        return;
    }
    bool printed = false;
    cPrinting printing;
    {
        QPdfWriter writer(&file);
        writer.setTitle(windowTitle());
        printed = printing.printTable(writer, windowTitle(), printTable(), printHeadingBlock());
    }
    if (!printed) {
        // cancelWriting throws away the partly written file and leaves any earlier file at the
        // path as it was.
        file.cancelWriting();
        brGeneral::ErrorText(QStringLiteral("saving the report as PDF"), printing.lastError());
        return;
    }
    // The file takes its place at the path only here; a failed commit is reported like a failed
    // print.
    if (!file.commit()) {
        brGeneral::ErrorText(QStringLiteral("saving the report as PDF"), file.errorString());
        return;
    }
    prompter().message(QStringLiteral("Your Copyright Report has been saved into ") + path, PromptButtons::Ok,
                       PromptIcon::Information);
}

QStringList frmCopyrightReport::printHeadingBlock() const
{
    // The four lines are read from the date box as it is now, not from the last search, so editing
    // the period after a run changes the printed start and finish.
    return {QStringLiteral("  Station Name:"),
            QStringLiteral("  Start ") + periodEndText(dateRange->startDay(), dateRange->startTime()),
            QStringLiteral("  Presenter / Prog Name:"),
            QStringLiteral("  Finish ") + periodEndText(dateRange->endDay(), dateRange->endTime())};
}

void frmCopyrightReport::print()
{
    const CopyrightReportModel& model = m_report->model();
    const int dataRows = model.rowCount();
    if (dataRows == 0) {
        prompter().message(QStringLiteral("There are no copyright details to print"), PromptButtons::Ok,
                           PromptIcon::Exclamation);
        return;
    }
    // The heading row counts as well, so 99 data rows print without asking, while 100 rows ask
    // first and anything but Yes cancels.
    if (dataRows + 1 > kRowsPrintedWithoutAsking &&
        prompter().message(QStringLiteral("This Copyright Report contains %1 lines - are you sure you want to print it?")
                               .arg(dataRows),
                           PromptButtons::YesNo, PromptIcon::Question) != PromptAnswer::Yes)
        return;
    const PrintTable table = printTable();
    // A null printer means none could be had; it is logged as "no printer" and gets the same
    // message as a failed print.
    std::unique_ptr<QPrinter> printer = ReportPrinter::programPrinter();
    cPrinting printing;
    if (!printer || !printing.printTable(*printer, QStringLiteral("Copyright Report"), table, printHeadingBlock())) {
        brGeneral::WriteDebugLine(QStringLiteral("Copyright Report - printing failed: ") +
                                  (printer ? printing.lastError() : QStringLiteral("no printer")));
        prompter().message(QStringLiteral("There is a problem using the Printer"), PromptButtons::Ok, PromptIcon::Stop);
        return;
    }
    prompter().message(QStringLiteral("Your report has been sent to the printer"), PromptButtons::Ok,
                       PromptIcon::Information);
}

void frmCopyrightReport::cartsChanged(const QList<int>& carts,
                                      const std::function<std::optional<CartRecord>(int)>& lookUp)
{
    // The changed cart numbers and the look-up function go to the report, which updates the rows
    // that show those carts.
    m_report->updateCarts(carts, lookUp);
}

void frmCopyrightReport::closeEvent(QCloseEvent* event)
{
    // The report is closed first, before the window, which deletes itself on close, takes the
    // report with it.
    m_report->close();
    QWidget::closeEvent(event);
}
