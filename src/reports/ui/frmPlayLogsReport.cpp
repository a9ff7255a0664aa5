/*
 * A play logs report window: a toolbar of keyed actions drives a PlayLogsRun that fills a
 * PlayLogsModel, shown in a table with an optional chart above it. command is the one entry point
 * for every toolbar key and for double-clicks; while a run is going only the keys in
 * usableWhileRunning get through, and setRunning enables the toolbar by the same rule. The run's
 * signals feed the status label and progress bar and end in runEnded. A timer recounts the
 * selection at intervals rather than on each change, and selection ranges are merged into spans so
 * counting and listing rows stays cheap on large selections. setStation and setReport supply the
 * station and the settings a run uses.
 */
#include "reports/ui/frmPlayLogsReport.h"

#include "components/PlayoutGeneral.h"
#include "core/DiagnosticLog.h"
#include "core/SettingsString.h"
#include "core/Prompter.h"
#include "core/ui/KeyedActions.h"
#include "core/ui/TreeImages.h"
#include "reports/PlayLogsModel.h"
#include "reports/PlayLogsRun.h"
#include "reports/PlayLogsSave.h"
#include "reports/ui/ctlPlayLogsChart.h"
#include "reports/ui/frmPlayLogsOptions.h"

#include <QAction>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QItemSelectionModel>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// The selected count is refreshed four times a second.
constexpr int kSelectedCountIntervalMs = 250;

// The keys that stay usable while the search runs: they do not touch the list.
bool usableWhileRunning(const QString& key)
{
    // This one list drives both command's filter and setRunning's enabling, so adding a key here
    // changes both at once.
    return key == QLatin1String("stop") || key == QLatin1String("play") || key == QLatin1String("edit") ||
           key == QLatin1String("chart");
}

}  // namespace

