#pragma once

#include "components/CartRecord.h"
#include "components/FeatureRequests.h"
#include "components/PlayRecord.h"
#include "components/ui/SelectedCartSource.h"
#include "reports/ReportPrintLayout.h"

#include <QWidget>

#include <functional>
#include <optional>

class CopyrightReport;
class PlayoutInterface;
class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QTableView;
class QToolBar;
class ctlDateRange;
struct CopyrightReportSettings;

// The copyright report: plays of a cart range in a period at a location, one row per play
// or collated per cart, with each cart's copyright details; rows can be corrected or
// removed, printed, and exported as a collecting society's return.
class frmCopyrightReport : public QWidget, public SelectedCartSource {
    Q_OBJECT
public:
    explicit frmCopyrightReport(QWidget* parent = nullptr);
    ~frmCopyrightReport() override;

    bool setStation(const PlayoutInterface& playout);
    void setComputers(const QList<StationComputer>& computers);
    void setReportsFolder(const QString& folder) { m_reportsFolder = folder; }
    // The report's name (caption, and the name suggested when saving) and settings.
    void setReport(const QString& name, const QString& settings);
    QString settings() const;
    QString reportName() const { return m_name; }

    // A toolbar key: "refresh", "rerun", "stop", "print", "save", "exportcsv", "exportpdf", "edititem",
    // "deleteitem", "editaudio", "playaudio", "pad".
    void command(const QString& key);
    QAction* action(const QString& key) const;
    // Re-fills the rows of carts saved elsewhere.
    void cartsChanged(const QList<int>& carts, const std::function<std::optional<CartRecord>(int)>& lookUp);
    CopyrightReport& report() { return *m_report; }
    int selectedRow() const;
    QString selectedCartNumber() const override;

    QToolBar* toolMain = nullptr;
    QLineEdit* txtStartHDRef = nullptr;
    QLineEdit* txtEndHDRef = nullptr;
    ctlDateRange* dateRange = nullptr;
    QComboBox* comboComputer = nullptr;
    QCheckBox* chkCollate = nullptr;
    QTableView* gridResults = nullptr;
    QProgressBar* progress = nullptr;
    QLabel* lblStatus = nullptr;

Q_SIGNALS:
    // "editaudio", "playaudio" and "pad" for the selected row's cart.
    void featureRequested(const FeatureRequest& request);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void addAction(const QString& key, const QString& text, const QString& icon, const QString& tip);
    void run();
    void print();
    void editItem();
    void deleteItem();
    void saveSettings();
    void requestForCart(Feature feature, const QString& action);
    void setRunning(bool running);
    void applyWidths(const CopyrightReportSettings& settings);
    QStringList printHeadingBlock() const;
    PrintTable printTable() const;
    // The print saved as a PDF file instead.
    void exportPdf();

    CopyrightReport* m_report = nullptr;
    QString m_name;
    QString m_reportsFolder;
};
