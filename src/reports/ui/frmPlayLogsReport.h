#pragma once

#include "components/FeatureRequests.h"
#include "components/ui/SelectedCartSource.h"

#include <QList>

#include <utility>
#include <QWidget>

class PlayLogsModel;
class PlayLogsRun;
class PlayoutAudio;
class PlayoutGeneral;
class QAction;
class QLabel;
class QProgressBar;
class QPushButton;
class QTableView;
class QSplitter;
class QTimer;
class QToolBar;
class ctlPlayLogsChart;

// The play logs report: what was played, where and how often, one line per play or
// collated per cart, as its settings string asks. From the list the user prints, exports to
// CSV, sends carts to the pad, writes reconciliation files, plays or edits a cart, drags
// carts out, and saves the settings under a name.
class frmPlayLogsReport : public QWidget, public SelectedCartSource {
    Q_OBJECT
public:
    explicit frmPlayLogsReport(QWidget* parent = nullptr);
    ~frmPlayLogsReport() override;

    // The station the plays are read from and its carts; without one nothing runs.
    void setStation(const PlayoutGeneral* general, const PlayoutAudio* audio, const QString& stationDatabaseName);
    void setReportsFolder(const QString& folder) { m_reportsFolder = folder; }
    // The report's name (caption, and the name suggested when saving; empty for a custom
    // report) and settings, applied before the first run.
    void setReport(const QString& name, const QString& settings);
    QString settings() const { return m_settings; }
    QString reportName() const { return m_name; }

    // A toolbar key: "refresh", "stop", "advanced", "print", "exportcsv", "pad", "play",
    // "edit", "save", "chart" (shows or hides the chart).
    void command(const QString& key);
    QAction* action(const QString& key) const;
    PlayLogsModel& model() { return *m_model; }
    bool isRunning() const;
    // The selected lines, in list order.
    QList<int> selectedRows() const;
    // The cart of the current line when it is selected, else of the first selected line.
    QString selectedCartNumber() const override;
    // What tmrUpdateSelectedCount does at each tick.
    void updateSelectedCount();

    QToolBar* toolMain = nullptr;
    QTableView* lvwHDItems = nullptr;
    ctlPlayLogsChart* chartPanel = nullptr;
    QPushButton* cmdGenerateReconciliationFile = nullptr;
    QLabel* lblStatus = nullptr;
    QLabel* lblSelectedCount = nullptr;
    QProgressBar* aniSearch = nullptr;
    QProgressBar* progress = nullptr;
    QTimer* tmrUpdateSelectedCount = nullptr;

Q_SIGNALS:
    // "play", "edit" and "pad" for the selected carts.
    void featureRequested(const FeatureRequest& request);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void addAction(const QString& key, const QString& text, const QString& icon, const QString& tip);
    QWidget* statusBar();
    void run();
    void runEnded(const QString& status);
    void setRunning(bool running);
    void sortByColumn(int column);
    QSplitter* chartAndList();
    void showChart(bool shown);
    void selectRows(const QList<int>& rows);
    void askOptions();
    // The line whose cart the commands act on: the current one when selected, else the
    // first selected; -1 for none.
    int cartRow() const;
    void requestForCart(Feature feature, const QString& what);
    // The selected lines as spans of rows, first to last, in order and apart.
    QList<std::pair<int, int>> selectedSpans() const;
    // The commands on the list, in frmPlayLogsReportCommands.cpp.
    void exportCsv();
    void print();
    void exportToPad();
    void saveSettings();
    void generateReconciliationFiles();

    PlayLogsModel* m_model = nullptr;
    PlayLogsRun* m_run = nullptr;
    const PlayoutGeneral* m_general = nullptr;
    const PlayoutAudio* m_audio = nullptr;
    QString m_stationDatabaseName;
    QString m_reportsFolder;
    QString m_name;
    QString m_settings;
};