frmPlayLogsReport::frmPlayLogsReport(QWidget* parent)
    : QWidget(parent), m_model(new PlayLogsModel(this)), m_run(new PlayLogsRun(*m_model, this))
{
    setObjectName(QStringLiteral("frmPlayLogsReport"));
    // The window deletes itself once closed; closeEvent stops the run and timer before that
    // happens.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowIcon(TreeImages::icon(QStringLiteral("logs")));
    toolMain = new QToolBar(this);
    toolMain->setObjectName(QStringLiteral("toolMain"));
    toolMain->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    addAction(QStringLiteral("refresh"), QStringLiteral("Run"), QStringLiteral("view-refresh"),
              QStringLiteral("Search the play logs again"));
    addAction(QStringLiteral("stop"), QStringLiteral("Stop"), QStringLiteral("process-stop"),
              QStringLiteral("Stop searching"));
    addAction(QStringLiteral("advanced"), QStringLiteral("Options"), QStringLiteral("configure"),
              QStringLiteral("Change what this report looks for and run it again"));
    toolMain->addSeparator();
    addAction(QStringLiteral("print"), QStringLiteral("Print"), QStringLiteral("document-print"),
              QStringLiteral("Print the selected lines"));
    addAction(QStringLiteral("exportcsv"), QStringLiteral("Export"), QStringLiteral("document-export"),
              QStringLiteral("Export the Results to a CSV File"));
    addAction(QStringLiteral("save"), QStringLiteral("Save"), QStringLiteral("document-save"),
              QStringLiteral("Save this Report's Settings"));
    toolMain->addSeparator();
    addAction(QStringLiteral("play"), QStringLiteral("Play"), QStringLiteral("media-playback-start"),
              QStringLiteral("Play the selected cart"));
    addAction(QStringLiteral("edit"), QStringLiteral("Edit Audio"), QStringLiteral("audio-x-generic"),
              QStringLiteral("Open the selected cart in the Audio Editor"));
    addAction(QStringLiteral("pad"), QStringLiteral("Pad"), QStringLiteral("list-add"),
              QStringLiteral("Send the selected carts to the Pad as a running order"));
    toolMain->addSeparator();
    addAction(QStringLiteral("chart"), QStringLiteral("Chart"), QStringLiteral("office-chart-bar"),
              QStringLiteral("Show or hide the chart of the plays"));
    // Checkable so the button shows whether the chart is visible; showChart keeps that check state
    // in step with the chart.
    action(QStringLiteral("chart"))->setCheckable(true);

    lvwHDItems = new QTableView(this);
    lvwHDItems->setObjectName(QStringLiteral("lvwHDItems"));
    lvwHDItems->setModel(m_model);
    lvwHDItems->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvwHDItems->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The list is read-only; a double-click goes through the "edit" command instead.
    lvwHDItems->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvwHDItems->setDragEnabled(true);
    // Rows can be dragged out of the list, but nothing can be dropped onto it.
    lvwHDItems->setDragDropMode(QAbstractItemView::DragOnly);
    lvwHDItems->setWordWrap(false);
    lvwHDItems->verticalHeader()->hide();
    // Each row is the font's height plus 4 pixels.
    lvwHDItems->verticalHeader()->setDefaultSectionSize(lvwHDItems->fontMetrics().height() + 4);
    lvwHDItems->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Header clicks are handled by sortByColumn rather than by the view's own sorting, so the
    // order follows the model's state and clicks are ignored while a run is going.
    lvwHDItems->horizontalHeader()->setSectionsClickable(true);
    lvwHDItems->horizontalHeader()->setSortIndicatorShown(true);
    lvwHDItems->setColumnWidth(PlayLogsColumn::Date, 180);
    lvwHDItems->setColumnWidth(PlayLogsColumn::Description, 240);

    cmdGenerateReconciliationFile = new QPushButton(QStringLiteral("Save results as a Reconciliation File"), this);
    cmdGenerateReconciliationFile->setObjectName(QStringLiteral("cmdGenerateReconciliationFile"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdGenerateReconciliationFile);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(toolMain);
    layout->addWidget(chartAndList(), 1);
    layout->addLayout(buttons);
    layout->addWidget(statusBar());

    tmrUpdateSelectedCount = new QTimer(this);
    tmrUpdateSelectedCount->setObjectName(QStringLiteral("tmrUpdateSelectedCount"));
    tmrUpdateSelectedCount->setInterval(kSelectedCountIntervalMs);
    connect(tmrUpdateSelectedCount, &QTimer::timeout, this, &frmPlayLogsReport::updateSelectedCount);
    // The timer runs for the window's whole life, until closeEvent stops it.
    tmrUpdateSelectedCount->start();

    connect(cmdGenerateReconciliationFile, &QPushButton::clicked, this,
            &frmPlayLogsReport::generateReconciliationFiles);
    connect(lvwHDItems, &QTableView::doubleClicked, this, [this] { command(QStringLiteral("edit")); });
    connect(lvwHDItems->horizontalHeader(), &QHeaderView::sectionClicked, this, &frmPlayLogsReport::sortByColumn);
    connect(m_run, &PlayLogsRun::statusChanged, lblStatus, &QLabel::setText);
    // The percentage is truncated for the bar, e.g. 42.7 shows as 42.
    connect(m_run, &PlayLogsRun::progress, progress, [this](double percent) { progress->setValue(int(percent)); });
    connect(m_run, &PlayLogsRun::finished, this, [this] { runEnded(QStringLiteral("Search complete")); });
    connect(m_run, &PlayLogsRun::stopped, this, [this] { runEnded(QStringLiteral("Search stopped")); });
    // The run is ended first so the toolbar is usable again before the message box waits for the
    // user.
    connect(m_run, &PlayLogsRun::failed, this, [this](const QString& message) {
        runEnded(QStringLiteral("Search failed"));
        prompter().message(QStringLiteral("The play logs could not be read:\n\n") + message, PromptButtons::Ok,
                           PromptIcon::Exclamation);
    });
    // Starts in the not-running state: every named action except "stop" is enabled.
    setRunning(false);
    updateSelectedCount();
    resize(1100, 600);
    // Caption for a report with no name yet; setReport replaces it.
    setWindowTitle(PlayLogsSave::caption({}));
}

frmPlayLogsReport::~frmPlayLogsReport() = default;

QSplitter* frmPlayLogsReport::chartAndList()
{
    chartPanel = new ctlPlayLogsChart(*m_model, this);
    chartPanel->setObjectName(QStringLiteral("ctlPlayLogsChart"));
    // Hidden until the "chart" key is pressed or the report's settings hold Chart=1.
    chartPanel->hide();
    // Room for its bars, legend and axis labels whatever the window's height.
    chartPanel->setMinimumHeight(260);
    // Clicking a bar selects the rows that bar stands for.
    connect(chartPanel, &ctlPlayLogsChart::barClicked, this, &frmPlayLogsReport::selectRows);
    auto* splitter = new QSplitter(Qt::Vertical, this);
    splitter->setObjectName(QStringLiteral("splitChart"));
    splitter->addWidget(chartPanel);
    splitter->addWidget(lvwHDItems);
    // When shown, the chart takes two fifths of the spare height and the list three fifths;
    // neither can be dragged down to nothing.
    splitter->setStretchFactor(0, 2);
    splitter->setStretchFactor(1, 3);
    splitter->setChildrenCollapsible(false);
    return splitter;
}

void frmPlayLogsReport::showChart(bool shown)
{
    chartPanel->setVisible(shown);
    // The check state is set as well so the toolbar matches when the chart is shown from the
    // settings.
    action(QStringLiteral("chart"))->setChecked(shown);
}

void frmPlayLogsReport::selectRows(const QList<int>& rows)
{
    QItemSelection selection;
    for (int row : rows)
        selection.select(m_model->index(row, 0), m_model->index(row, PlayLogsColumn::ColumnCount - 1));
    // ClearAndSelect replaces the existing selection, so an empty list of rows clears it and
    // nothing is scrolled.
    lvwHDItems->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    if (!rows.isEmpty())
        lvwHDItems->scrollTo(m_model->index(rows.first(), 0));
}

QWidget* frmPlayLogsReport::statusBar()
{
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("sbStatus"));
    lblStatus = new QLabel(bar);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    lblSelectedCount = new QLabel(bar);
    lblSelectedCount->setObjectName(QStringLiteral("lblSelectedCount"));
    aniSearch = new QProgressBar(bar);
    aniSearch->setObjectName(QStringLiteral("aniSearch"));
    // A range of 0 to 0 makes the bar an indeterminate busy indicator instead of showing a value.
    aniSearch->setRange(0, 0);  // a busy bar: it moves while the search runs
    aniSearch->setTextVisible(false);
    aniSearch->setMaximumWidth(80);
    progress = new QProgressBar(bar);
    progress->setObjectName(QStringLiteral("progress"));
    progress->setRange(0, 100);
    progress->setMaximumWidth(200);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(4, 2, 4, 2);
    row->addWidget(lblStatus, 1);
    row->addWidget(lblSelectedCount);
    row->addWidget(aniSearch);
    row->addWidget(progress);
    return bar;
}

void frmPlayLogsReport::addAction(const QString& key, const QString& text, const QString& icon, const QString& tip)
{
    // action() and setRunning find these actions by an object name equal to their key, and the
    // callback passes that key on to command.
    AddKeyedAction(*toolMain, key, text, icon, tip, [this](const QString& pressed) { command(pressed); });
}

// Gives null for a key with no action; findChild also searches children of children.
QAction* frmPlayLogsReport::action(const QString& key) const { return findChild<QAction*>(key); }

void frmPlayLogsReport::setStation(const PlayoutGeneral* general, const PlayoutAudio* audio,
                                   const QString& stationDatabaseName)
{
    m_general = general;
    m_audio = audio;
    m_stationDatabaseName = stationDatabaseName;
    // With no general, only the pointers change: the run's station and the model's computer names
    // stay as they were.
    if (!general)
        return;
    m_run->setStation(general->playout());
    QHash<int, QString> names;
    for (const StationComputer& computer : general->computers())
        names.insert(computer.Number, computer.Name);
    m_model->setComputerNames(names);
}

void frmPlayLogsReport::setReport(const QString& name, const QString& settings)
{
    m_name = name;
    m_settings = settings;
    setWindowTitle(PlayLogsSave::caption(name));
    // The chart is shown only when the Chart setting reads 1; any other value hides it.
    showChart(SettingsString::ReadSettingInt(settings, QStringLiteral("Chart")) == 1);
}

bool frmPlayLogsReport::isRunning() const { return m_run->isRunning(); }

void frmPlayLogsReport::command(const QString& key)
{
    // A blocked key is dropped silently, with no message.
    if (isRunning() && !usableWhileRunning(key))
        return;  // the list is still filling
    if (key == QLatin1String("stop"))
        m_run->stop();
    else if (key == QLatin1String("chart"))
        showChart(chartPanel->isHidden());
    else if (key == QLatin1String("refresh"))
        run();
    else if (key == QLatin1String("advanced"))
        askOptions();
    else if (key == QLatin1String("print"))
        print();
    else if (key == QLatin1String("exportcsv"))
        exportCsv();
    else if (key == QLatin1String("pad"))
        exportToPad();
    else if (key == QLatin1String("save"))
        saveSettings();
    else if (key == QLatin1String("play"))
        requestForCart(Feature::CartPlayers, QStringLiteral("play"));
    else if (key == QLatin1String("edit"))
        requestForCart(Feature::CartEditor, QStringLiteral("open"));
}

void frmPlayLogsReport::run()
{
    brGeneral::WriteDebugLine(QStringLiteral("Running Play Logs Report '") + m_name + u'\'');
    // The request's period and the model's collation are read whether or not the run started, so
    // the chart period and sort indicator follow the settings just tried.
    const bool started = m_run->start(m_settings);
    const PlaySearchCriteria& period = m_run->request().search;
    chartPanel->chartData().setPeriod(period.startDay, period.endDay);
    const bool collated = m_model->isCollated();
    // A collated list opens with the indicator on the count column, descending; -1 removes the
    // indicator for a list of plays.
    lvwHDItems->horizontalHeader()->setSortIndicator(collated ? PlayLogsColumn::CountNumbers : -1,
                                                     Qt::DescendingOrder);
    if (!started) {
        // An empty status clears the label before the error is shown.
        runEnded(QString());
        prompter().message(QStringLiteral("This Play Logs Report cannot be run:\n\n") + m_run->lastError(),
                           PromptButtons::Ok, PromptIcon::Exclamation);
        return;
    }
    // Only a run that actually started puts the window into the running state.
    setRunning(true);
}

void frmPlayLogsReport::runEnded(const QString& status)
{
    setRunning(false);
    lblStatus->setText(status);
}

void frmPlayLogsReport::setRunning(bool running)
{
    for (QAction* each : toolMain->actions()) {
        if (!each->objectName().isEmpty())
            each->setEnabled(running ? usableWhileRunning(each->objectName()) : each->objectName() != QLatin1String("stop"));
    }
    // A collated list holds carts, not plays: nothing to reconcile.
    cmdGenerateReconciliationFile->setEnabled(!running && !m_model->isCollated());
    aniSearch->setVisible(running);
    if (running)
        progress->setValue(0);
    else
        progress->reset();
}

void frmPlayLogsReport::sortByColumn(int column)
{
    // Header clicks are ignored while the list is still filling.
    if (isRunning())
        return;
    // Clicking the column already sorted ascending sorts it descending; any other click sorts
    // ascending. E.g. column 2 ascending, click 2 gives descending, click 2 again gives ascending,
    // and a click on 3 gives ascending.
    const Qt::SortOrder order = m_model->sortColumn() == column && m_model->sortOrder() == Qt::AscendingOrder
                                    ? Qt::DescendingOrder
                                    : Qt::AscendingOrder;
    m_model->sort(column, order);
    lvwHDItems->horizontalHeader()->setSortIndicator(column, order);
}

void frmPlayLogsReport::askOptions()
{
    // Cancelling leaves the settings and the list as they were; accepting replaces the settings
    // and runs the report again at once.
    const std::optional<QString> chosen = frmPlayLogsOptions::ask(m_settings, m_general, m_stationDatabaseName, this);
    if (!chosen)
        return;
    m_settings = *chosen;
    run();
}

QList<std::pair<int, int>> frmPlayLogsReport::selectedSpans() const
{
    // The selection's ranges may overlap (a shift-click over lines picked one by one).
    QList<std::pair<int, int>> spans;
    for (const QItemSelectionRange& range : lvwHDItems->selectionModel()->selection())
        spans.append({range.top(), range.bottom()});
    // Sorted by top, then bottom, so overlapping or touching spans sit next to each other. E.g.
    // (5,9), (2,4), (7,12) sort to (2,4), (5,9), (7,12); 5 ≤ 4+1 merges to (2,9), then 7 ≤ 10
    // merges to (2,12).
    std::sort(spans.begin(), spans.end());
    QList<std::pair<int, int>> merged;
    for (const auto& span : std::as_const(spans)) {
        if (!merged.isEmpty() && span.first <= merged.last().second + 1)
            merged.last().second = std::max(merged.last().second, span.second);
        else
            merged << span;
    }
    return merged;
}

QList<int> frmPlayLogsReport::selectedRows() const
{
    QList<int> rows;
    for (const auto& [top, bottom] : selectedSpans())
        for (int row = top; row <= bottom; ++row)
            rows << row;
    return rows;
}

void frmPlayLogsReport::updateSelectedCount()
{
    // Counted from the selection's spans: a whole year selected is a handful of them.
    int selected = 0;
    for (const auto& [top, bottom] : selectedSpans())
        selected += bottom - top + 1;
    lblSelectedCount->setText(PlayLogsModel::selectionText(m_model->isCollated(), selected));
}

int frmPlayLogsReport::cartRow() const
{
    const QModelIndex current = lvwHDItems->currentIndex();
    const QList<int> rows = selectedRows();
    // The current row is used when it is part of the selection; otherwise the lowest selected row,
    // or -1 when nothing is selected.
    return current.isValid() && rows.contains(current.row()) ? current.row() : rows.value(0, -1);
}

QString frmPlayLogsReport::selectedCartNumber() const
{
    const int row = cartRow();
    // An empty string when no row is selected.
    return row < 0 ? QString() : cartNumberText(m_model->cartAt(row));
}

void frmPlayLogsReport::requestForCart(Feature feature, const QString& what)
{
    const int row = cartRow();
    if (row < 0)
        return;
    FeatureRequest request{feature, what};
    request.cart = m_model->cartAt(row);
    // The list of carts holds just that one cart, so a handler reading either field sees the same
    // cart.
    request.carts = {request.cart};
    Q_EMIT featureRequested(request);
}

void frmPlayLogsReport::closeEvent(QCloseEvent* event)
{
    // Stopping both first keeps the run's signals and the timer from touching widgets that are
    // deleted once the close goes through.
    m_run->stop();
    tmrUpdateSelectedCount->stop();
    QWidget::closeEvent(event);
}
